/*
 * Builds four exclusive toggle groups that both show and set the paint state of a VPaint. Each
 * group makes an observer from the VPaintActionListObserver family. The observer creates the
 * group's actions from an entry table in value order and registers itself on the paint. A pick
 * goes through the group's triggered() to qslotSelected, which maps the action back to its index
 * and writes that value to the paint. The paint then calls the observer's matching slot, which
 * checks the action at that index, so a pick and a change from elsewhere end the same way. The
 * mask index group can also appear in a tool bar as a combo box that stays in step with its
 * actions.
 */
#include "apps/vyk3d/vyk3d/frame/paint_action_groups.h"

#include "apps/vyk3d/vyk3d/document/paint.h"
#include "libvqt/vqt/action.h"
#include "libvqt/vqtcore/pixmap_registry.h"

#include <QComboBox>
#include <QList>
#include <QToolBar>

namespace {

// One action of a group: the name handed to VqtAction and an optional icon key; its position in
// the table is the value it stands for.
struct ActionEntry {
    const char* name;
    const char* icon; // in "libvyk3d"; null for none
};

// The order of each table is its value order: an action's index is the value its pick sets and the
// value that checks it, e.g. mode 1 checks PaintErase.
const ActionEntry modeActions[] = { { "PaintMode", "action_paint_paint" }, { "PaintErase", "action_paint_erase" } };
const ActionEntry colorActions[] = { { "RedMask", "action_paint_red" }, { "GreenMask", "action_paint_green" },
    { "BlueMask", "action_paint_blue" } };
const ActionEntry inverseActions[] = { { "MaskPositive", "action_mask_positive" },
    { "MaskNegative", "action_mask_negative" } };
// These have no icons, so VPaintMaskIndexObserver gives each one its text as a tool tip instead.
const ActionEntry maskIndexActions[] = { { "PaintMaskObject", nullptr }, { "PaintMaskTexOn", nullptr },
    { "PaintMaskTexOff", nullptr }, { "PaintMaskDetail", nullptr } };

} // namespace

// The observer part shared by the four groups: the group's actions in value order and the paint
// state. Each subclass follows one value and ignores the other three.
class VPaintActionListObserver : public VPaintObserver
{
public:
    // The array reference keeps N from the table, so each subclass passes its table directly; the
    // actions are appended in table order, so list index equals value.
    template <size_t N>
    VPaintActionListObserver(VPaint* paint, QActionGroup* group, const ActionEntry (&entries)[N])
        : paint_(paint)
    {
        for (const ActionEntry& entry : entries) {
            // Parented to the group, which owns it; setUpGroup makes the group exclusive
            // afterwards, so one checked action switches the others off.
            auto* action = new VqtAction(entry.name, group);
            action->setToggleAction(true);
            if (entry.icon)
                action->setPixmap(Vqt::pixmap("libvyk3d", entry.icon));
            actions_.append(action);
        }
    }

    // Empty defaults: each subclass overrides only the slot for its own value and ignores the
    // other three changes.
    void slotModeChanged(VPaint*) override {}
    void slotMaskIndexChanged(VPaint*) override {}
    void slotDisplayColorChanged(VPaint*) override {}
    void slotDisplayInverseChanged(VPaint*) override {}

    VPaint* paint() const { return paint_; }
    const QList<QAction*>& actions() const { return actions_; }
    int indexOf(QAction* action) const { return actions_.indexOf(action); }

protected:
    // The exclusive group switches the others off.
    void check(int index)
    {
        // An out-of-range value, e.g. a mode of 2 with two actions, or -1, leaves the current
        // check as it is.
        if (index >= 0 && index < actions_.size())
            actions_[index]->setChecked(true);
    }

private:
    QList<QAction*> actions_;
    VPaint* paint_;
};

class VPaintModeObserver : public VPaintActionListObserver
{
public:
    VPaintModeObserver(VPaint* paint, QActionGroup* group)
        : VPaintActionListObserver(paint, group, modeActions)
    {
    }
    void slotModeChanged(VPaint* paint) override { check(paint->mode()); }
};

class VPaintDisplayColorObserver : public VPaintActionListObserver
{
public:
    VPaintDisplayColorObserver(VPaint* paint, QActionGroup* group)
        : VPaintActionListObserver(paint, group, colorActions)
    {
    }
    void slotDisplayColorChanged(VPaint* paint) override { check(paint->displayColor()); }
};

class VPaintDisplayInverseObserver : public VPaintActionListObserver
{
public:
    VPaintDisplayInverseObserver(VPaint* paint, QActionGroup* group)
        : VPaintActionListObserver(paint, group, inverseActions)
    {
    }
    // The bool maps to an index: false checks MaskPositive (0), true checks MaskNegative (1).
    void slotDisplayInverseChanged(VPaint* paint) override { check(paint->displayInverse() ? 1 : 0); }
};

class VPaintMaskIndexObserver : public VPaintActionListObserver
{
public:
    VPaintMaskIndexObserver(VPaint* paint, QActionGroup* group)
        : VPaintActionListObserver(paint, group, maskIndexActions)
    {
        // Runs after the base constructor has made the actions, so all four get their tool tips.
        for (QAction* action : actions())
            static_cast<VqtAction*>(action)->setToolTip(action->text());
    }
    void slotMaskIndexChanged(VPaint* paint) override { check(paint->maskIndex()); }
};

