// The image list view in the running window: clicks on the item zones, reordering by dragging an
// item, drops handed to the window, zone tool tips, the context menu, the first image's zoom to
// fit, and the thumbnails following the work step and the painted mask bit.
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/paint.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/document/voxel_commands.h"
#include "apps/vyk3d/vyk3d/document/voxel_manager.h"
#include "apps/vyk3d/vyk3d/frame/mainwindow.h"
#include "apps/vyk3d/vyk3d/hooks/actions.h"
#include "apps/vyk3d/vyk3d/hooks/dialog_hooks.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view.h"
#include "apps/vyk3d/vyk3d/imagelist/list_view_item.h"
#include "apps/vyk3d/vyk3d/tests/frame_test_support.h"
#include "apps/vyk3d/vyk3d/tests/main_window_fixture.h"
#include "component/name.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

namespace {

class ListViewWindow : public frame_test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        view = window->getListView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view, window->findChild<VListView*>("listView"));
    }
    VDocument* document() const { return window->document(); }
    VImageList* list() const { return document()->imageList(); }

    // Photographs "p1" ... "pn" of distinct colours, through the document.
    void addPhotos(int n, int w = 320, int h = 240)
    {
        for (int i = 0; i < n; ++i) {
            QImage picture(w, h, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 50 % 360, 200, 200));
            document()->addImage(picture, QStringLiteral("p%1").arg(list()->count() + 1));
        }
        settle();
    }

    static void settle() { frame_test::settle(); }

    // Runs work once inside the loop of the view's own drag, as soon as that drag is under way: a
    // timer of a fixed interval started before the press could fall due before the drag began (on
    // a loaded machine, while the press was still handled), and its moves would miss the drag.
    void duringDrag(std::function<void()> work)
    {
        auto* poll = new QTimer(view);
        QObject::connect(poll, &QTimer::timeout, view, [this, poll, work = std::move(work)] {
            if (!view->findChild<QDrag*>("ListViewDrag"))
                return;
            poll->stop();
            work();
        });
        poll->start(10);
    }

    // A point of an item in viewport coordinates: the centre of a zone, or of the picture.
    QPoint at(int row, int zone = -1) const
    {
        view->scrollToItem(view->item(row));
        const QRect rect = view->visualItemRect(view->item(row));
        const QPoint inside = zone >= 0 ? VListViewItem::zoneRect(zone).center() : QPoint(96, 72);
        return rect.topLeft() + inside;
    }

    void click(int row, int zone)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(row, zone));
        settle();
    }

    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << view->listItem(i)->itemText().section(' ', 0, 0);
        return out;
    }

    VListView* view = nullptr;
};

TEST_F(ListViewWindow, ClicksOnTheTogglesFlipTheImagesFlags)
{
    addPhotos(3);
    Vyk3dApp::IImage* image = list()->at(1);
    const bool voxel = image->useForVoxel();
    const bool texture = image->useForTexture();

    click(1, VListViewItem::ZoneUseForVoxel);
    EXPECT_EQ(image->useForVoxel(), !voxel);
    EXPECT_EQ(image->useForTexture(), texture);
    click(1, VListViewItem::ZoneUseForVoxel);
    EXPECT_EQ(image->useForVoxel(), voxel);

    click(1, VListViewItem::ZoneUseForTexture);
    EXPECT_EQ(image->useForTexture(), !texture);
    EXPECT_EQ(image->useForVoxel(), voxel);
    click(1, VListViewItem::ZoneUseForTexture);
    EXPECT_EQ(image->useForTexture(), texture);

    // The quality zone and the picture change no flag; a click selects the item's image.
    click(2, VListViewItem::ZoneQuality);
    click(2, -1);
    EXPECT_EQ(list()->currentIndex(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list()->at(i)->useForVoxel(), voxel) << i;
        EXPECT_EQ(list()->at(i)->useForTexture(), texture) << i;
    }
    // A right click leaves the flags alone (it belongs to the context menu).
    QTest::mouseClick(
        view->viewport(), Qt::RightButton, Qt::NoModifier, at(1, VListViewItem::ZoneUseForVoxel));
    EXPECT_EQ(image->useForVoxel(), voxel);
}

