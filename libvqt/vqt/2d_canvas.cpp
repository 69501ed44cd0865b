#include "libvqt/vqt/2d_canvas.h"

Vqt2dCanvas::Vqt2dCanvas(QObject* parent, const char* name)
    : QObject(parent)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}

Vqt2dCanvas::~Vqt2dCanvas() = default;

void Vqt2dCanvas::setSize(const QSize& size)
{
    width_ = size.width();
    height_ = size.height();
    emit qsignalSizeChanged(size);
}

QSize Vqt2dCanvas::size()
{
    return QSize(width_, height_);
}

void Vqt2dCanvas::beginDraw() { }

void Vqt2dCanvas::drawImage(VykImage*, int, int, int, int, float, float, float, float) { }

void Vqt2dCanvas::drawOverlay(QPainter*, double) { }

void Vqt2dCanvas::endDraw() { }

bool Vqt2dCanvas::contextMenu(QContextMenuEvent*)
{
    return false;
}
