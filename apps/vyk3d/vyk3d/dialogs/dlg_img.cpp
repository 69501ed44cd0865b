/*
 * Builds the image-properties dialog in code and fills it from the document's current image.
 * VImgDlgBase lays out three group boxes (size, name and group; the voxel and texture uses; camera
 * export) above the Help and Cancel/OK row. The base's Help and OK handlers only log. VImgDlg
 * reads the current image once, in its constructor, and removes the group row. Its OK handler
 * writes the checkboxes and camera fields back to that image before closing, while Cancel rejects
 * without touching it.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_img.h"
#include "apps/vyk3d/vyk3d/dialogs/button_row.h"
#include "apps/vyk3d/vyk3d/dialogs/named_widget.h"

#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "component/name.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/image_interfaces.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/vqt_string.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

VImgDlgBase::VImgDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // A null name falls back to the class name as the object name.
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VImgDlgBase"));
    setModal(modal);
    setSizeGripEnabled(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumSize(32767, 32767);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VImgDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);

    groupBoxImageProperties = new QGroupBox(this);
    groupBoxImageProperties->setObjectName(QStringLiteral("groupBoxImageProperties"));
    propertiesLayout = new QVBoxLayout(groupBoxImageProperties);
    propertiesLayout->setAlignment(Qt::AlignTop);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("layout4"));
    grid->setSpacing(6);
    textLabel2 = newNamed<QLabel>(groupBoxImageProperties, "textLabel2");
    lineEditWidth = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditWidth");
    textLabel3 = newNamed<QLabel>(groupBoxImageProperties, "textLabel3");
    lineEditHeight = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditHeight");
    // Width and height are shown but cannot be edited.
    for (QLineEdit* edit : { lineEditWidth, lineEditHeight }) {
        edit->setEnabled(false);
        edit->setMinimumWidth(80);
    }
    grid->addWidget(textLabel2, 0, 0);
    grid->addWidget(lineEditWidth, 0, 1);
    grid->addWidget(textLabel3, 1, 0);
    grid->addWidget(lineEditHeight, 1, 1);
    // The spacer spans both grid rows in a third column, keeping the labels and edits packed at
    // the left.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2, 2, 1);
    propertiesLayout->addLayout(grid);
    auto* nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("layout2"));
    textLabelImageName = newNamed<QLabel>(groupBoxImageProperties, "textLabelImageName");
    lineEditName = newNamed<QLineEdit>(groupBoxImageProperties, "lineEditName");
    nameRow->addWidget(textLabelImageName);
    nameRow->addWidget(lineEditName);
    propertiesLayout->addLayout(nameRow);
    // Held in a member rather than a local, so VImgDlg can take this row out again.
    layoutImageGroup = new QHBoxLayout;
    layoutImageGroup->setObjectName(QStringLiteral("layoutImageGroup"));
    textLabelImageGroup = newNamed<QLabel>(groupBoxImageProperties, "textLabelImageGroup");
    comboBoxGroup = new QComboBox(groupBoxImageProperties);
    comboBoxGroup->setObjectName(QStringLiteral("comboBoxGroup"));
    comboBoxGroup->setEditable(false);
    layoutImageGroup->addWidget(textLabelImageGroup);
    layoutImageGroup->addWidget(comboBoxGroup);
    propertiesLayout->addLayout(layoutImageGroup);
    top->addWidget(groupBoxImageProperties);

    groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName(QStringLiteral("groupBox2"));
    auto* flags2 = new QVBoxLayout(groupBox2);
    checkBoxUseForVoxel = newNamed<QCheckBox>(groupBox2, "checkBoxUseForVoxel");
    checkBoxUseForTexture = newNamed<QCheckBox>(groupBox2, "checkBoxUseForTexture");
    flags2->addWidget(checkBoxUseForVoxel);
    flags2->addWidget(checkBoxUseForTexture);
    top->addWidget(groupBox2);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    auto* exportGrid = new QGridLayout(groupBox1);
    checkBoxExportCamera = newNamed<QCheckBox>(groupBox1, "checkBoxExportCamera");
    textLabelCamerName = newNamed<QLabel>(groupBox1, "textLabelCamerName");
    textLabelCamerName->setMinimumWidth(100);
    lineEditCameraName = newNamed<QLineEdit>(groupBox1, "lineEditCameraName");
    exportGrid->addWidget(checkBoxExportCamera, 0, 0, 1, 2);
    exportGrid->addWidget(textLabelCamerName, 1, 0);
    exportGrid->addWidget(lineEditCameraName, 1, 1);
    top->addWidget(groupBox1);
    // The stretch comes before the button row, so extra height goes above the buttons.
    top->addStretch();

    const VDlgButtonRow buttons = addDlgButtonRow(this, top, "Layout9");
    pushButtonHelp = buttons.help;
    cancelOkPair = buttons.pair;
    // The texts are set only once every widget exists, since languageChange touches each of them.
    languageChange();
    // 330 by 356 is the starting size, grown to the minimum size hint whenever the layout needs
    // more.
    resize(QSize(330, 356).expandedTo(minimumSizeHint()));
    connect(pushButtonHelp, &QPushButton::clicked, this, &VImgDlgBase::buttonHelpClicked);
    // Cancel closes at once, but OK only reaches the handler, which must call accept itself to
    // close; the base's logging version leaves the dialog open.
    connect(cancelOkPair, &VqtButtonPair::rejected, this, &QDialog::reject);
    connect(cancelOkPair, &VqtButtonPair::accepted, this, &VImgDlgBase::buttonOkClicked);
}

VImgDlgBase::~VImgDlgBase() = default;

void VImgDlgBase::languageChange()
{
    setWindowTitle(Vqt::translate("DLG_Img:Title", "Image Properties"));
    groupBoxImageProperties->setTitle(Vqt::translate("DLG_Img:Properties", "Properties"));
    textLabel2->setText(Vqt::translate("DLG_Img:Width", "Width:"));
    textLabel3->setText(Vqt::translate("DLG_Img:Height", "Height:"));
    textLabelImageName->setText(Vqt::translate("DLG_Img:FileName", "Name:"));
    textLabelImageGroup->setText(Vqt::translate("DLG_Img:ImageGroup", "Image Group:"));
    groupBox2->setTitle(Vqt::translate("DLG_Img:Reconstruction", "Reconstruction"));
    checkBoxUseForVoxel->setText(Vqt::translate("DLG_Img:UseForVoxel", "Use for Voxel"));
    checkBoxUseForTexture->setText(Vqt::translate("DLG_Img:UseForTexture", "Use for Texturing"));
    groupBox1->setTitle(Vqt::translate("DLG_Img:Export", "Export"));
    checkBoxExportCamera->setText(Vqt::translate("DLG_Img:ExportCamera", "Export Camera"));
    textLabelCamerName->setText(Vqt::translate("DLG_Img:CameraName", "Camera Name:"));
    pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    cancelOkPair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    cancelOkPair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VImgDlgBase::buttonHelpClicked()
{
    qDebug("VImgDlgBase::buttonHelpClicked(): Not implemented yet");
}

void VImgDlgBase::buttonOkClicked()
{
    qDebug("VImgDlgBase::buttonOkClicked(): Not implemented yet");
}

// The current image is taken once, here; a null document or no current image leaves every field at
// its default and OK only closes the dialog.
VImgDlg::VImgDlg(VDocument* document, QWidget* parent, const char* name)
    : VImgDlgBase(parent, name, false)
    , document_(document)
    , image_(document ? document->imageList()->current() : nullptr)
{
    // Only a top-level dialog copies the parent's icon, and only when the parent has one.
    if (isWindow() && parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    if (!image_)
        return;
    lineEditWidth->setText(QString::number(image_->width()));
    lineEditHeight->setText(QString::number(image_->height()));
    checkBoxUseForVoxel->setChecked(image_->useForVoxel());
    checkBoxUseForTexture->setChecked(image_->useForTexture());
    checkBoxExportCamera->setChecked(image_->exportCamera());
    // The name comes through the IName interface when the image offers one; the field is disabled
    // either way, so the name is shown but never edited.
    if (auto imageName = Vcom::query<Vcom::IName>(image_, Vcom::IID_IName))
        lineEditName->setText(VqtString(imageName->getName()).toQString());
    lineEditName->setEnabled(false);
    lineEditCameraName->setText(VqtString(image_->cameraName()).toQString());
    // The image's group is not chosen here.
    propertiesLayout->removeItem(layoutImageGroup);
    // removeItem only detaches the layout, and deleting it frees the layout but not its label and
    // combo box, which belong to the group box and are hidden instead.
    delete layoutImageGroup;
    // Nulled so nothing later uses the deleted layout.
    layoutImageGroup = nullptr;
    textLabelImageGroup->hide();
    comboBoxGroup->hide();
}

VImgDlg::~VImgDlg() = default;

void VImgDlg::buttonHelpClicked()
{
    VqtHelp::instance()->showTopic(Vqt::translate("DLG_Img:HELP"), 1);
}

void VImgDlg::buttonOkClicked()
{
    if (image_) {
        // The choices are the document's undoable command, as the menu's are: one for both boxes,
        // which one Undo takes back with the model made for them.
        if (document_)
            document_->setImageUses(
                image_, checkBoxUseForVoxel->isChecked(), checkBoxUseForTexture->isChecked());
        // The export flag and camera name are set only when they differ from the image's, so an
        // unchanged dialog writes neither.
        if (checkBoxExportCamera->isChecked() != image_->exportCamera())
            image_->setExportCamera(checkBoxExportCamera->isChecked());
        const QString camera = lineEditCameraName->text();
        // Both sides are compared as QString; the new name is converted back only when it is
        // written.
        if (camera != VqtString(image_->cameraName()).toQString())
            image_->setCameraName(VqtString(camera).toVfcString());
    }
    // Reached with or without an image, so OK always closes the dialog.
    accept();
}
