#include "component/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct Recorder : Vcom::Slots<> {
    Recorder(Log& log, std::string tag)
        : log(log)
        , tag(std::move(tag))
    {
    }
    void onValue(int value) { log.push_back(tag + std::to_string(value)); }

    Log& log;
    std::string tag;
};

TEST(Signal, CallsReceiversInConnectionOrderEveryTime)
{
    Log log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Vcom::Signal<int> signal;
    signal.connect(&a, &Recorder::onValue);
    signal.connect(&b, &Recorder::onValue);
    signal.connect(&c, &Recorder::onValue);
    signal.emitSignal(1);
    signal.emitSignal(2);
    EXPECT_EQ(log, (Log { "a1", "b1", "c1", "a2", "b2", "c2" }));
}

TEST(Signal, ReceiverConnectedTwiceKeepsItsSecondConnectionUntilDestroyed)
{
    Log log;
    Vcom::Signal<int> signal;
    auto* twice = new Recorder(log, "t");
    Recorder other(log, "o");
    signal.connect(twice, &Recorder::onValue);
    signal.connect(&other, &Recorder::onValue);
    signal.connect(twice, &Recorder::onValue);
    signal.emitSignal(1);
    EXPECT_EQ(log, (Log { "t1", "o1", "t1" }));

    // The oldest connection goes; the receiver still knows the signal through the other one.
    signal.disconnect(twice);
    log.clear();
    signal.emitSignal(2);
    EXPECT_EQ(log, (Log { "o2", "t2" }));

    delete twice;
    log.clear();
    signal.emitSignal(3);
    EXPECT_EQ(log, (Log { "o3" }));
}

// Destroys receivers from inside an emission.
struct Destroyer : Vcom::Slots<> {
    Destroyer(Log& log, Recorder*& victim)
        : log(log)
        , victim(victim)
    {
    }
    void onValue(int value)
    {
        log.push_back(std::string("d") + std::to_string(value));
        delete victim;
        victim = nullptr;
    }

    Log& log;
    Recorder*& victim;
};

struct SelfDestroyer : Vcom::Slots<> {
    explicit SelfDestroyer(Log& log)
        : log(log)
    {
    }
    void onValue(int value)
    {
        log.push_back(std::string("s") + std::to_string(value));
        delete this;
    }

    Log& log;
};

TEST(Signal, ReceiverDestroyingItselfDuringEmissionLetsTheRestRun)
{
    Log log;
    Recorder first(log, "a"), last(log, "c");
    Vcom::Signal<int> signal;
    signal.connect(&first, &Recorder::onValue);
    signal.connect(new SelfDestroyer(log), &SelfDestroyer::onValue);
    signal.connect(&last, &Recorder::onValue);
    signal.emitSignal(1);
    signal.emitSignal(2);
    EXPECT_EQ(log, (Log { "a1", "s1", "c1", "a2", "c2" }));
}

TEST(Signal, ReceiverDestroyedByAnEarlierOneIsNotCalled)
{
    Log log;
    Recorder* victim = new Recorder(log, "v");
    Destroyer destroyer(log, victim);
    Recorder last(log, "c");
    Vcom::Signal<int> signal;
    signal.connect(&destroyer, &Destroyer::onValue);
    signal.connect(victim, &Recorder::onValue);
    signal.connect(&last, &Recorder::onValue);
    signal.emitSignal(1);
    EXPECT_EQ(log, (Log { "d1", "c1" }));
    EXPECT_EQ(victim, nullptr);
}

struct Reemitter : Vcom::Slots<> {
    Reemitter(Log& log, Vcom::Signal<int>& signal, Recorder& late)
        : log(log)
        , signal(signal)
        , late(late)
    {
    }
    void onValue(int value)
    {
        log.push_back(std::string("r") + std::to_string(value));
        if (value == 1) {
            signal.connect(&late, &Recorder::onValue);
            signal.emitSignal(2);
        }
    }

    Log& log;
    Vcom::Signal<int>& signal;
    Recorder& late;
};

TEST(Signal, NestedEmissionCompletesBeforeTheOuterWalkGoesOn)
{
    Log log;
    Vcom::Signal<int> signal;
    Recorder late(log, "l"), after(log, "a");
    Reemitter reemitter(log, signal, late);
    signal.connect(&reemitter, &Reemitter::onValue);
    signal.connect(&after, &Recorder::onValue);
    signal.emitSignal(1);
    // The connection made during the outer emission is called by the nested one only.
    EXPECT_EQ(log, (Log { "r1", "r2", "a2", "l2", "a1" }));
}

TEST(Signal, DestroyingEitherSideLeavesTheOtherWithoutAReference)
{
    Log log;
    auto* kept = new Recorder(log, "k");
    {
        Vcom::Signal<int> shortLived;
        shortLived.connect(kept, &Recorder::onValue);
    }
    // A stale sender entry would be used here; the sanitizer build reports it.
    delete kept;

    Vcom::Signal<int> first, second;
    auto* receiver = new Recorder(log, "r");
    first.connect(receiver, &Recorder::onValue);
    second.connect(receiver, &Recorder::onValue);
    delete receiver;
    first.emitSignal(1);
    second.emitSignal(2);
    EXPECT_TRUE(log.empty());
}

