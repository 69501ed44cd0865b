#include "libvqt/vqt/popup_adapter.h"

#include "2d_test_support.h"
#include "libvqt/vqt/2d_canvas.h"
#include "libvqt/vqt/image_canvas.h"
#include "libvqt/vqt/popup_2d_wgt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

namespace {

using test2d::ImageSource;
using test2d::patternColor;
using test2d::patternImage;

struct Client : Vqt::PopupAdapterClient {
    VqtPopup2dWgt* popup = nullptr;
    std::vector<std::pair<char, QPointF>> calls;
    bool visibleAtPick = true;
    bool overrideAtPick = true;

    void opened(const QPointF& p) override { calls.push_back({ 'o', p }); }
    void picked(const QPointF& p) override
    {
        calls.push_back({ 'p', p });
        visibleAtPick = popup->isVisible();
        overrideAtPick = QApplication::overrideCursor() != nullptr;
    }
    void moved(const QPointF& p) override { calls.push_back({ 'm', p }); }
};

// Records where the centre marker is drawn.
class MarkerPopup : public VqtPopup2dWgt
{
public:
    QPoint marker { -1, -1 };

protected:
    void drawCursor(QPainter* painter) override { marker = painter->transform().map(QPoint(0, 0)); }
};

QRect desktop()
{
    return QGuiApplication::primaryScreen()->geometry();
}

bool sendMove(QWidget* w)
{
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    return QApplication::sendEvent(w, &move) && move.isAccepted();
}

TEST(PopupWgt, PopupAtCentresOnThePointAndKeepsTheFrameOnTheDesktop)
{
    const QRect d = desktop();
    VqtPopupWgt popup(nullptr, "popup");
    EXPECT_TRUE(popup.windowFlags() & Qt::Tool);
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    popup.resize(400, 400);
    struct Case {
        QPoint at, topLeft;
    };
    const Case cases[] = {
        { QPoint(10, 10), QPoint(0, 0) },
        { QPoint(d.width() - 1, d.height() - 1), QPoint(d.width() - 400, d.height() - 400) },
        { QPoint(700, 500), QPoint(500, 300) },
        { QPoint(150, d.height() - 100), QPoint(0, d.height() - 400) },
    };
    for (const Case& c : cases) {
        popup.popupAt(c.at.x(), c.at.y());
        EXPECT_TRUE(popup.isVisible());
        EXPECT_EQ(popup.frameGeometry().topLeft(), c.topLeft) << c.at.x() << "," << c.at.y();
    }
}

TEST(PopupAdapter, MouseMovesTheCentreAtAQuarterSpeedAndTheCursorIsParked)
{
    Vqt2dCanvas canvas;
    canvas.setSize(QSize(100, 100));
    VqtPopup2dWgt popup;
    popup.setCanvas(&canvas);
    popup.setZoom(4.0);
    Client client;
    client.popup = &popup;
    Vqt::PopupAdapter adapter(&popup, &client);
    const QRect d = desktop();
    const QPoint park(d.width() / 2, d.height() / 2);
    EXPECT_EQ(adapter.parkPoint(), park);
    EXPECT_EQ(adapter.jumpRadius(), std::min(d.width(), d.height()) / 2);

    QCursor::setPos(300, 300);
    adapter.open(QPointF(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(QCursor::pos(), park);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_EQ(popup.center(), QPointF(50, 50));

    // 8 mouse pixels right: 2 canvas units.
    QCursor::setPos(park + QPoint(8, 0));
    EXPECT_TRUE(sendMove(&popup));
    EXPECT_EQ(popup.center(), QPointF(52, 50));
    ASSERT_EQ(client.calls.size(), 2u);
    EXPECT_EQ(client.calls[1].first, 'm');
    EXPECT_EQ(client.calls[1].second, QPointF(52, 50));

    // The same cursor position again is passed on and changes nothing.
    EXPECT_FALSE(sendMove(&popup));
    EXPECT_EQ(client.calls.size(), 2u);

    // A wander of the jump radius moves the centre once and parks the cursor again.
    const int r = adapter.jumpRadius();
    QCursor::setPos(park + QPoint(r / 2 - 1, r / 2));
    EXPECT_TRUE(sendMove(&popup));
    EXPECT_EQ(QCursor::pos(), park + QPoint(r / 2 - 1, r / 2)); // one short of the radius: stays
    QCursor::setPos(park + QPoint(r / 2, r / 2));
    EXPECT_TRUE(sendMove(&popup));
    EXPECT_EQ(popup.center(), QPointF(52 + (r / 2 - 8) / 4.0, 50 + (r / 2) / 4.0));
    EXPECT_EQ(QCursor::pos(), park);
    const QPointF afterJump = popup.center();
    EXPECT_FALSE(sendMove(&popup));
    EXPECT_EQ(popup.center(), afterJump);

    // Any button release closes first and then reports the point.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(park), Qt::RightButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &release);
    ASSERT_EQ(client.calls.back().first, 'p');
    EXPECT_EQ(client.calls.back().second, afterJump);
    EXPECT_FALSE(client.visibleAtPick);
    EXPECT_FALSE(client.overrideAtPick);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Closed: moves no longer reach the adapter.
    QCursor::setPos(park + QPoint(40, 0));
    sendMove(&popup);
    EXPECT_EQ(popup.center(), afterJump);
}

TEST(Popup2dWgt, ShowsTheZoomedCanvasAroundTheCentreWithErasedMargins)
{
    ImageSource* source = new ImageSource(patternImage(20, 10));
    VqtImageCanvas canvas;
    canvas.setImageSource(source);
    MarkerPopup popup;
    EXPECT_EQ(popup.size(), QSize(400, 400));
    EXPECT_EQ(popup.zoom(), 4.0);
    popup.setCanvas(&canvas);
    popup.setCenter(QPointF(10, 5));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QImage g = test2d::grabbed(&popup);
    const QRgb background = popup.palette().color(popup.backgroundRole()).rgb();
    // The 80 x 40 zoomed canvas sits at (160, 180).
    EXPECT_EQ(g.pixel(160, 180), patternColor(0, 0));
    EXPECT_EQ(g.pixel(239, 219), patternColor(19, 9));
    EXPECT_EQ(g.pixel(200, 200), patternColor(10, 5));
    EXPECT_EQ(g.pixel(203, 203), patternColor(10, 5));
    for (const QPoint p :
        { QPoint(159, 180), QPoint(240, 180), QPoint(160, 179), QPoint(160, 220), QPoint(0, 0) })
        EXPECT_EQ(g.pixel(p), background) << p.x() << "," << p.y();
    EXPECT_EQ(popup.marker, QPoint(200, 200));

    popup.setCenter(QPointF(12.5, 7));
    EXPECT_EQ(popup.coordinatesText(), QStringLiteral("12.5, 7"));
    EXPECT_EQ(popup.canvasToWidget(QPointF(12.5, 7)), QPoint(200, 200));
    popup.setCanvas(nullptr);
    canvas.setImageSource(nullptr);
    source->Release();
}

} // namespace
