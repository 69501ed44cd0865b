#include "libvqt/vqt/popup_adapter.h"

#include "libvqt/vqt/popup_2d_wgt.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>

#include <algorithm>

namespace Vqt {

struct PopupAdapter::Private {
    VqtPopup2dWgt* popup;
    PopupAdapterClient* client;
    QPoint lastCursor;
    QPoint park;
    int jumpRadius = 0;
};

PopupAdapter::PopupAdapter(VqtPopup2dWgt* popup, PopupAdapterClient* client)
    : d(new Private { popup, client, QPoint(0, 0), QPoint(0, 0), 0 })
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect();
    d->park = QPoint(desktop.x() + desktop.width() / 2, desktop.y() + desktop.height() / 2);
    d->jumpRadius = std::min(desktop.width(), desktop.height()) / 2;
}

PopupAdapter::~PopupAdapter()
{
    delete d;
}

QPoint PopupAdapter::parkPoint() const
{
    return d->park;
}

int PopupAdapter::jumpRadius() const
{
    return d->jumpRadius;
}

void PopupAdapter::open(const QPointF& pos)
{
    d->client->opened(pos);
    d->popup->setCenter(pos);
    d->popup->setMouseTracking(true);
    const QPoint cursor = QCursor::pos();
    d->popup->popupAt(cursor.x(), cursor.y());
    QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    d->popup->grabMouse();
    QCursor::setPos(d->park);
    d->lastCursor = QCursor::pos();
    d->popup->installEventFilter(this);
}

void PopupAdapter::close()
{
    d->popup->removeEventFilter(this);
    d->popup->setMouseTracking(false);
    d->popup->releaseMouse();
    QApplication::restoreOverrideCursor();
    d->popup->hide();
}

bool PopupAdapter::eventFilter(QObject* object, QEvent* event)
{
    if (object != d->popup)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        close();
        d->client->picked(d->popup->center());
        return true;
    }
    if (event->type() != QEvent::MouseMove)
        return false;
    const QPoint c = QCursor::pos();
    if (c == d->lastCursor)
        return false;
    event->accept();
    const double zoom = d->popup->zoom();
    const QPointF step = QPointF(c - d->lastCursor) / zoom;
    const QPointF centre = d->popup->center() + step;
    d->popup->setCenter(centre);
    d->client->moved(centre);
    if ((d->park - c).manhattanLength() >= d->jumpRadius) {
        d->lastCursor = d->park;
        QCursor::setPos(d->park);
    }
    d->lastCursor = QCursor::pos();
    return true;
}

} // namespace Vqt
