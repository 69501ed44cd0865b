/*
 * Builds the "Edit Image Group" form and gives it behaviour. setGroup looks the named group up in
 * the scene, ties the image list, colour button, active checkbox and name field to it, and saves
 * the colour and active group in force. Colour edits and activation reach the group and document
 * at once. reject calls revert, which puts the colour back and either withdraws the activating
 * command or switches back to the saved group. VImageGroupIterator narrows a child iterator to
 * image groups, and fillGroupComboBox uses it to list group names.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_imggroup.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "component/iterator.h"
#include "component/name.h"
#include "component/tree.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/color_button.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqt/list_box_adapter.h"
#include "libvqt/vqt/name_adapter.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/undo_stack.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lists only the images of the group.
class VGroupImageListAdapter : public VqtListBoxAdapter
{
public:
    using VqtListBoxAdapter::VqtListBoxAdapter;

    // Objects that do not answer to IID_IImage get no item; every other object is built by the
    // base adapter.
    QListWidgetItem* createItem(Vcom::IUnknown* object) override
    {
        if (!Vcom::query<Vyk3dApp::IImage>(object, Vyk3dApp::IID_IImage))
            return nullptr;
        return VqtListBoxAdapter::createItem(object);
    }
};

// The scene's children; empty without a scene.
Vcom::Ref<Vcom::IIterator> sceneChildren(Vyk3dApp::IScene* scene)
{
    // A scene without ITree yields a null Ref, and VImageGroupIterator then returns null from both
    // first and next.
    auto tree = Vcom::query<Vcom::ITree>(scene, Vcom::IID_ITree);
    if (!tree)
        return nullptr;
    // createChildIterator hands out a reference.
    return Vcom::Ref<Vcom::IIterator>::adopt(tree->createChildIterator());
}

} // namespace

// Lays out, top to bottom, a name row, a colour row, the active checkbox, the image list and a
// Help plus OK/Cancel row.
VImgGroupDlgBase::VImgGroupDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VImgGroupDlgBase"));
    setModal(modal);
    setSizeGripEnabled(false);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VImgGroupDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    auto* nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("layout17"));
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    textLabel1->setMinimumWidth(100);
    lineEditGroupName = new QLineEdit(this);
    lineEditGroupName->setObjectName(QStringLiteral("lineEditGroupName"));
    nameRow->addWidget(textLabel1);
    nameRow->addWidget(lineEditGroupName);
    top->addLayout(nameRow);
    auto* colorRow = new QHBoxLayout;
    colorRow->setObjectName(QStringLiteral("layout18"));
    textLabelGroupColor = new QLabel(this);
    textLabelGroupColor->setObjectName(QStringLiteral("textLabelGroupColor"));
    textLabelGroupColor->setMinimumWidth(100);
    cbutton = new VqtColorButton(this, "cbutton");
    colorRow->addWidget(textLabelGroupColor);
    colorRow->addWidget(cbutton);
    colorRow->addStretch();
    top->addLayout(colorRow);
    checkBoxActive = new QCheckBox(this);
    checkBoxActive->setObjectName(QStringLiteral("checkBoxActive"));
    top->addWidget(checkBoxActive);
    textLabel2 = new QLabel(this);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    top->addWidget(textLabel2);
    listBoxImages = new QListWidget(this);
    listBoxImages->setObjectName(QStringLiteral("listBoxImages"));
    top->addWidget(listBoxImages);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("Layout54"));
    pushButtonHelp = new QPushButton(this);
    pushButtonHelp->setObjectName(QStringLiteral("pushButtonHelp"));
    pushButtonHelp->setAutoDefault(true);
    row->addWidget(pushButtonHelp);
    row->addStretch();
    buttonPair = new VqtButtonPair(this, "buttonPair");
    row->addWidget(buttonPair);
    top->addLayout(row);
    // Fills the texts before the resize, so minimumSizeHint already accounts for the translated
    // labels.
    languageChange();
    // The dialog opens at 332 x 224, grown to the minimum size hint if the texts need more.
    resize(QSize(332, 224).expandedTo(minimumSizeHint()));
    setTabOrder(checkBoxActive, listBoxImages);
    setTabOrder(listBoxImages, pushButtonHelp);
    connect(pushButtonHelp, &QPushButton::clicked, this, &VImgGroupDlgBase::buttonHelpClicked);
    // Both buttons go through QDialog's virtual reject and accept, so VImgGroupDlg's overrides run
    // and Cancel reaches revert.
    connect(buttonPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    connect(buttonPair, &VqtButtonPair::accepted, this, &QDialog::accept);
}

VImgGroupDlgBase::~VImgGroupDlgBase() = default;

void VImgGroupDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_ImgGroup:Title", "Edit Image Group"));
    textLabel1->setText(Vqt::translate("DLG_ImgGroup:Name", "Group name"));
    textLabelGroupColor->setText(Vqt::translate("DLG_ImgGroup:Color", "Group color"));
    checkBoxActive->setText(Vqt::translate("DLG_ImgGroup:ActiveGroupName", "Active Group"));
    textLabel2->setText(Vqt::translate("DLG_ImgGroup:GroupImages", "Group images"));
    pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    buttonPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    buttonPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VImgGroupDlgBase::buttonHelpClicked()
{
    qDebug("VImgGroupDlgBase::buttonHelpClicked(): Not implemented yet");
}

// savedColor and savedActive are taken in setGroup and used by revert; an empty savedActive means
// there is no active group to put back.
struct VImgGroupDlg::Private {
    VDocument* document = nullptr;
    Vcom::Ref<Vyk3dApp::IScene> scene;
    Vcom::Ref<Vyk3dApp::IImageGroup> group;
    QString name;
    VGroupImageListAdapter* images = nullptr;
    VqtNameAdapter* nameAdapter = nullptr;
    QColor savedColor;
    QString savedActive;
    // The command that made the shown group active, while it is the last one on the stack.
    const QtCommand* activated = nullptr;
};

VImgGroupDlg::VImgGroupDlg(VDocument* document, const QString& groupName, QWidget* parent, const char* name)
    : VImgGroupDlgBase(parent, name, false)
    , d(new Private)
{
    d->document = document;
    // Without a document there is no scene, so setGroup finds no group and disables every control.
    if (document)
        d->scene = Vcom::Ref<Vyk3dApp::IScene>::share(static_cast<Vyk3dApp::IScene*>(document->scene()));
    if (isWindow() && parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    // The adapter is owned through d and deleted in the destructor, before d itself.
    d->images = new VGroupImageListAdapter(listBoxImages);
    connect(cbutton, &VqtColorButton::changed, this, &VImgGroupDlg::colorChanged);
    connect(checkBoxActive, &QCheckBox::toggled, this, &VImgGroupDlg::setActive);
    buttonPair->setButtonsEnabled(true, true);
    // revert at the top of setGroup does nothing here, because no group has been set yet.
    setGroup(groupName);
}

VImgGroupDlg::~VImgGroupDlg()
{
    delete d->nameAdapter;
    delete d->images;
    delete d;
}

void VImgGroupDlg::setGroup(const QString& groupName)
{
    // Runs while d->group still points at the previous group, so that group's colour and the
    // active group are put back first.
    revert();
    d->name = groupName;
    d->group.reset();
    bool active = false;
    if (d->scene) {
        // findGroup hands out a reference; activeGroup lends its pointer.
        d->group = d->scene->findGroup(groupName);
        // Compares object pointers: the box is checked only when the scene's active group is this
        // very group.
        active = d->group && d->scene->activeGroup() == d->group.get();
        // Blocks toggled, so setting the box does not call setActive here; setActive is called
        // once at the end instead.
        const QSignalBlocker blocker(checkBoxActive);
        checkBoxActive->setChecked(active);
        checkBoxActive->setEnabled(true);
    }
    d->images->setCollection(d->group.get());
    lineEditGroupName->setEnabled(false);
    if (d->group) {
        d->savedColor = d->group->color();
        // Taken before setActive can change the active group, so it holds the group that was
        // active when this one was shown.
        d->savedActive = d->scene->activeGroupName();
        cbutton->setEnabled(true);
        cbutton->setColor(d->savedColor);
        // The previous group's name adapter is dropped, so no adapter ever writes to an old group.
        delete d->nameAdapter;
        d->nameAdapter = nullptr;
        if (auto named = d->group.query<Vcom::IName>(Vcom::IID_IName))
            d->nameAdapter = new VqtNameAdapter(lineEditGroupName, named.get());
        listBoxImages->setEnabled(true);
    } else {
        cbutton->setEnabled(false);
        checkBoxActive->setEnabled(false);
        listBoxImages->setEnabled(false);
        lineEditGroupName->setEnabled(false);
        delete d->nameAdapter;
        d->nameAdapter = nullptr;
    }
    // If the group is already active, setActive(true) only disables the box, since the names
    // match; if not, setActive(false) returns at once.
    setActive(active);
}

int VImgGroupDlg::exec()
{
    return QDialog::exec();
}

void VImgGroupDlg::accept()
{
    // Nothing further is written on OK: colour and active group were already set when they were
    // changed.
    QDialog::accept();
}

void VImgGroupDlg::reject()
{
    // Restores the state saved in setGroup before the dialog closes.
    revert();
    QDialog::reject();
}

void VImgGroupDlg::colorChanged(const QColor& color)
{
    // Written straight to the group with no undo step; revert later restores savedColor from this
    // record.
    if (d->group)
        d->group->setColor(color);
}

void VImgGroupDlg::setActive(bool on)
{
    // Unchecking is ignored, since the box is disabled as soon as it is checked.
    if (!on)
        return;
    // Another group becomes active only by its own choice; this one cannot give the role away here.
    checkBoxActive->setEnabled(false);
    // Skips the command when the group is already active, for example when the dialog opens on the
    // active group.
    if (d->group && d->document && d->scene->activeGroupName() != d->name) {
        d->document->setActiveGroup(d->name);
        // Read right after setActiveGroup, so it is the command that call left on top of the
        // stack.
        d->activated = d->document->undoStack()->currentCommand();
    }
}

void VImgGroupDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_ImgGroup:HELP"), 1);
}

void VImgGroupDlg::revert()
{
    if (!d->group)
        return;
    // An invalid savedColor means none was captured, and the group's colour is then left alone.
    if (d->savedColor.isValid())
        d->group->setColor(d->savedColor);
    // Acts only when a group was saved and another one is now active.
    if (d->document && !d->savedActive.isEmpty() && d->savedActive != d->scene->activeGroupName()) {
        // Undone, the group switch brings back the model of the group that was active; a switch
        // back would build it anew. Taken back, it leaves no step to redo.
        if (!d->document->withdrawCommand(d->activated))
            d->document->setActiveGroup(d->savedActive);
    }
    // Cleared, so a second revert, such as reject after setGroup, leaves the active group alone.
    d->activated = nullptr;
    d->savedActive.clear();
}

// A null iterator is allowed; first and next then return null.
VImageGroupIterator::VImageGroupIterator(Vcom::IIterator* children)
    : children_(Vcom::Ref<Vcom::IIterator>::share(children))
{
}

// The group goes before the iterator (members end in reverse order).
VImageGroupIterator::~VImageGroupIterator() = default;

Vyk3dApp::IImageGroup* VImageGroupIterator::first()
{
    if (!children_)
        return nullptr;
    // Rewinds, so first can be called again to restart the walk.
    children_->reset();
    return seek();
}

// Steps past the current child, then skips to the next group. For children [image, groupA, mesh,
// groupB], first gives groupA, next skips mesh to give groupB, and a further next reaches the end
// and gives null.
Vyk3dApp::IImageGroup* VImageGroupIterator::next()
{
    if (!children_)
        return nullptr;
    if (!children_->atEnd())
        children_->next();
    return seek();
}

Vyk3dApp::IImageGroup* VImageGroupIterator::seek()
{
    // Cleared first, so reaching the end leaves current() null rather than the last group.
    group_.reset();
    // Dereferences children_ without a check; first and next only call it once children_ is known
    // to be set.
    for (; !children_->atEnd(); children_->next()) {
        group_ = Vcom::query<Vyk3dApp::IImageGroup>(children_->current(), Vyk3dApp::IID_IImageGroup);
        if (group_)
            break;
    }
    return group_.get();
}

void fillGroupComboBox(QComboBox* comboBox, const QString& groupName, Vyk3dApp::IScene* scene)
{
    if (!comboBox || !scene)
        return;
    QStringList names;
    {
        // The block ends the iterator and its references before the combo box is touched.
        VImageGroupIterator groups(sceneChildren(scene).get());
        for (Vyk3dApp::IImageGroup* group = groups.first(); group; group = groups.next())
            names << vdoc_group_name(group);
    }
    // With an empty name, the active group is selected instead.
    const QString selected = groupName.isEmpty() ? scene->activeGroupName() : groupName;
    comboBox->clear();
    comboBox->addItems(names);
    // If the name is not in the list, the combo box keeps the item addItems left current.
    const int index = names.indexOf(selected);
    if (index >= 0)
        comboBox->setCurrentIndex(index);
}
