// VScrollView: the scrolling frame under the 2-D work view.
//
// A framed widget with a viewport child ("viewport"), a horizontal ("hbar") and a vertical scroll
// bar ("vbar") and a corner square. The contents is only a size in pixels (-1 x -1 until the first
// setContentsSize) and a position, the contents point at the viewport's top left; the view draws
// nothing of it. Contents smaller than the viewport are centred (contentsOffset) and the bands
// around them erased. Small moves scroll the viewport's pixels, larger ones repaint it. A button
// held near an edge scrolls 10 pixels every 30 ms; the arrow keys move by the bars' line step
// (20 pixels) and never reach viewportKeyPressEvent. Every viewport event becomes a call of one of
// the virtual viewport handlers. Rectangles with inclusive corners are QRects as usual (right() and
// bottom() inclusive). GUI thread only.
#pragma once

#include <QFrame>
#include <QTimer>

class QScrollBar;
class QWheelEvent;

class VScrollView : public QFrame
{
    Q_OBJECT

public:
    explicit VScrollView(QWidget* parent = nullptr, const char* name = nullptr);
    ~VScrollView() override;

    QWidget* viewport() const;
    QScrollBar* horizontalScrollBar() const;
    QScrollBar* verticalScrollBar() const;
    QPoint contentsPos() const;
    QSize contentsSize() const;
    QSize viewportSize() const;
    // Per axis (viewport - contents) / 2 when the contents fits, else 0.
    QPoint contentsOffset() const;
    // In viewport coordinates: from 0 over the viewport where the contents is larger, else from
    // the offset over the contents.
    QRect visibleContentsRect() const;

    // Keeps the contents point at the middle of the view at the same (scaled) place.
    void setContentsSize(const QSize& size);
    // Keeps the contents point under the viewport point where it is.
    void setContentsSizeAbout(const QSize& size, const QPoint& viewportPoint);
    void updateScrollBars();
    void startAutoScroll();
    void stopAutoScroll();
    bool isAutoScrolling() const;
    void updateViewport();
    void updateViewportRect(const QRect& rect);
    // While set, the bars' value changes do not move the contents. Returns the previous value.
    bool setScrollBarGuard(bool on);
    // The button state recorded with the last press, release, double click or move.
    int lastButtonState() const;

    // Clamps, stores, and scrolls the pixels (moves up to four fifths of the viewport) or repaints
    // the whole viewport. The scroll bars are not touched.
    virtual void setContentsPos(int x, int y);

    // The button state of a mouse event as the views keep it: the buttons held before the event
    // (so a release still names its button) in the low bits, the keyboard modifiers above.
    static int buttonState(const QMouseEvent* event);

public slots:
    void doAutoScroll();
    void hscroll(int v);
    void vscroll(int v);

protected:
    // Called for each rectangle of the damaged region that meets the visible contents, with the
    // part inside it.
    virtual void viewportPaintEvent(QPaintEvent* event);
    virtual void viewportEnterEvent(QEvent* event);
    virtual void viewportLeaveEvent(QEvent* event);
    virtual void viewportWheelEvent(QWheelEvent* event);
    virtual void viewportMousePressEvent(QMouseEvent* event);
    virtual void viewportMouseReleaseEvent(QMouseEvent* event);
    virtual void viewportMouseDoubleClickEvent(QMouseEvent* event);
    // Starts auto-scrolling when a button is held outside the inner rectangle 20 pixels in.
    virtual void viewportMouseMoveEvent(QMouseEvent* event);
    virtual void viewportKeyPressEvent(QKeyEvent* event);
    virtual void viewportKeyReleaseEvent(QKeyEvent* event);

    bool eventFilter(QObject* object, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void paintViewport(QPaintEvent* event);
    void sendSyntheticMove();

    QScrollBar* hbar_;
    QScrollBar* vbar_;
    QWidget* corner_;
    QWidget* viewport_;
    int contentsX_ = 0;
    int contentsY_ = 0;
    int contentsW_ = -1;
    int contentsH_ = -1;
    bool guard_ = false;
    QTimer autoScrollTimer_;
    int lastButtonState_ = 0;
};
