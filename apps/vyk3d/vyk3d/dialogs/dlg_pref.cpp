/*
 * Builds the preferences dialog from a form that lays out two tabs and a behaviour class that
 * keeps only the messages page. The base constructor builds the processing tab with calibration,
 * reconstruction and texture groups from slider and spin rows, and the user-interface tab with an
 * empty messages group and a magnifier group. VPrefDlg retitles the tabs, removes the processing
 * tab, hides the magnifier and fills the messages group with one check box per preference, held in
 * checks_. setSettings and getSettings then move values between those boxes and the application
 * settings by preference number, from 1 to kPreferenceCount.
 */
#include "apps/vyk3d/vyk3d/dialogs/dlg_pref.h"
#include "apps/vyk3d/vyk3d/dialogs/named_widget.h"

#include "libvqt/vqt/app.h"
#include "libvqt/vqt/button_pair.h"
#include "libvqt/vqt/help.h"
#include "libvqt/vqtcore/key_translator.h"
#include "libvqt/vqtcore/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sizes checks_ and bounds every loop over preference numbers 1 to 7.
constexpr int kPreferenceCount = 7;

// One slider row: the object names of its label, slider and spin box, the translation key and
// fallback for the label, the shared range, single step and start value, and the slider's tick
// interval.
struct SliderRow {
    const char* label;
    const char* labelKey;
    const char* labelText;
    const char* slider;
    const char* edit;
    int min, max, step, value, tick;
    const char* suffixKey; // null for none
};

// A label, a horizontal slider with ticks above and its spin box, tied both ways, in grid row row.
void addSliderRow(QGroupBox* box, QGridLayout* grid, int row, const SliderRow& r)
{
    // The label text is translated once here; languageChange does not refresh it.
    auto* label = new QLabel(Vqt::translate(r.labelKey, r.labelText), box);
    label->setObjectName(QString::fromLatin1(r.label));
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QString::fromLatin1(r.slider));
    // Slider and spin box get the same range, step and start value, so each accepts every value
    // the other can send.
    slider->setRange(r.min, r.max);
    slider->setSingleStep(r.step);
    slider->setValue(r.value);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(r.tick);
    auto* edit = new QSpinBox(box);
    edit->setObjectName(QString::fromLatin1(r.edit));
    edit->setRange(r.min, r.max);
    edit->setSingleStep(r.step);
    edit->setValue(r.value);
    // The suffix's fallback text is a percent sign whatever key is given.
    if (r.suffixKey)
        edit->setSuffix(Vqt::translate(r.suffixKey, "%"));
    // The two-way tie does not loop, because setValue on either widget emits valueChanged only
    // when the value changes. Dragging the slider to 60 sets the spin box to 60, whose signal sets
    // the slider to 60, which it already holds.
    QObject::connect(slider, &QSlider::valueChanged, edit, &QSpinBox::setValue);
    QObject::connect(edit, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(edit, row, 2);
}

// A label and a plain spin box in columns 0 and 1 of grid row row, with single step 1; percent
// adds the translated percent suffix.
void addSpinRow(QGroupBox* box, QGridLayout* grid, int row, const char* labelName, const char* key,
    const char* text, const char* editName, int min, int max, int value, bool percent)
{
    auto* label = new QLabel(Vqt::translate(key, text), box);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* edit = new QSpinBox(box);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setRange(min, max);
    edit->setValue(value);
    if (percent)
        edit->setSuffix(Vqt::translate("DLG_Pref:Percent", "%"));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
}

} // namespace

