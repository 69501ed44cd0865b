#include "libvqt/vqt/2d_tool.h"

#include <QCursor>
#include <QKeyEvent>

struct Vqt2dTool::Private {
    bool active = false;
    bool visible = false;
};

Vqt2dTool::Vqt2dTool()
    : d(new Private)
{
}

Vqt2dTool::~Vqt2dTool()
{
    delete d;
}

void Vqt2dTool::start()
{
    d->active = true;
    onStart();
}

void Vqt2dTool::stop(bool finish)
{
    d->active = false;
    if (finish)
        onFinish();
    else
        onCancel();
}

bool Vqt2dTool::isActive() const
{
    return d->active;
}

bool Vqt2dTool::isVisible() const
{
    return d->visible;
}

void Vqt2dTool::setVisible(bool visible)
{
    d->visible = visible;
}

void Vqt2dTool::setCursor(int shape)
{
    emit qsignalCursorChanged(QCursor(Qt::CursorShape(shape)));
}

void Vqt2dTool::draw(QPainter*, double, int) { }

void Vqt2dTool::onStart() { }

void Vqt2dTool::onFinish() { }

void Vqt2dTool::onCancel() { }

void Vqt2dTool::onShow() { }

void Vqt2dTool::onHide() { }

void Vqt2dTool::mousePressEvent(QMouseEvent*, const QPointF&) { }

void Vqt2dTool::mouseReleaseEvent(QMouseEvent*, const QPointF&) { }

void Vqt2dTool::mouseDoubleClickEvent(QMouseEvent*, const QPointF&) { }

void Vqt2dTool::mouseMoveEvent(QMouseEvent*, const QPointF&) { }

void Vqt2dTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && d->active) {
        d->active = false;
        onCancel();
        event->accept();
    }
}

void Vqt2dTool::keyReleaseEvent(QKeyEvent*) { }

bool Vqt2dTool::contextMenuEvent(QContextMenuEvent*, const QPointF&)
{
    return false;
}
