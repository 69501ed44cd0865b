// The widget library's scroll view.
//
// A framed widget with two scroll bars ("hbar", "vbar"), a corner piece and a child "viewport"
// that shows the contents: a contents size (cw, ch; -1 x -1 until set) and a contents position
// (cx, cy, the contents point at the viewport's top left). Contents smaller than the viewport are
// centred at the contents origin (ox, oy) and the viewport around them is erased. Moving the
// contents copies the viewport's pixels when the shift is at most 80 % of the viewport, so only the
// uncovered strips repaint. A button held within the auto-scroll margin of an edge scrolls every
// 30 ms; the arrow keys move by the bars' line step (20 pixels). Every viewport event goes to a
// virtual handler; the paint handler gets the exposed part of the visible contents only.
// GUI thread only.
#pragma once

#include <QFrame>

class QScrollBar;
class QWheelEvent;

class VqtScrollWgt : public QFrame
{
    Q_OBJECT

public:
    explicit VqtScrollWgt(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtScrollWgt() override;

    QWidget* viewport() const;
    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    QSize viewportSize() const;
    QPoint contentsPos() const;
    QSize contentsSize() const;
    QPoint contentsOrigin() const;
    // In viewport coordinates: from the origin, min(viewport, contents) in each direction.
    QRect visibleContentsRect() const;
    QPoint viewportToContents(const QPoint& p) const;
    QPoint contentsToViewport(const QPoint& p) const;
    QRect viewportToContents(const QRect& r) const;
    QRect contentsToViewport(const QRect& r) const;
    void repaintViewport();
    void repaintViewport(const QRect& r);
    int autoScrollMargin() const;
    void setAutoScrollMargin(int margin);
    void startAutoScroll();
    void stopAutoScroll();
    bool isAutoScrolling() const;
    // Returns the previous value.
    bool setScrollLock(bool on);
    void updateScrollBars();
    // Change the contents size keeping the contents point under the anchor (viewport coordinates)
    // in place, or the one at the middle of the visible contents.
    void resizeContentsAnchored(const QSize& size, const QPoint& anchor);
    void resizeContentsCentred(const QSize& size);

    // Clamped to the contents; the scroll bars are not touched.
    virtual void setContentsPos(int x, int y);
    virtual void resizeContents(int w, int h);

protected:
    virtual void viewportPaintEvent(QPaintEvent* event);
    virtual void viewportEnterEvent(QEvent* event);
    virtual void viewportLeaveEvent(QEvent* event);
    virtual void viewportWheelEvent(QWheelEvent* event);
    virtual void viewportMousePressEvent(QMouseEvent* event);
    virtual void viewportMouseReleaseEvent(QMouseEvent* event);
    virtual void viewportMouseDoubleClickEvent(QMouseEvent* event);
    // Starts automatic scrolling while a button is held near an edge.
    virtual void viewportMouseMoveEvent(QMouseEvent* event);
    virtual void viewportKeyPressEvent(QKeyEvent* event);
    virtual void viewportKeyReleaseEvent(QKeyEvent* event);

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void hscroll(int pos);
    void vscroll(int pos);
    void doAutoScroll();

private:
    void layoutChildren();
    // A move at the unmoved cursor with the last buttons and modifiers, so the move handler sees
    // the contents point now under it.
    void sendSyntheticMove();

    struct Private;
    Private* d;
};