VPrefDlgBase::VPrefDlgBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VPrefDlgBase"));
    setModal(modal);
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("VPrefDlgBaseLayout"));
    top->setContentsMargins(11, 11, 11, 11);
    top->setSpacing(6);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    top->addWidget(tabWidget);

    // The processing page.
    tab_tool = new QWidget(tabWidget);
    tab_tool->setObjectName(QStringLiteral("tab_tool"));
    auto* toolLayout = new QVBoxLayout(tab_tool);
    toolLayout->setObjectName(QStringLiteral("tab_toolLayout"));
    QGroupBox* calibration = newNamed<QGroupBox>(tab_tool, "groupBoxCalibration");
    calibration->setTitle(Vqt::translate("DLG_Pref:Calibration", "Calibration"));
    auto* calibrationGrid = new QGridLayout(calibration);
    addSliderRow(calibration, calibrationGrid, 0,
        { "textLabel1_2_2", "DLG_Pref:FocalLenAcc", "Focal length accuracy:", "sliderFocalLength",
            "lineEditFocalLength", 1, 100, 1, 50, 10, "DLG_Pref:Percent" });
    toolLayout->addWidget(calibration);
    QGroupBox* reconstruction = newNamed<QGroupBox>(tab_tool, "GroupBox1");
    reconstruction->setTitle(Vqt::translate("DLG_Pref:Reconstruction", "3D Reconstruction"));
    auto* reconstructionGrid = new QGridLayout(reconstruction);
    addSliderRow(reconstruction, reconstructionGrid, 0,
        { "textLabel1", "DLG_Pref:VoxelRes", "Resolution:", "sliderVoxelRes", "lineEditVoxelRes", 64, 512, 4,
            96, 32, nullptr });
    addSliderRow(reconstruction, reconstructionGrid, 1,
        { "textLabel1_2", "DLG_Pref:MeshSmooth", "Smoothing:", "sliderMeshSmooth", "lineEditMeshSmooth", 0,
            100, 1, 50, 10, nullptr });
    toolLayout->addWidget(reconstruction);
    QGroupBox* texture = newNamed<QGroupBox>(tab_tool, "GroupBox3");
    texture->setTitle(Vqt::translate("DLG_Pref:TexReconstr", "Texture Reconstruction"));
    auto* textureGrid = new QGridLayout(texture);
    auto* texEnabled = new QCheckBox(Vqt::translate("DLG_Pref:TexEnabled", "Enabled"), texture);
    texEnabled->setObjectName(QStringLiteral("checkBoxTexEnabled"));
    textureGrid->addWidget(texEnabled, 0, 0, 1, 2);
    addSpinRow(texture, textureGrid, 1, "textLabel1_3", "DLG_Pref:TexWidth",
        "Texture Width:", "lineEditTexWidth", 128, 8192, 1024, false);
    addSpinRow(texture, textureGrid, 2, "textLabel1_3_2", "DLG_Pref:TexHeight",
        "Texture Height:", "lineEditTexHeight", 128, 8192, 1024, false);
    addSpinRow(texture, textureGrid, 3, "textLabel1_4", "DLG_Pref:TexMaxDeform",
        "Max. Deformation:", "lineEditTexMaxDeform", 100, 1000, 150, true);
    addSpinRow(texture, textureGrid, 4, "textLabel1_4_3", "DLG_Pref:TexMaxRatio",
        "Max. Border/Area Ratio:", "lineEditTexMaxRatio", 100, 1000, 125, true);
    auto* samplingLabel = new QLabel(Vqt::translate("DLG_Pref:TexSampling", "Oversampling:"), texture);
    samplingLabel->setObjectName(QStringLiteral("textLabel2_2_2"));
    // The combo box stays empty here; VPrefDlg adds the oversampling entries.
    comboBoxTexSampling = new QComboBox(texture);
    comboBoxTexSampling->setObjectName(QStringLiteral("comboBoxTexSampling"));
    textureGrid->addWidget(samplingLabel, 5, 0);
    textureGrid->addWidget(comboBoxTexSampling, 5, 1);
    toolLayout->addWidget(texture);
    // Both tab texts given here are untranslated; VPrefDlg replaces them with translated ones.
    tabWidget->addTab(tab_tool, QStringLiteral("Tool Settings"));

    // The user-interface page.
    tab_ui = new QWidget(tabWidget);
    tab_ui->setObjectName(QStringLiteral("tab_ui"));
    auto* uiLayout = new QVBoxLayout(tab_ui);
    uiLayout->setObjectName(QStringLiteral("tab_uiLayout"));
    // The messages group gets no layout here; VPrefDlg adds one when it puts in the check boxes.
    groupBoxMessages = newNamed<QGroupBox>(tab_ui, "groupBoxMessages");
    groupBoxMessages->setTitle(QStringLiteral("Messages"));
    uiLayout->addWidget(groupBoxMessages);
    groupBoxMagnifier = newNamed<QGroupBox>(tab_ui, "groupBoxMagnifier");
    groupBoxMagnifier->setTitle(Vqt::translate("DLG_Pref:Magnifier", "Magnifier"));
    auto* magnifierGrid = new QGridLayout(groupBoxMagnifier);
    auto* useMagnifier
        = new QCheckBox(Vqt::translate("DLG_Pref:UseMagnifier", "Use Magnifier"), groupBoxMagnifier);
    useMagnifier->setObjectName(QStringLiteral("checkBoxMagnifierEnabled"));
    magnifierGrid->addWidget(useMagnifier, 0, 0, 1, 3);
    addSliderRow(groupBoxMagnifier, magnifierGrid, 1,
        { "textLabelMagnifierSize", "DLG_Pref:MagnifierSize", "Window Size:", "sliderMagnifierSize",
            "lineEditMagnifierSize", 128, 512, 4, 384, 32, nullptr });
    addSliderRow(groupBoxMagnifier, magnifierGrid, 2,
        { "textLabelMagnifierZoom", "DLG_Pref:MagnifierZoom", "Zoom Factor:", "sliderMagnifierZoom",
            "lineEditMagnifierZoom", 2, 16, 1, 8, 1, nullptr });
    uiLayout->addWidget(groupBoxMagnifier);
    uiLayout->addStretch();
    tabWidget->addTab(tab_ui, QStringLiteral("UI Settings"));

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("Layout48"));
    pushButtonHelp = new QPushButton(this);
    pushButtonHelp->setObjectName(QStringLiteral("pushButtonHelp"));
    row->addWidget(pushButtonHelp);
    row->addStretch();
    pair = new VqtButtonPair(this, "VqtButtonPair8");
    row->addWidget(pair);
    top->addLayout(row);
    languageChange();
    // At least 472 by 526, grown to the minimum size hint when the laid-out contents need more.
    resize(QSize(472, 526).expandedTo(minimumSizeHint()));
    connect(pushButtonHelp, &QPushButton::clicked, this, &VPrefDlgBase::buttonHelpClicked);
    // OK and Cancel go straight to accept and reject; nothing here reads or writes settings.
    connect(pair, &VqtButtonPair::accepted, this, &QDialog::accept);
    connect(pair, &VqtButtonPair::rejected, this, &QDialog::reject);
}

