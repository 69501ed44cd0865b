// Window state: a top-level window's show command (minimized, normal, maximized) and its normal
// geometry, restored when the window is built and stored when it goes away.
//
// VqtWindowState applies the stored normal geometry at construction, fitted to the working area of
// the screen it lies on (Vqt::fitWindowToArea), and, through an event filter, follows every move
// and resize the window makes while it is neither minimized, maximized nor full screen, so a window
// closed maximized still stores the geometry it had before (closed full screen, which the window
// system may set: that geometry in the normal state). The window system's frame (title bar and
// borders) goes around the stored size; where it is known only once the window is shown (X11: when
// the window manager has framed the mapped window), the window is fitted again, frame included, the
// first time it stands framed in the normal state at the size it was given (shown maximized: once
// it is restored), and never after that, so a window the user moves partly off the screen stays
// where it was put. When the toolkit makes the native window of the shown window again (Qt 6.4 does
// when the first OpenGL widget joins a window composed without OpenGL, to change the surface type),
// the new native window is made at the normal geometry and takes the old one's show state before
// the window system shows it, so a maximized window stays maximized and keeps the normal geometry
// it had; the window's own windows (a floating dock window) become transients of the new one.
// Floating dock windows and tool bars shown before the window was on the screen (a restored dock
// layout) or while its native window was made again are shown again once it is exposed, so that the
// window system keeps them above it; dialogs are left alone. showWindow shows the window by the
// stored show command; the destructor stores both. Make it after the window is built and destroy it
// while the window still exists. Where the state is kept is a VqtWindowStateStorage;
// VqtWindowStateSettings keeps it in the application's user settings. GUI thread only.
#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;
class VqtSettings;

class VqtWindowStateStorage
{
public:
    virtual ~VqtWindowStateStorage();
    // -1 minimized, 0 normal, 1 maximized.
    virtual int readShowCmd() = 0;
    virtual void writeShowCmd(const int& showCmd) = 0;
    // The normal geometry to apply.
    virtual QRect readRect() = 0;
    virtual void writeRect(const QRect& rect) = 0;
};

// Entries "/" + key + "ShowCmd", "X", "Y", "Width", "Height". Width and Height are right minus
// left and bottom minus top: a window 800 pixels wide stores 799. Stored values that are missing,
// not numbers, beyond the int range, that give an empty rectangle or one whose width or height
// is no int give the default geometry, the middle three quarters of the primary screen; the
// default show command is maximized.
class VqtWindowStateSettings : public VqtWindowStateStorage
{
public:
    // settings null: the application's user settings.
    explicit VqtWindowStateSettings(const char* key, VqtSettings* settings = nullptr);

    int readShowCmd() override;
    void writeShowCmd(const int& showCmd) override;
    QRect readRect() override;
    void writeRect(const QRect& rect) override;

    // The middle three quarters of the primary screen, measured from (0, 0).
    static QRect defaultRect();

private:
    QString entry(const char* suffix) const;

    QString key_;
    VqtSettings* settings_;
};

class VqtWindowState
{
public:
    // storage null: a VqtWindowStateSettings on the key, owned here. window may be null, which
    // makes the object a holder of its storage only.
    VqtWindowState(QWidget* window, const char* key, VqtWindowStateStorage* storage = nullptr);
    virtual ~VqtWindowState();
    VqtWindowState(const VqtWindowState&) = delete;
    VqtWindowState& operator=(const VqtWindowState&) = delete;

    // -1 minimized, 0 normal, any other stored value maximized.
    void showWindow();
    VqtWindowStateStorage* storage() const;

private:
    class Watcher;
    Watcher* watcher_;
};

namespace Vqt {

// A window's normal geometry as it is stored and applied (the top-left corner of its frame and the
// size of its client area) made to fit the area with the frame's margins around it: the client
// area no larger than the area less the margins and at least 320 x 240 where that leaves room,
// the frame moved inside the area. A geometry that fits is returned as it is. Margins below 0 count
// as 0. Any rectangle is accepted: everything is computed in 64 bits, and every int accessor of the
// result is exact. An empty area returns the rectangle as it is.
QRect fitWindowToArea(const QRect& rect, const QMargins& frame, const QRect& area);

} // namespace Vqt
