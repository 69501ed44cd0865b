#include "libvyk/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Log {
    std::vector<double> updates;
    int begins = 0;
    int ends = 0;
    int destroyed = 0;
    int cancel = 0;
    std::vector<std::string> texts;
};

VykProgress* logging_tracker(Log* log, double step)
{
    return vyk_progress_new(
        log, step, [](void* u) { ++static_cast<Log*>(u)->begins; },
        [](void* u) { return static_cast<Log*>(u)->cancel; },
        [](void* u, const char* t) { static_cast<Log*>(u)->texts.push_back(t); },
        [](void* u, double f) { static_cast<Log*>(u)->updates.push_back(f); },
        [](void* u) { ++static_cast<Log*>(u)->ends; }, [](void* u) { ++static_cast<Log*>(u)->destroyed; },
        42);
}

TEST(Stack, PushesAndPopsCopiesInLastInFirstOutOrder)
{
    VykStack* stack = vyk_stack_new(sizeof(double) * 2, 3);
    for (int i = 0; i < 10; ++i) {
        double item[2] = { double(i), -double(i) };
        EXPECT_EQ(vyk_stack_push(stack, item), i + 1);
    }
    EXPECT_EQ(vyk_stack_depth(stack), 10);
    for (int i = 9; i >= 0; --i) {
        double out[2];
        ASSERT_TRUE(vyk_stack_pop(stack, out));
        EXPECT_EQ(out[0], i);
        EXPECT_EQ(out[1], -i);
    }
    double untouched[2] = { 7, 7 };
    EXPECT_FALSE(vyk_stack_pop(stack, untouched));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_TRUE(vyk_stack_is_empty(stack));
    EXPECT_TRUE(vyk_stack_is_empty(nullptr));
    EXPECT_EQ(vyk_stack_depth(nullptr), 0);
    vyk_stack_free(stack);
}

TEST(Progress, UpdatesWaitForTheStep)
{
    Log log;
    VykProgress* p = logging_tracker(&log, 0.1);
    for (double v : { 0.05, 0.1, 0.2, 0.25, 1.0, 1.0 })
        vyk_progress_set(p, v);
    EXPECT_EQ(log.updates, (std::vector<double> { 0.05, 0.2, 1.0, 1.0 }));
    EXPECT_EQ(vyk_progress_get_flags(p), 42);
    vyk_progress_free(p);
    EXPECT_EQ(log.destroyed, 1);
}

TEST(Progress, NestedRangesScaleIntoTheWhole)
{
    struct Case {
        double value;
        double reported;
    } cases[] = { { 1.0, 0.75 }, { 0.0, 0.5 }, { 0.5, 0.625 }, { -3.0, 0.5 }, { 7.0, 0.75 } };
    for (const Case& c : cases) {
        Log log;
        VykProgress* p = logging_tracker(&log, 0.0);
        EXPECT_EQ(vyk_progress_push(p, 0.5, 1.0), 1);
        EXPECT_EQ(vyk_progress_push(p, 0.0, 0.5), 2);
        vyk_progress_set(p, c.value);
        ASSERT_EQ(log.updates.size(), 1u) << c.value;
        EXPECT_DOUBLE_EQ(log.updates[0], c.reported) << c.value;
        vyk_progress_free(p);
    }
}

TEST(Progress, BeginAndEndOnlyAtTheOutermostRange)
{
    Log log;
    VykProgress* p = logging_tracker(&log, 0.0);
    vyk_progress_push(p, 0, 1);
    vyk_progress_push(p, 0, 0.5);
    vyk_progress_pop(p);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 0);
    vyk_progress_push(p, 0.5, 1);
    vyk_progress_pop(p);
    vyk_progress_pop(p);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);
    vyk_progress_pop(p); // unbalanced: ignored
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(p->begin, 0.0);
    EXPECT_EQ(p->end, 1.0);
    vyk_progress_free(p);
}