TEST(Signal, DuplicateReceiverCopiesEveryConnection)
{
    Log log;
    Recorder original(log, "o");
    Vcom::Signal<int> signal;
    signal.connect(&original, &Recorder::onValue);
    signal.connect(&original, &Recorder::onValue);
    {
        Recorder copy(log, "c");
        signal.duplicateReceiver(&original, &copy);
        signal.emitSignal(1);
        EXPECT_EQ(log, (Log { "o1", "o1", "c1", "c1" }));
    }
    log.clear();
    signal.emitSignal(2);
    EXPECT_EQ(log, (Log { "o2", "o2" }));
}

// Counts how often a receiver that is going away asks this signal to drop it: a receiver asks
// exactly the signals in its sender set.
struct WatchedSignal : Vcom::Signal<int> {
    void removeReceiver(Vcom::Slots<>* receiver) override
    {
        ++asked;
        Vcom::Signal<int>::removeReceiver(receiver);
    }
    int asked = 0;
};

TEST(Signal, DisconnectAllEmptiesTheReceiversSenderSets)
{
    Log log;
    WatchedSignal signal, kept;
    auto* receiver = new Recorder(log, "r");
    signal.connect(receiver, &Recorder::onValue);
    signal.connect(receiver, &Recorder::onValue);
    kept.connect(receiver, &Recorder::onValue);
    signal.disconnectAll();
    signal.emitSignal(1);
    kept.emitSignal(2);
    EXPECT_EQ(log, (Log { "r2" }));

    // The receiver forgot the emptied signal and still knows the other one.
    receiver->disconnectAll();
    EXPECT_EQ(signal.asked, 0);
    EXPECT_EQ(kept.asked, 1);
    kept.emitSignal(3);
    EXPECT_EQ(log, (Log { "r2" }));

    // A signal that goes before its former receiver leaves no entry behind for the receiver's
    // destructor (the sanitizer build reports a stale one).
    auto* shortLived = new WatchedSignal;
    auto* second = new Recorder(log, "s");
    shortLived->connect(second, &Recorder::onValue);
    shortLived->disconnectAll();
    delete shortLived;
    delete second;
    delete receiver;
    EXPECT_EQ(kept.asked, 1);
}

struct Counter : Vcom::Slots<> {
    void onValue(int value) { total += value; }
    long total = 0;
};

TEST(Signal, EmissionsFromTwoThreadsAreSerialised)
{
    Vcom::Signal<int> signal;
    Counter counter;
    signal.connect(&counter, &Counter::onValue);
    auto emitMany = [&signal] {
        for (int i = 0; i < 20000; ++i)
            signal.emitSignal(1);
    };
    std::thread other(emitMany);
    emitMany();
    other.join();
    EXPECT_EQ(counter.total, 40000);
}

// A receiver whose member uses state that its own destructor frees, and which leaves the
// disconnection to its base. The member records whether the receiver's destruction had begun.
struct Base2 {
    virtual ~Base2() = default;
    int padding = 0;
};

struct Fragile : Vcom::Slots<>, Base2 {
    Fragile(std::latch& entered, std::atomic<bool>& calledWhileDying)
        : entered(entered)
        , calledWhileDying(calledWhileDying)
    {
    }
    ~Fragile() override
    {
        dying = true;
        destroyedDuringCall = inCall.load();
        delete state;
        state = nullptr;
    }
    void onValue(int value)
    {
        inCall = true;
        if (dying)
            calledWhileDying = true;
        if (calls++ == 0) {
            entered.count_down();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        *state += value;
        inCall = false;
    }

    std::latch& entered;
    std::atomic<bool>& calledWhileDying;
    std::atomic<bool> inCall { false };
    std::atomic<bool> dying { false };
    int calls = 0;
    int* state = new int(0);
    static inline std::atomic<bool> destroyedDuringCall { false };
};

// One thread emits without pause while another deletes a receiver that is inside its call: the
// delete waits until the call has returned, and no later emission reaches the receiver, whichever
// base the receiver is deleted through.
TEST(Signal, ReceiverDeletedWhileAnotherThreadEmitsIsNeverCalledHalfDestroyed)
{
    const std::function<void(Fragile*)> deletions[] = {
        [](Fragile* r) { delete r; },
        [](Fragile* r) { delete static_cast<Vcom::Slots<>*>(r); },
        [](Fragile* r) { delete static_cast<Base2*>(r); },
    };
    for (const auto& destroy : deletions) {
        Vcom::Signal<int> signal;
        Counter after;
        std::latch entered(1);
        std::atomic<bool> calledWhileDying { false };
        std::atomic<bool> stop { false };
        Fragile::destroyedDuringCall = false;
        auto* receiver = new Fragile(entered, calledWhileDying);
        signal.connect(receiver, &Fragile::onValue);
        signal.connect(&after, &Counter::onValue);
        std::thread emitter([&] {
            while (!stop)
                signal.emitSignal(1);
        });
        entered.wait();
        destroy(receiver);
        stop = true;
        emitter.join();
        EXPECT_FALSE(Fragile::destroyedDuringCall.load());
        EXPECT_FALSE(calledWhileDying.load());
        EXPECT_GT(after.total, 0);
    }
}

TEST(SectionLock, CopyHasItsOwnUnlockedSection)
{
    Vcom::SectionLock original;
    original.lock();
    Vcom::SectionLock copy(original);
    auto locked = std::async(std::launch::async, [&copy] {
        copy.lock();
        copy.unlock();
        return true;
    });
    // A copy that shared the section would wait until the unlock below; one of its own is taken at
    // once, however long the new thread waits to run on a busy machine.
    EXPECT_EQ(locked.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    original.unlock();
}

} // namespace
