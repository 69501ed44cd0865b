#include "libvqt/vqt/whats_this.h"

#include "libvqt/vqt/help.h"

#include <QEvent>
#include <QHelpEvent>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>
#include <QWidget>

namespace Vqt {

WhatsThis::WhatsThis(QWidget* widget, const QString& text)
    : QObject(widget)
    , widget_(widget)
    , text_(new QString(text))
{
    if (!widget)
        return;
    // One what's-this object per widget: the newest replaces the others.
    for (WhatsThis* old : widget->findChildren<WhatsThis*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old != this)
            delete old;
    }
    widget->setWhatsThis(text);
    widget->installEventFilter(this);
}

WhatsThis::~WhatsThis()
{
    delete text_;
}

QString WhatsThis::text(const QPoint&)
{
    return *text_;
}

bool WhatsThis::clicked(const QString& href)
{
    VqtHelp::instance()->showTopic(href, 1);
    return true;
}

QWidget* WhatsThis::widget() const
{
    return widget_;
}

void WhatsThis::add(QWidget* widget, const QString& text)
{
    if (widget)
        new WhatsThis(widget, text);
}

void WhatsThis::replaceAll(QWidget* widget)
{
    if (!widget)
        return;
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        const QString text = child->whatsThis();
        // An empty text counts, a null one (never set) does not.
        if (!text.isNull())
            new WhatsThis(child, text);
    }
}

WhatsThis* WhatsThis::find(QWidget* widget)
{
    return widget ? widget->findChild<WhatsThis*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool WhatsThis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::WhatsThis: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString shown = text(help->pos());
        if (shown.isEmpty())
            return false;
        QWhatsThis::showText(help->globalPos(), shown, widget_);
        return true;
    }
    case QEvent::WhatsThisClicked:
        return clicked(static_cast<QWhatsThisClickedEvent*>(event)->href());
    default:
        return false;
    }
}

} // namespace Vqt