// A toggle of the shape in the list is the document's undoable choice, as the menu's is: Undo takes
// back the choice and the model it cleared together, Redo both again; the model never disagrees
// with the choice.
TEST_F(ListViewWindow, AShapeToggleIsUndoneAndRedoneWithTheModelItCleared)
{
    addPhotos(2);
    document()->setStep(3);
    settle();
    auto* model = new VVoxel;
    document()->addCommand(new VCmdAddVoxel(document()->voxelManager(), model));
    model->Release();
    const auto currentModel = [&] {
        const auto held = document()->voxelManager()->voxel();
        return dynamic_cast<VVoxel*>(held.get());
    };
    ASSERT_EQ(currentModel(), model);
    Vyk3dApp::IImage* image = list()->at(1);
    ASSERT_TRUE(image->useForVoxel());

    click(1, VListViewItem::ZoneUseForVoxel);
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_EQ(currentModel(), nullptr);
    ASSERT_TRUE(window->action(Undo)->isEnabled());
    window->action(Undo)->trigger();
    settle();
    EXPECT_TRUE(image->useForVoxel());
    EXPECT_EQ(currentModel(), model);
    ASSERT_TRUE(window->action(Redo)->isEnabled());
    window->action(Redo)->trigger();
    settle();
    EXPECT_FALSE(image->useForVoxel());
    EXPECT_EQ(currentModel(), nullptr);

    // The texture's toggle is undone alike, and leaves the model alone.
    window->action(Undo)->trigger();
    settle();
    click(1, VListViewItem::ZoneUseForTexture);
    EXPECT_FALSE(image->useForTexture());
    EXPECT_EQ(currentModel(), model);
    window->action(Undo)->trigger();
    settle();
    EXPECT_TRUE(image->useForTexture());
    EXPECT_TRUE(image->useForVoxel());
    EXPECT_EQ(currentModel(), model);
}

TEST_F(ListViewWindow, StickyIconMovesTheStickyMark)
{
    addPhotos(3);
    QSignalSpy sticky(list(), &VImageList::stickinessChanged);
    click(2, VListViewItem::ZoneSticky);
    EXPECT_EQ(list()->stickyIndex(), 2);
    EXPECT_TRUE(view->listItem(2)->isSticky());

    click(0, VListViewItem::ZoneSticky);
    EXPECT_EQ(list()->stickyIndex(), 0);
    EXPECT_TRUE(view->listItem(0)->isSticky());
    EXPECT_FALSE(view->listItem(2)->isSticky());
    EXPECT_EQ(sticky.count(), 2);

    // On the sticky image the icon does nothing.
    click(0, VListViewItem::ZoneSticky);
    EXPECT_EQ(sticky.count(), 2);
    EXPECT_EQ(list()->stickyIndex(), 0);
}

// The new order is a change of the project that a save keeps.
TEST_F(ListViewWindow, DraggingTheFourthItemOntoTheSecondMovesItsImage)
{
    addPhotos(5);
    list()->setCurrent(0);
    settle();
    const QString file = vqt_test::scratchDir("list_view_drag") + "/order.v3d";
    ASSERT_TRUE(document()->save(file));
    ASSERT_FALSE(document()->isModified());
    Vyk3dApp::IImage* fourth = list()->at(3);
    // While the list changes, the pipeline is held off by the full change bracket.
    unsigned bitsWhileMoving = 0;
    QObject::connect(
        list(), &VImageList::itemAdded, view, [&] { bitsWhileMoving = document()->changeBits(); });

    const QPoint from = at(3);
    const QPoint onto = at(1);
    bool dropped = false;
    duringDrag([&] {
        // The drag's own loop takes each move before the next one comes.
        QTest::mouseMove(view->viewport(), onto + QPoint(0, 10));
        settle();
        QTest::mouseMove(view->viewport(), onto);
        settle();
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onto);
        dropped = true;
    });
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(list()->current(), fourth);
    QTest::mouseMove(view->viewport(), from + QPoint(0, 20));
    QTest::mouseMove(view->viewport(), from + QPoint(0, 40));
    ASSERT_TRUE(frame_test::waitFor([&] { return dropped; }));
    settle();

    EXPECT_EQ(list()->at(1), fourth);
    EXPECT_EQ(list()->current(), fourth);
    EXPECT_EQ(names(), (QStringList { "p1", "p4", "p2", "p3", "p5" }));
    EXPECT_EQ(view->currentRow(), 1);
    EXPECT_EQ(bitsWhileMoving, unsigned(VChangeAll));
    EXPECT_EQ(document()->changeBits(), 0u);

    EXPECT_TRUE(document()->isModified());
    ASSERT_TRUE(document()->save(file));
    VDocument reopened;
    ASSERT_TRUE(reopened.open(file));
    QStringList order;
    for (int i = 0; i < reopened.imageList()->count(); ++i)
        order << VqtString(dynamic_cast<Vcom::IName*>(reopened.imageList()->at(i))->getName()).toQString();
    EXPECT_EQ(order, (QStringList { "p1", "p4", "p2", "p3", "p5" }));
    reopened.clear();
}

