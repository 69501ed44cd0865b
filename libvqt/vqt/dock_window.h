// VqtDockWindow: the dock window of a main window's side panel. It asks for at least its preferred
// size (250 x 160 unless set) and remembers the size it last had while floating, so that it comes
// back at that size when it is undocked again.
//
// Vqt::keepDockWindowsOnScreen moves floating dock windows of a main window back inside the
// virtual desktop; docked ones never move. GUI thread only.
#pragma once

#include <QDockWidget>
#include <QSize>

class QMainWindow;

class VqtDockWindow : public QDockWidget
{
public:
    VqtDockWindow(const QString& caption, QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtDockWindow() override;

    // Stores the preferred size and shrinks the window to it where it is larger; never enlarges.
    void setPreferredSize(int width, int height);
    QSize preferredSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Private;
    Private* d;
};

namespace Vqt {

void keepDockWindowsOnScreen(QMainWindow* mainWindow);

} // namespace Vqt
