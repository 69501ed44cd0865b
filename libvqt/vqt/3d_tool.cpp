#include "libvqt/vqt/3d_tool.h"

#include "libvqt/vqt/3d_wgt.h"

#include <QCursor>
#include <QKeyEvent>

struct Vqt3dTool::Private {
    Vqt3dWgt* widget;
    bool active = false;
    bool overlayShown = false;
};

Vqt3dTool::Vqt3dTool(Vqt3dWgt* widget)
    : d(new Private { widget })
{
}

Vqt3dTool::~Vqt3dTool()
{
    delete d;
}

Vqt3dWgt* Vqt3dTool::widget() const
{
    return d->widget;
}

bool Vqt3dTool::isActive() const
{
    return d->active;
}

void Vqt3dTool::start(bool withOverlay)
{
    d->active = true;
    onStart();
    if (withOverlay) {
        d->overlayShown = true;
        d->widget->showToolOverlay(true);
    }
    emit d->widget->toolStarted(this);
}

void Vqt3dTool::stop(bool result)
{
    d->active = false;
    if (d->overlayShown) {
        d->overlayShown = false;
        d->widget->showToolOverlay(false);
    }
    emit d->widget->toolStopped(this, result);
    onStop(result);
}

void Vqt3dTool::setCursor(int shape)
{
    d->widget->setCursor(QCursor(Qt::CursorShape(shape)));
}

void Vqt3dTool::setCursor(const QCursor& cursor)
{
    d->widget->setCursor(cursor);
}

void Vqt3dTool::showOverlay(bool show)
{
    d->widget->showToolOverlay(show);
}

void Vqt3dTool::updateOverlay()
{
    d->widget->updateToolOverlay();
}

void Vqt3dTool::drawOverlay(int) { }

void Vqt3dTool::onStart() { }

void Vqt3dTool::onStop(bool) { }

void Vqt3dTool::enter()
{
    setCursor(Qt::ArrowCursor);
}

void Vqt3dTool::leave() { }

void Vqt3dTool::mouseDoubleClickEvent(QMouseEvent*) { }

void Vqt3dTool::mousePressEvent(QMouseEvent*) { }

void Vqt3dTool::mouseReleaseEvent(QMouseEvent*) { }

void Vqt3dTool::mouseMoveEvent(QMouseEvent*) { }

void Vqt3dTool::wheelEvent(QWheelEvent*) { }

void Vqt3dTool::keyPressEvent(QKeyEvent* event)
{
    if (d->active && event->key() == Qt::Key_Escape) {
        stop(false);
        event->accept();
    }
}

void Vqt3dTool::keyReleaseEvent(QKeyEvent*) { }

bool Vqt3dTool::contextMenuEvent(QContextMenuEvent*)
{
    return false;
}
