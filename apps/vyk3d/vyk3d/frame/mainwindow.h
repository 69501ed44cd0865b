// VMainWindow: the application's only main window. It owns the project document and shows it:
// menus, six tool bars (Adjust, Paint, Calib, Render, Main and the hidden ToolActions), the docks
// "history" (right, the undo list) and "imagelist" (left), a central stack of the background
// "bkgndWgt" and the work area (step tabs over the 2-D and 3-D views), and a status bar whose
// progress bar and cancel button follow the worker's progress events (type 1001). Message events
// (type 1002) become message boxes; the document's own progress signals drive a modal progress
// dialog "progDlg".
//
// The dock layout is stored under "/Layout" with every dock window named by its index, so it comes
// back in any language; the geometry under the window-state keys with the empty name. GUI thread
// only; the worker reaches the window only through posted events.
#pragma once

#include <QMainWindow>
#include <QStringList>

class QDragEnterEvent;
class QDropEvent;
class QProgressBar;
class QPushButton;
class VDocument;

class VMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit VMainWindow(QWidget* parent = nullptr, const char* name = nullptr);
    ~VMainWindow() override;

    VDocument* document() const;

    // The application's name, followed by " [file]" for a non-empty file name.
    void setCaptionFor(const QString& fileName);

    // Dock layout, recent files and patterns from the settings, then shows the window by the
    // stored show command (maximised on a first start).
    void restoreSettings();
    void saveSettings();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The recent project files, newest first.
    QStringList recentFiles() const;
    // The project file named last by open(const QString&).
    QString projectFile() const;

public slots:
    void timer();
    void openStartChoiceDlg();
    void open(const QString& fileName);
    void resetDockWindows();
    void openImages(const QStringList& files);
    void updateStates();
    void lockUp(bool on);
    bool isLockedUp();
    void progressEnter();
    void progressEnter(bool withCancel);
    void progressMsg(const QString& text);
    void progressPercent(double fraction);
    void progressLeave();
    void setupRecentFiles();
    void openRecentFile(int index);
    void listChanged();
    void updateClipboardActions();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected:
    // Closing stores the layout, the recent files and the patterns.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDocks();
    void buildCentralWidget();
    void buildStatusBar();
    void placeDocks();
    void buildMenus();
    void connectDocument();

    struct Private;
    Private* d;
};
