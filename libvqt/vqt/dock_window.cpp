#include "libvqt/vqt/dock_window.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

struct VqtDockWindow::Private {
    QSize preferred { 250, 160 };
    QSize floating { -1, -1 }; // the size last reached while undocked
};

VqtDockWindow::VqtDockWindow(const QString& caption, QWidget* parent, const char* name)
    : QDockWidget(parent)
    , d(new Private)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    resize(std::min(width(), d->preferred.width()), std::min(height(), d->preferred.height()));
    setWindowTitle(caption);
}

VqtDockWindow::~VqtDockWindow()
{
    delete d;
}

void VqtDockWindow::setPreferredSize(int width, int height)
{
    d->preferred = QSize(width, height);
    resize(std::min(this->width(), width), std::min(this->height(), height));
}

QSize VqtDockWindow::preferredSize() const
{
    return minimumSizeHint();
}

QSize VqtDockWindow::minimumSizeHint() const
{
    return d->preferred;
}

QSize VqtDockWindow::sizeHint() const
{
    QSize s = minimumSizeHint();
    if (QWidget* content = widget())
        s = s.expandedTo(content->sizeHint());
    const QSize base = isFloating() ? d->floating : size();
    return base.expandedTo(s);
}

void VqtDockWindow::resizeEvent(QResizeEvent* event)
{
    if (isFloating())
        d->floating = event->size();
    QDockWidget::resizeEvent(event);
}

namespace Vqt {

void keepDockWindowsOnScreen(QMainWindow* mainWindow)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!mainWindow || !screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    for (QDockWidget* dock : mainWindow->findChildren<QDockWidget*>()) {
        if (!dock->isFloating())
            continue;
        const QPoint at = dock->frameGeometry().topLeft();
        const int x = std::max(desktop.left(), std::min(at.x(), desktop.right() - dock->width()));
        const int y = std::max(desktop.top(), std::min(at.y(), desktop.bottom() - dock->height()));
        if (x != at.x() || y != at.y())
            dock->move(x, y);
    }
}

} // namespace Vqt