namespace {

// The group's own triggered() stands for a pick; the observer is registered last, so that it
// starts in step with the paint state.
template <class Group, class Observer> Observer* setUpGroup(Group* group, VPaint* paint)
{
    auto* observer = new Observer(paint, group);
    paint->addObserver(observer);
    group->setExclusive(true);
    // The slot belongs to the group itself, so the connection ends when the group is deleted; each
    // Group type must declare qslotSelected.
    QObject::connect(group, &QActionGroup::triggered, group, &Group::qslotSelected);
    return observer;
}

} // namespace

VPaintModeAction::VPaintModeAction(VPaint* paint, QObject* parent)
    : QActionGroup(parent)
{
    observer_ = setUpGroup<VPaintModeAction, VPaintModeObserver>(this, paint);
}

// The group owns its observer and deletes it here; the actions go with the group as its children.
VPaintModeAction::~VPaintModeAction()
{
    delete observer_;
}

void VPaintModeAction::qslotSelected(QAction* selected_action)
{
    // indexOf gives -1 for an action this group did not make, and then nothing is set.
    const int index = observer_->indexOf(selected_action);
    if (index >= 0)
        observer_->paint()->setMode(index);
}

VPaintDisplayColorAction::VPaintDisplayColorAction(VPaint* paint, QObject* parent)
    : QActionGroup(parent)
{
    observer_ = setUpGroup<VPaintDisplayColorAction, VPaintDisplayColorObserver>(this, paint);
}

VPaintDisplayColorAction::~VPaintDisplayColorAction()
{
    delete observer_;
}

void VPaintDisplayColorAction::qslotSelected(QAction* selected_action)
{
    const int index = observer_->indexOf(selected_action);
    if (index >= 0)
        observer_->paint()->setDisplayColor(index);
}

VPaintDisplayInverseAction::VPaintDisplayInverseAction(VPaint* paint, QObject* parent)
    : QActionGroup(parent)
{
    observer_ = setUpGroup<VPaintDisplayInverseAction, VPaintDisplayInverseObserver>(this, paint);
}

VPaintDisplayInverseAction::~VPaintDisplayInverseAction()
{
    delete observer_;
}

void VPaintDisplayInverseAction::qslotSelected(QAction* selected_action)
{
    const int index = observer_->indexOf(selected_action);
    // Index 1 (MaskNegative) turns inverse on; index 0 turns it off.
    if (index >= 0)
        observer_->paint()->setDisplayInverse(index == 1);
}

VPaintMaskIndexAction::VPaintMaskIndexAction(VPaint* paint, QObject* parent)
    : QActionGroup(parent)
{
    observer_ = setUpGroup<VPaintMaskIndexAction, VPaintMaskIndexObserver>(this, paint);
}

VPaintMaskIndexAction::~VPaintMaskIndexAction()
{
    delete observer_;
}

void VPaintMaskIndexAction::qslotSelected(QAction* selected_action)
{
    const int index = observer_->indexOf(selected_action);
    if (index >= 0)
        observer_->paint()->setMaskIndex(index);
}

void VPaintMaskIndexAction::addTo(QWidget* target)
{
    auto* toolBar = qobject_cast<QToolBar*>(target);
    if (!toolBar) {
        // Any widget other than a tool bar gets the four actions one by one through addActionTo.
        for (QAction* action : observer_->actions())
            addActionTo(action, target);
        return;
    }
    // The combo box is a child of the tool bar, which owns it. Its items are the actions' icon
    // texts in value order, with their what's-this texts.
    auto* list = new QComboBox(toolBar);
    list->setObjectName(QStringLiteral("maskIndexList"));
    list->setFocusPolicy(Qt::NoFocus);
    const QList<QAction*>& actions = observer_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        list->addItem(action->iconText());
        list->setItemData(i, action->whatsThis(), Qt::WhatsThisRole);
        // Starts on the checked action; if none is checked, the box stays on the first item, which
        // became current when it was added.
        if (action->isChecked())
            list->setCurrentIndex(i);
        // Only a pick by the user (activated) triggers; following the group does not.
        QObject::connect(action, &QAction::toggled, list, [list, i](bool on) {
            // Only the action being switched on moves the box. The exclusive group also toggles
            // the old action off, and that change is ignored.
            if (on)
                list->setCurrentIndex(i);
        });
    }
    // The action list is captured by value. trigger() runs the group's triggered() and
    // qslotSelected, the paint's callback checks the action, and its toggled() then moves the box.
    QObject::connect(list, &QComboBox::activated, this, [actions](int index) {
        if (index >= 0 && index < actions.size())
            actions[index]->trigger();
    });
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
        // The tool tip follows the shown text whether the user or the group moved the box.
        list->setToolTip(list->itemText(index));
    });
    list->setToolTip(list->currentText());
    toolBar->addWidget(list);
}

// Actions made by name add themselves through VqtAction::addTo, and any other action is added as a
// plain widget action; a null action or target does nothing.
void addActionTo(QAction* action, QWidget* target)
{
    if (!action || !target)
        return;
    if (auto* named = qobject_cast<VqtAction*>(action))
        named->addTo(target);
    else
        target->addAction(action);
}

void addActionGroupTo(QActionGroup* group, QWidget* target)
{
    if (!group || !target)
        return;
    // The mask index group is handled separately so that a tool bar gets its combo box instead of
    // four buttons.
    if (auto* maskIndex = qobject_cast<VPaintMaskIndexAction*>(group)) {
        maskIndex->addTo(target);
        return;
    }
    for (QAction* action : group->actions())
        addActionTo(action, target);
}
