// VViewState: clamping of the zoom, the zoom about a point, the shading mask, the step's picture,
// no signal for a value that stays; and the document emitting the view state's signals as its
// own, in the same order, also when clear() resets the step and then the zoom.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/view_state.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

// The view signals of a sender (a VViewState or a VDocument), as "name value", in order.
template <class Sender> void record(Sender* sender, QStringList* log)
{
    QObject::connect(sender, &Sender::stepChanged, [log](int v) { log->append(QString("step %1").arg(v)); });
    QObject::connect(
        sender, &Sender::iconIndexChanged, [log](int v) { log->append(QString("icon %1").arg(v)); });
    QObject::connect(sender, &Sender::zoomChanged,
        [log](float v) { log->append(QString("zoom %1").arg(double(v), 0, 'g', 6)); });
    QObject::connect(sender, &Sender::shadingChanged,
        [log](unsigned v) { log->append(QString("shading 0x%1").arg(v, 0, 16)); });
    QObject::connect(sender, &Sender::changed, [log] { log->append("changed"); });
}

TEST(ViewState, SettersClampMaskAndSignalOnlyChanges)
{
    VViewState view;
    EXPECT_EQ(view.step(), 0);
    EXPECT_EQ(view.zoom(), 1.0f);
    EXPECT_FALSE(view.hasZoomPos());
    EXPECT_EQ(view.shading(), 0x6u);
    QStringList log;
    record(&view, &log);
    const struct {
        const char* what;
        std::function<void(VViewState&)> set;
        QStringList emitted;
    } cases[] = {
        { "step 2", [](VViewState& v) { v.setStep(2); }, { "step 2", "icon 2", "changed" } },
        { "step 2 again", [](VViewState& v) { v.setStep(2); }, {} },
        { "step 4", [](VViewState& v) { v.setStep(4); }, { "step 4", "icon 0", "changed" } },
        { "zoom 20", [](VViewState& v) { v.setZoom(20); }, { "zoom 10", "changed" } },
        // Beyond the limit while at it: the request differs, so it counts as a change.
        { "zoom 20 again", [](VViewState& v) { v.setZoom(20); }, { "zoom 10", "changed" } },
        { "zoom 10", [](VViewState& v) { v.setZoom(10); }, {} },
        { "zoom 0.01", [](VViewState& v) { v.setZoom(0.01f); }, { "zoom 0.1", "changed" } },
        { "zoom 2 about (3, 4)", [](VViewState& v) { v.setZoom(2, QPoint(3, 4)); }, { "zoom 2", "changed" } },
        { "zoom 2 about (7, 7)", [](VViewState& v) { v.setZoom(2, QPoint(7, 7)); }, {} },
        { "shading 0x1f", [](VViewState& v) { v.setShading(0x1f); }, {} },
        { "shading 0x20", [](VViewState& v) { v.setShading(0x20); }, { "shading 0x26", "changed" } },
        { "shading 0x26", [](VViewState& v) { v.setShading(0x26); }, {} },
        { "shading 0", [](VViewState& v) { v.setShading(0); }, { "shading 0x6", "changed" } },
    };
    for (const auto& c : cases) {
        log.clear();
        c.set(view);
        EXPECT_EQ(log, c.emitted) << c.what;
    }
    // The unchanged zoom about (7, 7) kept the earlier position but set the flag again.
    EXPECT_EQ(view.zoom(), 2.0f);
    EXPECT_TRUE(view.hasZoomPos());
    EXPECT_EQ(view.zoomPos(), QPoint(3, 4));
    view.setZoom(2); // unchanged: nothing emitted, the flag still cleared
    EXPECT_FALSE(view.hasZoomPos());
    EXPECT_EQ(view.step(), 4);
    EXPECT_EQ(view.shading(), 0x6u);
}

TEST(ViewState, DocumentEmitsTheViewSignalsInOrderAndClearResetsStepThenZoom)
{
    VDocument doc;
    ASSERT_NE(doc.viewState(), nullptr);
    QStringList log;
    record(&doc, &log);
    doc.setStep(1);
    doc.viewState()->setZoom(4); // straight on the view state: the document emits it all the same
    doc.setShading(0x20);
    EXPECT_EQ(
        log, (QStringList { "step 1", "icon 1", "changed", "zoom 4", "changed", "shading 0x26", "changed" }));
    EXPECT_EQ(doc.zoom(), 4.0f);
    EXPECT_EQ(doc.shading(), 0x26u);
    log.clear();
    EXPECT_TRUE(doc.clear());
    EXPECT_EQ(log, (QStringList { "step 0", "icon 0", "changed", "zoom 1", "changed", "changed" }));
    EXPECT_EQ(doc.shading(), 0x26u); // clear() leaves the shading
    EXPECT_FALSE(doc.isModified());
}

} // namespace
