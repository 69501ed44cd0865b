#include "libvqt/vqt/menu_builder.h"

#include "libvqt/vqt/action.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstring>

struct VqtMenuBuilder::Record {
    bool isMenu = false;
    const char* name = nullptr;
    QString title;
    int entryCount = 0;
    const char* const* entries = nullptr;
    QAction* action = nullptr;
    QActionGroup* group = nullptr;
    QPointer<QMenu> popup;
};

namespace {

void addActionTo(QMenu* menu, QAction* action)
{
    if (auto* named = qobject_cast<VqtAction*>(action))
        named->addTo(menu);
    else
        menu->addAction(action);
}

} // namespace

VqtMenuBuilder::VqtMenuBuilder() = default;

VqtMenuBuilder::~VqtMenuBuilder()
{
    for (Record* record : records_)
        delete record;
}

void VqtMenuBuilder::addMenu(const QString& title, const char* name, int count, const char* const* entries)
{
    auto* record = new Record;
    record->isMenu = true;
    record->name = name;
    record->title = title;
    record->entryCount = entries ? count : 0;
    record->entries = entries;
    records_.push_back(record);
}

void VqtMenuBuilder::addNamedAction(const char* name, QAction* action)
{
    auto* record = new Record;
    record->name = name;
    record->action = action;
    records_.push_back(record);
}

void VqtMenuBuilder::addNamedAction(const char* name, QActionGroup* group)
{
    auto* record = new Record;
    record->name = name;
    record->group = group;
    records_.push_back(record);
}

void VqtMenuBuilder::addAction(VqtAction* action)
{
    if (action)
        addNamedAction(action->actionName(), action);
}

QAction* VqtMenuBuilder::action(const char* name)
{
    for (Record* record : records_) {
        if (!record->isMenu && record->name && name && std::strcmp(record->name, name) == 0)
            return record->action;
    }
    return nullptr;
}

void VqtMenuBuilder::fill(QWidget* container, QWidget* parent, const char* name)
{
    if (Record* record = find(name))
        fillFrom(container, parent, *record);
}

QMenu* VqtMenuBuilder::popupMenu(const char* name)
{
    for (Record* record : records_) {
        if (record->isMenu && record->name && name && std::strcmp(record->name, name) == 0)
            return record->popup;
    }
    return nullptr;
}

VqtMenuBuilder::Record* VqtMenuBuilder::find(const char* name)
{
    if (!name)
        return nullptr;
    for (Record* record : records_) {
        if (record->name && std::strcmp(record->name, name) == 0)
            return record;
    }
    return nullptr;
}

void VqtMenuBuilder::fillFrom(QWidget* container, QWidget* parent, Record& record)
{
    auto* menu = qobject_cast<QMenu*>(container);
    for (int i = 0; i < record.entryCount; ++i) {
        const char* entry = record.entries[i];
        if (!entry)
            continue;
        if (menu && std::strcmp(entry, Vqt::separatorName()) == 0) {
            menu->addSeparator();
            continue;
        }
        Record* target = find(entry);
        if (!target)
            continue;
        if (menu && !target->isMenu) {
            if (target->action)
                addActionTo(menu, target->action);
            if (target->group) {
                for (QAction* action : target->group->actions())
                    addActionTo(menu, action);
            }
            continue;
        }
        if (!target->popup) {
            target->popup = new QMenu(parent);
            target->popup->setTitle(target->title);
            fillFrom(target->popup, parent, *target);
        }
        if (auto* bar = qobject_cast<QMenuBar*>(container))
            bar->addMenu(target->popup);
        else if (menu)
            menu->addMenu(target->popup);
    }
}

namespace Vqt {

const char* separatorName()
{
    return "action-separator";
}

} // namespace Vqt