TEST_F(ListViewWindow, DropsFromOutsideOrCopyDropsGoToTheWindow)
{
    addPhotos(3);
    QImage pasted(64, 48, QImage::Format_RGB32);
    pasted.fill(Qt::yellow);

    // A picture dragged in from another program becomes a new image, as on the window.
    {
        QMimeData data;
        data.setImageData(pasted);
        QDragEnterEvent enter(at(0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at(0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        settle();
        EXPECT_EQ(list()->count(), 4);
        EXPECT_EQ(names(), (QStringList { "p1", "p2", "p3", names().last() }));
    }
    // Plain text from elsewhere is neither accepted nor moves anything.
    {
        QMimeData data;
        data.setText(QString::number(list()->at(2)->id()));
        QDragEnterEvent enter(at(0), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDropEvent drop(QPointF(at(0)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        settle();
        EXPECT_EQ(names().mid(0, 3), (QStringList { "p1", "p2", "p3" }));
    }

    // During a drag of this view's own, a drop with the copy action is the window's as well: the
    // drop carries a picture besides the image's id, and the window pastes it.
    const int before = list()->count();
    const QStringList order = names();
    bool handled = false;
    duringDrag([&] {
        QMimeData data;
        data.setText(QString::number(list()->at(2)->id()));
        data.setImageData(pasted);
        QDropEvent drop(QPointF(at(0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(drop.source(), view);
        view->itemDropped(&drop);
        handled = true;
        QTimer::singleShot(3000, view, [this] {
            // A drag that the escape key did not end is let go over the status bar, which takes no
            // drop.
            QTest::mouseRelease(window->statusBar(), Qt::LeftButton);
        });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Escape);
    });
    const QPoint from = at(3);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view->viewport(), from + QPoint(0, 20));
    QTest::mouseMove(view->viewport(), from + QPoint(0, 40));
    ASSERT_TRUE(frame_test::waitFor([&] { return handled; }));
    settle();
    EXPECT_EQ(list()->count(), before + 1);
    EXPECT_EQ(names().mid(0, before), order);
}

TEST_F(ListViewWindow, ZoneToolTips)
{
    addPhotos(2);
    struct Tip {
        int zone;
        QPoint offset;
        const char* key;
    };
    const Tip tips[] = {
        { VListViewItem::ZoneUseForVoxel, {}, "GUI_ListView:UseVox_TTT" },
        { VListViewItem::ZoneUseForTexture, {}, "GUI_ListView:UseTex_TTT" },
        { VListViewItem::ZoneQuality, {}, "GUI_ListView:CalMeas_TTT" },
        { VListViewItem::ZoneQuality, { -70, -5 }, "GUI_ListView:CalMeas_TTT" },
        { VListViewItem::ZoneSticky, {}, "GUI_ListView:SetSticky_TTT" },
        // The picture and the name have no tip.
        { -1, {}, nullptr },
        { VListViewItem::ZoneSticky, { -80, 0 }, nullptr },
    };
    for (const Tip& tip : tips) {
        SCOPED_TRACE(tip.key ? tip.key : "none");
        const QPoint pos = at(1, tip.zone) + tip.offset;
        QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &help);
        if (tip.key) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), Vqt::translate(tip.key));
            EXPECT_FALSE(QToolTip::text().isEmpty());
        } else {
            EXPECT_TRUE(frame_test::waitFor([] { return !QToolTip::isVisible(); }));
        }
    }
    // The tip belongs to its zone: leaving the zone takes it away.
    const QPoint voxel = at(0, VListViewItem::ZoneUseForVoxel);
    QHelpEvent help(QEvent::ToolTip, voxel, view->viewport()->mapToGlobal(voxel));
    QApplication::sendEvent(view->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTest::mouseMove(view->viewport(), voxel + QPoint(0, -40));
    EXPECT_TRUE(frame_test::waitFor([] { return !QToolTip::isVisible(); }));
}

TEST_F(ListViewWindow, ContextMenuOffersTheEditActionsAndTheImageDialog)
{
    addPhotos(2);
    document()->setStep(2);
    settle();
    // The menu's entries while it is open, a separator as null.
    QList<QAction*> shown;
    QTimer::singleShot(200, view, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                shown << (action->isSeparator() ? nullptr : action);
            menu->close();
        }
    });
    const QPoint pos = at(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    settle();

    ASSERT_GE(shown.size(), 7);
    const int n = int(shown.size());
    const Actions tail[] = { Cut, Copy, Paste, PasteAsNew, Delete };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown[n - 7 + i], window->action(tail[i])) << i;
    EXPECT_EQ(shown[n - 2], nullptr);
    EXPECT_EQ(shown[n - 1], window->action(ImgDlg));
    // The mask step's canvas offers undo and redo before the edit actions, then a separator.
    EXPECT_TRUE(shown.contains(window->action(Undo)));
    EXPECT_TRUE(shown.contains(window->action(Redo)));
    EXPECT_EQ(shown[n - 8], nullptr);
    // The menu is gone once it closed.
    EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty());
}

TEST_F(ListViewWindow, DoubleClickOnTheCurrentItemOpensTheImageDialog)
{
    addPhotos(3);
    int opened = 0;
    window->dialogHooks().imageDialog = [&](QWidget* parent) {
        EXPECT_EQ(parent, window.get());
        ++opened;
        return false;
    };
    list()->setCurrent(1);
    settle();
    // The first press of a double click on another item makes it current; the item that was
    // current when the double click arrives is what counts.
    view->itemDoubleClicked(view->item(2));
    EXPECT_EQ(opened, 0);
    view->itemDoubleClicked(view->item(1));
    EXPECT_EQ(opened, 1);
    // A double click as the toolkit delivers it: press, release, then the double-click press.
    const QPoint pos = at(1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(pos), view->viewport()->mapToGlobal(QPointF(pos)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &twice);
    settle();
    EXPECT_EQ(opened, 2);
    window->dialogHooks().imageDialog = nullptr;
}

TEST_F(ListViewWindow, FirstImageOfAnEmptyDocumentIsFittedOnce)
{
    QSignalSpy zoom(document(), &VDocument::zoomChanged);
    addPhotos(1, 1600, 1200);
    EXPECT_GE(zoom.count(), 1);
    EXPECT_NE(document()->zoom(), 1.0f);

    document()->setZoom(2.5f);
    addPhotos(2, 1600, 1200);
    EXPECT_EQ(document()->zoom(), 2.5f);
}

// The fit is the view's own doing: it leaves the project's modified mark as it found it, either
// way, while a zoom the user asks for marks the project.
TEST_F(ListViewWindow, FittingTheFirstImageLeavesTheModifiedMarkAlone)
{
    for (const bool modified : { false, true }) {
        document()->clear();
        settle();
        ASSERT_EQ(document()->zoom(), 1.0f);
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        document()->addImage(picture, QStringLiteral("p1"));
        // As after an open: the project counts as saved before the fit runs.
        document()->setModified(modified);
        settle();
        EXPECT_NE(document()->zoom(), 1.0f) << modified;
        EXPECT_EQ(document()->isModified(), modified);
    }

    // Zoom In and Zoom to Fit of the menus are the user's: both mark the project.
    for (const Actions which : { ZoomIn, ZoomFit }) {
        document()->setModified(false);
        QAction* command = window->action(which);
        ASSERT_TRUE(command && command->isEnabled()) << which;
        command->trigger();
        EXPECT_TRUE(document()->isModified()) << which;
    }
}

TEST_F(ListViewWindow, ThumbnailsFollowTheStepAndThePaintedMaskBit)
{
    addPhotos(2);
    const int expected[] = { 0, 1, 2, 0, 0 };
    for (int step : { 1, 2, 3, 4, 0 }) {
        document()->setStep(step);
        settle();
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(view->listItem(row)->icon()->iconIndex(), expected[step]) << "step " << step;
    }
    for (int bit : { 3, 1, 0 }) {
        document()->paint()->setMaskIndex(bit);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(view->listItem(row)->icon()->maskIndex(), bit) << "bit " << bit;
    }
}

} // namespace
