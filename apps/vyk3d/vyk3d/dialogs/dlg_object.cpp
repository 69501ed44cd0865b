/*
 * Implements the object browser and the image property page. VqtListViewAdapter fills the tree
 * through VObjectBrowserItemFactory, whose rows show a thumbnail that is fetched again when it
 * changes. Highlighting a row sends the object to VObjectWidget, which swaps in an image property
 * page, a name label or an "unknown" label. The property page's Binding follows the image's size,
 * name, camera name and export flag, and writes field edits back to the properties at once,
 * guarding against echoing its own updates.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_object.h"
#include "apps/vyk3d/vyk3d/dialogs/button_row.h"
#include "apps/vyk3d/vyk3d/dialogs/named_widget.h"

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "apps/vyk3d/vyk3d/imagelist/image_icon.h"
#include "component/name.h"
#include "component/properties.h"
#include "component/property.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/list_view_adapter.h"
#include "libvqt/vqt/list_view_adapter_item.h"
#include "libvqt/vqt/property_string_edit_connector.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used both to request thumbnails and as the tree's icon size, so the pixmaps fill the icon area
// at their own size.
constexpr int kThumbnailSize = 32;

// A row of the browser: the object's name and, for an image or anything with a thumbnail, the
// 32 x 32 thumbnail, fetched again whenever the thumbnail changes.
class VObjectBrowserItem : public VqtListViewAdapterItem, public Vcom::Slots<>
{
public:
    VObjectBrowserItem(VqtListViewAdapterItemFactory* factory, QTreeWidget* view, Vcom::IUnknown* object)
        : VqtListViewAdapterItem(factory, view, object)
    {
        watch(object);
    }
    VObjectBrowserItem(VqtListViewAdapterItemFactory* factory, QTreeWidgetItem* parent,
        Vcom::IUnknown* object, QTreeWidgetItem* after)
        : VqtListViewAdapterItem(factory, parent, object, after)
    {
        watch(object);
    }
    // The order matters: disconnecting first means no signal reaches a row whose thumbnail
    // reference is already gone.
    ~VObjectBrowserItem() override
    {
        // Leave the thumbnail's signal before the reference goes.
        disconnectAll();
        thumbnail_.reset();
    }

    QVariant data(int column, int role) const override
    {
        // Only column 0's icon is replaced; a null pixmap falls back to whatever the base item
        // gives.
        if (column == 0 && role == Qt::DecorationRole && !pixmap_.isNull())
            return pixmap_;
        return VqtListViewAdapterItem::data(column, role);
    }

private:
    void watch(Vcom::IUnknown* object)
    {
        // An object's own thumbnail wins; only images that lack one get a VImageIcon.
        thumbnail_ = Vcom::query<Vyk3dApp::IThumbnail>(object, Vyk3dApp::IID_IThumbnail);
        if (!thumbnail_) {
            if (auto image = Vcom::query<Vyk3dApp::IImage>(object, Vyk3dApp::IID_IImage)) {
                // An image without its own thumbnail gets an icon; the row keeps it alive.
                auto icon = Vcom::Ref<VImageIcon>::adopt(new VImageIcon);
                icon->setImage(image.get());
                thumbnail_ = Vcom::query<Vyk3dApp::IThumbnail>(
                    static_cast<Vyk3dApp::IThumbnail*>(icon.get()), Vyk3dApp::IID_IThumbnail);
            }
        }
        // Objects with neither a thumbnail nor an image show only what the base item gives.
        if (!thumbnail_)
            return;
        thumbnail_->changedSignal()->connect(this, &VObjectBrowserItem::onThumbnailChanged);
        fetch();
    }

    void onThumbnailChanged(Vyk3dApp::IThumbnail*)
    {
        fetch();
        // The data changed under the view, so it must be told to repaint the row.
        emitDataChanged();
    }

    void fetch()
    {
        // The returned pixmap is copied and then deleted here; a null result becomes an empty
        // pixmap, which data() treats as no icon.
        QPixmap* pixmap = thumbnail_->pixmap(kThumbnailSize, kThumbnailSize);
        pixmap_ = pixmap ? *pixmap : QPixmap();
        delete pixmap;
    }

    Vcom::Ref<Vyk3dApp::IThumbnail> thumbnail_;
    QPixmap pixmap_;
};

class VObjectBrowserItemFactory : public VqtListViewAdapterItemFactory
{
public:
    VqtListViewAdapterItem* createChildItem(
        QTreeWidgetItem* parent, Vcom::IUnknown* object, QTreeWidgetItem* after) override
    {
        return new VObjectBrowserItem(this, parent, object, after);
    }
    VqtListViewAdapterItem* createTopItem(QTreeWidget* view, Vcom::IUnknown* object) override
    {
        return new VObjectBrowserItem(this, view, object);
    }

    // A single function-local factory, created on first use and shared by every browser.
    static VObjectBrowserItemFactory* instance()
    {
        static VObjectBrowserItemFactory factory;
        return &factory;
    }
};

QLabel* newLabel(QWidget* parent, const char* name, int minimumWidth = 0)
{
    auto* label = newNamed<QLabel>(parent, name);
    // A width of zero or less leaves the label's default minimum.
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    return label;
}

} // namespace

// ---- The browser --------------------------------------------------------------------------------

VObjectDlgBase::VObjectDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VObjectDlgBase"));
    setModal(modal);
    // The browser can be resized, and the splitter shares the space between the tree and the page.
    setSizeGripEnabled(true);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VObjectDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    allObjectsWgt = new QWidget(tabWidget);
    allObjectsWgt->setObjectName(QStringLiteral("allObjectsWgt"));
    auto* allLayout = new QVBoxLayout(allObjectsWgt);
    allLayout->setObjectName(QStringLiteral("allObjectsWgtLayout"));
    allLayout->setContentsMargins(11, 11, 11, 11);
    allLayout->setSpacing(6);
    // The tree is the splitter's first pane; VObjectDlg adds the object page as the second.
    splitter = new QSplitter(Qt::Horizontal, allObjectsWgt);
    splitter->setObjectName(QStringLiteral("splitter"));
    listView = new QTreeWidget(splitter);
    listView->setObjectName(QStringLiteral("listView"));
    listView->header()->hide();
    listView->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    splitter->addWidget(listView);
    allLayout->addWidget(splitter);
    // Tab titles start empty and are filled by languageChange, which finds each page with indexOf.
    tabWidget->addTab(allObjectsWgt, QString());
    Widget9 = new QWidget(tabWidget);
    Widget9->setObjectName(QStringLiteral("Widget9"));
    auto* mergeLayout = new QVBoxLayout(Widget9);
    mergeLayout->setObjectName(QStringLiteral("Widget9Layout"));
    mergeLayout->setContentsMargins(11, 11, 11, 11);
    mergeLayout->setSpacing(6);
    iconViewMerge = new QListWidget(Widget9);
    iconViewMerge->setObjectName(QStringLiteral("iconViewMerge"));
    iconViewMerge->setViewMode(QListView::IconMode);
    mergeLayout->addWidget(iconViewMerge);
    tabWidget->addTab(Widget9, QString());
    top->addWidget(tabWidget);
    // The shared helper adds the Help button and the OK/Cancel pair in one row and hands both
    // back.
    const VDlgButtonRow buttons = addDlgButtonRow(this, top, "layout5");
    pushButtonHelp = buttons.help;
    cancelOkPair = buttons.pair;
    // Sets the texts before resizing, so the 610 x 491 start size grows when the texts need more
    // room.
    languageChange();
    resize(QSize(610, 491).expandedTo(minimumSizeHint()));
    connect(pushButtonHelp, &QPushButton::clicked, this, &VObjectDlgBase::buttonHelpClicked);
    connect(cancelOkPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    connect(cancelOkPair, &VqtButtonPair::accepted, this, &QDialog::accept);
}

VObjectDlgBase::~VObjectDlgBase() = default;

void VObjectDlgBase::buttonHelpClicked()
{
    qDebug("VObjectDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VObjectDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_ObjectBrowser:Title", "Object Browser"));
    // indexOf ties each title to its page, whatever position the tab holds.
    tabWidget->setTabText(
        tabWidget->indexOf(allObjectsWgt), Vqt::translate("DLG_ObjectBrowser:AllObjects", "All Objects"));
    tabWidget->setTabText(
        tabWidget->indexOf(Widget9), Vqt::translate("DLG_ObjectBrowser:MergeView", "Merge View"));
    pushButtonHelp->setText(Vqt::translate("DLG_ObjectBrowser:Help", "&Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    cancelOkPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    cancelOkPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

VObjectWidget::VObjectWidget(QWidget* parent, const char* name)
    : QWidget(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("objectWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The page sits at the top left; through the layout the splitter and the dialog leave it the
    // room its texts need, in every language.
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("objectWidgetLayout"));
    // No margin, so the page fills the pane.
    layout->setContentsMargins(0, 0, 0, 0);
}

VObjectWidget::~VObjectWidget() = default;

void VObjectWidget::slotObjectSelected(Vcom::IUnknown* object)
{
    // The old page goes first; page_ is then null until the branch below sets a new one.
    delete page_;
    page_ = nullptr;
    // Images are tried before IName, so a named image still gets the full property page.
    if (auto image = Vcom::query<Vyk3dApp::IImage>(object, Vyk3dApp::IID_IImage)) {
        page_ = new VImagePropertiesPage(image.get(), this);
    } else if (auto named = Vcom::query<Vcom::IName>(object, Vcom::IID_IName)) {
        auto* label = new QLabel(VqtString(named->getName()).toQString(), this);
        label->setObjectName(QStringLiteral("nameLabel"));
        page_ = label;
    } else {
        auto* label
            = new QLabel(Vqt::translate("DLG_ObjectBrowser:Unknown", "Don't know how to display..."), this);
        label->setObjectName(QStringLiteral("unknownLabel"));
        page_ = label;
    }
    // layout() is the QVBoxLayout made in the constructor; the alignment pins the page to the top
    // left.
    static_cast<QVBoxLayout*>(layout())->addWidget(page_, 0, Qt::AlignLeft | Qt::AlignTop);
    // The page is added after the widget may already be visible, so it has to be shown explicitly.
    page_->show();
    update();
}

VObjectDlg::VObjectDlg(Vcom::IUnknown* root, QWidget* parent, const char* name)
    : VObjectDlgBase(parent, name, false)
{
    // Through the shared factory every row is a VObjectBrowserItem with a thumbnail.
    adapter_ = new VqtListViewAdapter(listView, VObjectBrowserItemFactory::instance());
    // Without a root the tree stays empty.
    if (root)
        adapter_->setRootObject(root);
    objectWidget_ = new VObjectWidget(splitter);
    splitter->addWidget(objectWidget_);
    // Each highlighted row's object goes straight to the page widget.
    connect(adapter_, &VqtListViewAdapter::qsignalObjectHighlighted, objectWidget_,
        &VObjectWidget::slotObjectSelected);
    // Fills the page before any row is highlighted.
    objectWidget_->slotObjectSelected(nullptr);
}

VObjectDlg::~VObjectDlg()
{
    // The rows go before the page and the adapter, so no row outlives what it reports to.
    listView->clear();
}

// ---- The image property page --------------------------------------------------------------------

VImagePropertiesBase::VImagePropertiesBase(QWidget* parent, const char* name)
    : QWidget(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VImagePropertiesBase"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VImagePropertiesBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    groupBoxImageProperties = new QGroupBox(this);
    groupBoxImageProperties->setObjectName(QStringLiteral("groupBoxImageProperties"));
    auto* column = new QVBoxLayout(groupBoxImageProperties);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("layout4"));
    grid->setSpacing(6);
    // Labels get a 100-pixel minimum, so the fields in both boxes line up.
    textLabel2 = newLabel(groupBoxImageProperties, "textLabel2", 100);
    lineEditWidth = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditWidth");
    textLabel3 = newLabel(groupBoxImageProperties, "textLabel3", 100);
    lineEditHeight = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditHeight");
    // Width and height are display only; Binding::refresh writes them.
    for (QLineEdit* edit : { lineEditWidth, lineEditHeight }) {
        edit->setEnabled(false);
        edit->setMinimumWidth(80);
    }
    grid->addWidget(textLabel2, 0, 0);
    grid->addWidget(lineEditWidth, 0, 1);
    grid->addWidget(textLabel3, 1, 0);
    grid->addWidget(lineEditHeight, 1, 1);
    // The spacer to the right takes the spare width, so the two size fields stay narrow.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2, 2, 1);
    column->addLayout(grid);
    auto* nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("layout2"));
    textLabelImageName = newLabel(groupBoxImageProperties, "textLabelImageName", 100);
    lineEditName = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditName");
    nameRow->addWidget(textLabelImageName);
    nameRow->addWidget(lineEditName);
    column->addLayout(nameRow);
    auto* groupRow = new QHBoxLayout;
    groupRow->setObjectName(QStringLiteral("layoutImageGroup"));
    textLabelImageGroup = newLabel(groupBoxImageProperties, "textLabelImageGroup", 100);
    comboBoxGroup = new QComboBox(groupBoxImageProperties);
    comboBoxGroup->setObjectName(QStringLiteral("comboBoxGroup"));
    comboBoxGroup->setEditable(false);
    groupRow->addWidget(textLabelImageGroup);
    groupRow->addWidget(comboBoxGroup);
    column->addLayout(groupRow);
    top->addWidget(groupBoxImageProperties);
    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    auto* exportGrid = new QGridLayout(groupBox1);
    checkBoxExportCamera = new QCheckBox(groupBox1);
    checkBoxExportCamera->setObjectName(QStringLiteral("checkBoxExportCamera"));
    textLabelCamerName = newLabel(groupBox1, "textLabelCamerName", 100);
    lineEditCameraName = newNamed<QLineEdit>(groupBox1, "lineEditCameraName");
    exportGrid->addWidget(checkBoxExportCamera, 0, 0, 1, 2);
    exportGrid->addWidget(textLabelCamerName, 1, 0);
    exportGrid->addWidget(lineEditCameraName, 1, 1);
    top->addWidget(groupBox1);
    languageChange();
    resize(QSize(346, 238).expandedTo(minimumSizeHint()));
}

VImagePropertiesBase::~VImagePropertiesBase() = default;

void VImagePropertiesBase::languageChange()
{
    // The title is a fixed string and is not translated.
    setWindowTitle(QStringLiteral("VImagePropertiesBase"));
    groupBoxImageProperties->setTitle(Vqt::translate("DLG_Img:Properties", "Properties"));
    textLabel2->setText(Vqt::translate("DLG_Img:Width", "Width:"));
    textLabel3->setText(Vqt::translate("DLG_Img:Height", "Height:"));
    textLabelImageName->setText(Vqt::translate("DLG_Img:FileName", "Name:"));
    textLabelImageGroup->setText(Vqt::translate("DLG_Img:ImageGroup", "Image Group:"));
    groupBox1->setTitle(Vqt::translate("DLG_Img:Export", "Export"));
    checkBoxExportCamera->setText(Vqt::translate("DLG_Img:ExportCamera", "Export Camera"));
    textLabelCamerName->setText(Vqt::translate("DLG_Img:CameraName", "Camera Name:"));
}

// Ties the page's fields to the image's properties; follows the size, the name (also a rename
// through the image's name) and the export flag, and writes edits back at once.
struct VImagePropertiesPage::Binding : public Vcom::Slots<> {
    // The connectors tie lineEditName and lineEditCameraName to their string properties when the
    // image has them.
    VqtPropertyStringEditConnector name;
    VqtPropertyStringEditConnector cameraName;
    VImagePropertiesPage* page = nullptr;
    Vcom::Ref<Vyk3dApp::IImage> image;
    // Stays null when the image has no "exportcamera" bool property, and toggles are then dropped.
    VBoolProperty* exportCamera = nullptr;
    // While false, checkbox toggles are not written back; refresh and onExportCamera clear it
    // while they set widgets.
    bool ready = false;

    ~Binding()
    {
        // Leave the image's signals before the reference goes.
        disconnectAll();
        image.reset();
    }

    // The const int& parameter fits the int properties' valueChanged signal; the default lets the
    // constructor call it directly. Any change of width or height redraws both fields.
    void refresh(const int& = 0)
    {
        ready = false;
        page->lineEditWidth->setText(QString::number(image->width()));
        page->lineEditHeight->setText(QString::number(image->height()));
        ready = true;
    }
    void onExportCamera(const bool& on)
    {
        // Restores the earlier value rather than true, so a call made while ready is already
        // cleared leaves it cleared.
        const bool wasReady = ready;
        ready = false;
        page->checkBoxExportCamera->setChecked(on);
        ready = wasReady;
    }
    void onExportToggled(bool on)
    {
        // Only a toggle made while ready is set is written to the property.
        if (ready && exportCamera)
            exportCamera->setValue(on);
    }
    void onRenamed(Vcom::IName* named)
    {
        const QString text = VqtString(named->getName()).toQString();
        // Skips setText when the field already shows the name, as after an edit made in this same
        // field.
        if (page->lineEditName->text() != text)
            page->lineEditName->setText(text);
    }
};

VImagePropertiesPage::VImagePropertiesPage(Vyk3dApp::IImage* image, QWidget* parent, const char* name)
    : VImagePropertiesBase(parent, name)
    , binding_(new Binding)
{
    Binding& b = *binding_;
    b.page = this;
    // The page holds its own reference on the image for as long as Binding lives.
    b.image = Vcom::Ref<Vyk3dApp::IImage>::share(image);
    // Set before any signal is connected, so toggles made after construction are written back.
    b.ready = true;
    if (auto properties = Vcom::query<Vcom::IProperties>(image, Vcom::IID_IProperties)) {
        // Looks a property up by its type and key names; it returns null when the image has none.
        auto find = [&](const char* type, const char* key) -> Vcom::Property* {
            Vcom::Property* property = nullptr;
            properties->find(Vfc::String(type), Vfc::String(key), &property);
            return property;
        };
        for (const char* key : { "width", "height" }) {
            // A property that is not a VIntProperty is ignored, and its field is then filled only
            // by the refresh at the end of the constructor.
            if (auto* size = dynamic_cast<VIntProperty*>(find("int", key)))
                size->valueChangedSignal()->connect(&b, &Binding::refresh);
        }
        if (auto* text = dynamic_cast<VStringProperty*>(find("Vfc::String", "name"))) {
            b.name.setLineEdit(lineEditName);
            b.name.setStringProperty(text);
        }
        if (auto* text = dynamic_cast<VStringProperty*>(find("Vfc::String", "cameraname"))) {
            b.cameraName.setLineEdit(lineEditCameraName);
            b.cameraName.setStringProperty(text);
        }
        // The assignment in the condition keeps the pointer that onExportToggled writes to later.
        if ((b.exportCamera = dynamic_cast<VBoolProperty*>(find("bool", "exportcamera")))) {
            b.exportCamera->valueChangedSignal()->connect(&b, &Binding::onExportCamera);
            // Brings the checkbox in line with the current value; ready is restored afterwards, so
            // nothing is written back.
            b.onExportCamera(b.exportCamera->getValue());
        }
    }
    if (auto named = Vcom::query<Vcom::IName>(image, Vcom::IID_IName))
        named->nameChangedSignal()->connect(&b, &Binding::onRenamed);
    connect(
        checkBoxExportCamera, &QCheckBox::toggled, this, [this](bool on) { binding_->onExportToggled(on); });
    // Fills width and height once, whether or not size properties were found.
    b.refresh();
}

VImagePropertiesPage::~VImagePropertiesPage()
{
    // Runs before the base class destroys the child widgets, so Binding leaves its signals while
    // the fields still exist.
    delete binding_;
}
