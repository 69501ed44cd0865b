// Window state: a top-level window's show command (minimized, normal, maximized) and its normal
// geometry, restored when the window is built and stored when it goes away.
//
// VqtWindowState applies the stored normal geometry at construction, fitted to the working area
// of the screen it lies on (no larger than that area, at least 320 x 240 where the area allows,
// moved inside it), and, through an event filter, follows every move and resize the window makes
// while it is neither minimized nor maximized, so a window closed maximized still stores the
// geometry it had before. showWindow shows the window by the stored show command; the destructor
// stores both. Make it after the window is built and destroy it while the window still exists.
// Where the state is kept is a VqtWindowStateStorage; VqtWindowStateSettings keeps it in the
// application's user settings. GUI thread only.
#pragma once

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
