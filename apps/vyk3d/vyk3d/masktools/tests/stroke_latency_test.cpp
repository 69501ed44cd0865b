// A pen stroke while the pipeline builds the voxel model or the mesh: the stroke's change bracket
// cancels the running step, so the press waits only as long as the step takes to notice; every
// dab after it is immediate. The time the press waits is measured by the pipeline benchmark
// (BM_StrokeBlockingDuringSteps); the bounds here only catch a press that waits for the step's end.
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/tests/pipeline_test_support.h"
#include "apps/vyk3d/vyk3d/document/worker_thread.h"
#include "apps/vyk3d/vyk3d/masktools/draw_tool.h"
#include "apps/vyk3d/vyk3d/masktools/pen_tool.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "masktools_test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using namespace masktools_test;

namespace {

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Waits for a progress text of the running step that names the word (case-insensitive).
bool waitForStep(pipeline_test::EventLog& log, const QString& word)
{
    return pipeline_test::waitFor([&] {
        for (const pipeline_test::Recorded& r : log.events)
            if (r.type == 1001 && r.text.contains(word, Qt::CaseInsensitive))
                return true;
        return false;
    });
}

TEST(StrokeLatency, AStrokeCancelsTheRunningStepAndNeverWaitsForItsEnd)
{
    frame_test::loadApplication();
    QImage unused(8, 8, QImage::Format_RGB32);
    PaintSetup s(unused, 0);
    pipeline_test::EventLog log;
    s.document.workerThread()->setEventReceiver(&log);
    pipeline_test::addPhotographs(s.document, 8, pipeline_test::ball(), 320, 240, 300);
    s.document.imageList()->setCurrent(0);
    VProcessingSettings settings = s.document.settings();
    settings.voxelResolution = 256;
    s.document.setSettings(settings);
    // In the 3-D step every change raises the pipeline's target to the last step again, so the
    // steps go on after each stroke.
    s.document.setStep(3);
    VPenTool pen(s.canvas, &s.view);
    pen.pen()->updatePenSize(9);
    const int base = s.commandCount();

    struct Run {
        const char* step;
        QString word;
    };
    for (const Run& run : { Run{ "voxel", QStringLiteral("voxel") }, Run{ "mesh", QStringLiteral("mesh") } }) {
        log.events.clear();
        s.document.workerThread()->setTarget(8);
        ASSERT_TRUE(waitForStep(log, run.word)) << run.step;
        vqt_test::settle();
        // The step is still at work: its result has not arrived.
        ASSERT_FALSE(run.word == "voxel" ? s.document.hasVoxel() : s.document.hasProgMesh()) << run.step;

        QElapsedTimer timer;
        timer.start();
        auto down = press({ 20, 20 });
        pen.mousePress(&down);
        const double firstDab = timer.nsecsElapsed() / 1e6;
        // The press returned once the step had stopped: no step that reads the masks runs now.
        EXPECT_EQ(s.document.workerThread()->runningMask() & VChangeMasks, 0u) << run.step;
        std::vector<double> dabs;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer one;
            one.start();
            auto over = move({ 20 + i % 200, 20 + i / 10 });
            pen.mouseMove(&over);
            dabs.push_back(one.nsecsElapsed() / 1e6);
        }
        auto up = release({ 40, 40 });
        pen.mouseRelease(&up);
        // The step notices a cancel between two of its slices or faces, within milliseconds;
        // waiting for it to finish would take many seconds. A dab takes well under a millisecond.
        // Both bounds leave ten times the room a loaded machine needs.
        EXPECT_LT(firstDab, 15000.0) << run.step;
        EXPECT_LT(medianOf(dabs), 200.0) << run.step;
        // One step: the first stroke on the object mask, which the model built after it joins; the
        // second paints what the first did.
        EXPECT_EQ(s.commandCount() - base, 1) << run.step;
    }
    s.document.workerThread()->setTarget(0);
    s.document.workerThread()->setEventReceiver(nullptr);
}

} // namespace