VPrefDlgBase::~VPrefDlgBase() = default;

void VPrefDlgBase::languageChange()
{
    // Only the window title and the bottom buttons are retranslated; the group, label and tab
    // texts are set once at construction.
    setWindowTitle(Vqt::translate("DLG_Pref:Title", "Preferences"));
    pushButtonHelp->setText(Vqt::translate("Default:Help", "Help"));
    pushButtonHelp->setShortcut(QKeySequence(QStringLiteral("F1")));
    pair->setProperty("acceptText", Vqt::translate("Default:OK", "OK"));
    pair->setProperty("rejectText", Vqt::translate("Default:Cancel", "Cancel"));
}

void VPrefDlgBase::buttonHelpClicked()
{
    qDebug("VPrefDlgBase::buttonHelpClicked(): Not implemented yet");
}

VPrefDlg::VPrefDlg(QWidget* parent, const char* name)
    : VPrefDlgBase(parent, name, false)
    , checks_(new QCheckBox*[kPreferenceCount])
{
    if (parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());
    // Entries read 1x1 to 8x8: arg fills every %1 with n, so n = 3 gives 3x3.
    for (int n = 1; n <= 8; ++n)
        comboBoxTexSampling->addItem(QStringLiteral("%1x%1").arg(n));
    // Both tabs are retitled before the processing tab is removed; after removeTab,
    // indexOf(tab_tool) would return -1.
    tabWidget->setTabText(tabWidget->indexOf(tab_tool), Vqt::translate("DLG_Pref:TabTool", "Tool Settings"));
    tabWidget->setTabText(tabWidget->indexOf(tab_ui), Vqt::translate("DLG_Pref:TabUI", "UI Settings"));
    groupBoxMessages->setTitle(Vqt::translate("DLG_Pref:GroupMessages", "Messages"));
    // removeTab does not delete the page, so comboBoxTexSampling and the other processing widgets
    // still exist.
    tabWidget->removeTab(tabWidget->indexOf(tab_tool));
    groupBoxMagnifier->hide();
    // The layout is made here because the base left the messages group without one; the inner
    // column is top-aligned so the boxes stay together at the top.
    auto* column = new QVBoxLayout(groupBoxMessages);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    auto* inner = new QVBoxLayout;
    inner->setAlignment(Qt::AlignTop);
    column->addLayout(inner);
    for (int i = 1; i <= kPreferenceCount; ++i) {
        // Preference i gets the label Vqt::preferenceLabel(i) and the object name
        // checkBoxPreference1 to checkBoxPreference7; the loop fills every slot of checks_.
        auto* box = new QCheckBox(Vqt::preferenceLabel(i), groupBoxMessages);
        box->setObjectName(QStringLiteral("checkBoxPreference%1").arg(i));
        inner->addWidget(box);
        checks_[i - 1] = box;
    }
}

VPrefDlg::~VPrefDlg()
{
    // Deletes only the pointer array; the check boxes are children of groupBoxMessages and go with
    // it.
    delete[] checks_;
}

void VPrefDlg::setSettings(const VProcessingSettings&)
{
    // The processing record is not read; each box takes the stored value of its preference, box i
    // - 1 for preference i.
    VqtSettings* settings = VqtApp::instance()->settings();
    for (int i = 1; i <= kPreferenceCount; ++i)
        checks_[i - 1]->setChecked(settings->preference(i));
}

void VPrefDlg::getSettings(VProcessingSettings&)
{
    // Writes every box's state back into the application settings, changed or not; the record is
    // left as it is.
    VqtSettings* settings = VqtApp::instance()->settings();
    for (int i = 1; i <= kPreferenceCount; ++i)
        settings->setPreference(i, checks_[i - 1]->isChecked());
}

void VPrefDlg::buttonHelpClicked()
{
    // The topic key follows the visible tab: the UI topic for tab_ui, the general one for any
    // other page.
    VqtHelp::instance()->showTopic(
        Vqt::translate(tabWidget->currentWidget() == tab_ui ? "DLG_Pref:HELP_UI" : "DLG_Pref:HELP"), 1);
}
