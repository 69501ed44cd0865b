#include "libvqt/vqt/action.h"

#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/image_bridge.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QMenu>
#include <QToolBar>

namespace {

// The what's-this object of a menu: the text of the entry under the point, so that one menu can
// carry the texts of all its actions.
class MenuWhatsThis : public Vqt::WhatsThis
{
public:
    MenuWhatsThis(QMenu* menu, const QString& text)
        : Vqt::WhatsThis(menu, text)
        , menu_(menu)
    {
    }

    QString text(const QPoint& pos) override
    {
        if (QAction* action = menu_->actionAt(pos)) {
            if (!action->whatsThis().isEmpty())
                return action->whatsThis();
        }
        return Vqt::WhatsThis::text(pos);
    }

private:
    QMenu* menu_;
};

QString keyText(const QByteArray& name, const char* suffix)
{
    const QByteArray key = "ACN_" + name + suffix;
    return Vqt::translate(key.constData());
}

} // namespace

VqtAction::VqtAction(const char* name, QObject* parent, const char* objectName)
    : QAction(parent)
{
    initName(name, objectName);
    QAction::setToolTip(keyText(name_, ":TTT"));
    QAction::setText(keyText(name_, ":MIT"));
    QAction::setWhatsThis(keyText(name_, ":WTT"));
    QAction::setShortcut(QKeySequence(keyText(name_, ":HKEY"), QKeySequence::PortableText));
    followChanges();
}

VqtAction::VqtAction(const char* name, const QString& text, const QIcon& icon, const QString& menuText,
    const QKeySequence& accel, QObject* parent, const char* objectName, bool toggle)
    : QAction(parent)
{
    initName(name, objectName);
    QAction::setToolTip(text);
    QAction::setText(menuText);
    QAction::setShortcut(accel);
    QAction::setCheckable(toggle);
    setIconSet(icon);
    followChanges();
}

VqtAction::VqtAction(const char* name, const QString& text, const QString& menuText,
    const QKeySequence& accel, QObject* parent, const char* objectName, bool toggle)
    : QAction(parent)
{
    initName(name, objectName);
    QAction::setToolTip(text);
    QAction::setText(menuText);
    QAction::setShortcut(accel);
    QAction::setCheckable(toggle);
    followChanges();
}

VqtAction::~VqtAction() = default;

void VqtAction::initName(const char* name, const char* objectName)
{
    name_ = QByteArray(name ? name : "");
    if (objectName)
        setObjectName(QString::fromLatin1(objectName));
}

void VqtAction::followChanges()
{
    // A what's-this text changed through QAction directly still reaches the attached widgets.
    connect(this, &QAction::changed, this, [this] {
        if (whatsThis() != attachedText_)
            refresh();
    });
}

const char* VqtAction::actionName() const
{
    return name_.constData();
}

void VqtAction::setIconSet(const QIcon& icon)
{
    QIcon completed = icon;
    Vqt::completeIconSet(completed);
    QAction::setIcon(completed);
}

void VqtAction::setPixmap(const QPixmap& pixmap)
{
    setIconSet(QIcon(pixmap));
}

void VqtAction::setImage(const VykImage* image)
{
    setPixmap(VqtImageBridge(image).toPixmap());
}

void VqtAction::setMenuText(const QString& text)
{
    QAction::setText(text);
    refresh();
}

void VqtAction::setToolTip(const QString& text)
{
    QAction::setToolTip(text);
    refresh();
}

void VqtAction::setStatusTip(const QString& text)
{
    QAction::setStatusTip(text);
    refresh();
}

void VqtAction::setWhatsThis(const QString& text)
{
    if (text == whatsThis())
        return;
    QAction::setWhatsThis(text);
    if (whatsThis() != attachedText_)
        refresh();
}

void VqtAction::setAccel(const QKeySequence& accel)
{
    QAction::setShortcut(accel);
    refresh();
}

void VqtAction::setToggleAction(bool toggle)
{
    QAction::setCheckable(toggle);
}

bool VqtAction::addTo(QWidget* container)
{
    if (!container)
        return false;
    container->addAction(this);
    if (!whatsThis().isEmpty()) {
        if (auto* menu = qobject_cast<QMenu*>(container))
            attach(menu);
        else if (auto* toolBar = qobject_cast<QToolBar*>(container))
            attach(toolBar->widgetForAction(this));
    }
    refresh();
    return true;
}

bool VqtAction::removeFrom(QWidget* container)
{
    if (!container)
        return false;
    container->removeAction(this);
    refresh();
    return true;
}

void VqtAction::attach(QWidget* widget)
{
    if (!widget)
        return;
    for (const QPointer<QWidget>& known : attached_) {
        if (known == widget)
            return;
    }
    attached_.append(widget);
}

void VqtAction::refresh()
{
    attachedText_ = whatsThis();
    if (attachedText_.isEmpty())
        return;
    attached_.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& widget : attached_) {
        if (auto* menu = qobject_cast<QMenu*>(widget.data()))
            new MenuWhatsThis(menu, attachedText_);
        else
            new Vqt::WhatsThis(widget, attachedText_);
    }
}

void VqtAction::connectActivated(QObject* receiver, const char* member)
{
    connect(this, SIGNAL(triggered()), receiver, member);
}

void VqtAction::setEnabledBy(QObject* sender, const char* signal, bool initial)
{
    connect(sender, signal, this, SLOT(setEnabled(bool)));
    setEnabled(initial);
}

QList<QWidget*> VqtAction::attachedWidgets() const
{
    QList<QWidget*> widgets;
    for (const QPointer<QWidget>& widget : attached_) {
        if (widget)
            widgets.append(widget);
    }
    return widgets;
}