TEST(Progress, AdvanceCancellationAndTextPassThrough)
{
    Log log;
    VykProgress* p = logging_tracker(&log, 0.0);
    vyk_progress_advance(p, 0.25);
    vyk_progress_advance(p, 0.25);
    EXPECT_EQ(log.updates, (std::vector<double> { 0.25, 0.5 }));
    EXPECT_FALSE(vyk_progress_is_cancelled(p));
    log.cancel = 1;
    EXPECT_TRUE(vyk_progress_is_cancelled(p));
    vyk_progress_set_text(p, "step");
    EXPECT_EQ(log.texts, (std::vector<std::string> { "step" }));
    vyk_progress_free(p);

    EXPECT_EQ(vyk_progress_push(nullptr, 0, 1), 0);
    EXPECT_FALSE(vyk_progress_is_cancelled(nullptr));
    vyk_progress_set(nullptr, 0.5);
    vyk_progress_pop(nullptr);
    vyk_progress_free(nullptr);
}

TEST(Progress, ConsolePrintsOneStarPerWidthStep)
{
    for (int width : { 10, 7, 1 }) {
        VykProgress* p = vyk_progress_new_console(width);
        testing::internal::CaptureStdout();
        vyk_progress_push(p, 0, 1);
        for (int i = 0; i <= 1000; ++i)
            vyk_progress_set(p, i / 1000.0);
        vyk_progress_pop(p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(width, '*')) << width;
        vyk_progress_free(p);
    }
    EXPECT_EQ(vyk_progress_new_console(0), nullptr);
}

TEST(Progress, MultiTrackerReportsTheMeanOfItsWorkers)
{
    Log log;
    VykProgress* target = logging_tracker(&log, 0.0);
    VykProgress* multi = vyk_progress_new_multi(4, target);
    EXPECT_EQ(vyk_progress_multi_child(multi, 4), nullptr);
    EXPECT_EQ(vyk_progress_multi_child(multi, -1), nullptr);
    EXPECT_EQ(vyk_progress_multi_child(target, 0), nullptr) << "not a multi tracker";

    VykProgress* two = vyk_progress_multi_child(multi, 2);
    vyk_progress_push(two, 0, 1);
    vyk_progress_pop(two);
    EXPECT_DOUBLE_EQ(log.updates.back(), 0.25);
    vyk_progress_multi_set(multi, 1, 0.5);
    EXPECT_DOUBLE_EQ(log.updates.back(), 0.375);
    VykProgress* extra = vyk_progress_new_child(multi, 3);
    vyk_progress_set(extra, 0.5);
    EXPECT_DOUBLE_EQ(log.updates.back(), 0.5);
    vyk_progress_free(extra);
    EXPECT_EQ(vyk_progress_new_child(multi, 4), nullptr);
    for (int i : { 0, 1, 3 }) {
        VykProgress* w = vyk_progress_multi_child(multi, i);
        vyk_progress_push(w, 0, 1);
        vyk_progress_pop(w);
    }
    EXPECT_EQ(log.updates.back(), 1.0);

    log.cancel = 1;
    EXPECT_TRUE(vyk_progress_is_cancelled(multi));
    EXPECT_TRUE(vyk_progress_is_cancelled(two));
    vyk_progress_set_text(two, "worker");
    EXPECT_EQ(log.texts, (std::vector<std::string> { "worker" }));
    vyk_progress_free(multi);
    vyk_progress_free(target);
}

TEST(Progress, MultiTrackerNeverEntersTheTargetTwiceAtOnce)
{
    struct Guarded {
        std::atomic<int> inside { 0 };
        std::atomic<int> overlaps { 0 };
        double last = 0;
    } guarded;
    VykProgress* target = vyk_progress_new(
        &guarded, 0.0, nullptr, nullptr, nullptr,
        [](void* u, double f) {
            auto* g = static_cast<Guarded*>(u);
            if (g->inside.fetch_add(1) != 0)
                ++g->overlaps;
            g->last = f;
            g->inside.fetch_sub(1);
        },
        nullptr, nullptr, 0);
    const int workers = 4;
    VykProgress* multi = vyk_progress_new_multi(workers, target);
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([multi, i] {
            VykProgress* w = vyk_progress_multi_child(multi, i);
            vyk_progress_push(w, 0, 1);
            for (int k = 0; k <= 20000; ++k)
                vyk_progress_set(w, k / 20000.0);
            vyk_progress_pop(w);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(guarded.overlaps.load(), 0);
    EXPECT_EQ(guarded.last, 1.0);
    vyk_progress_free(multi);
    vyk_progress_free(target);
}

} // namespace
