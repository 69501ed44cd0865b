// The "Image Properties" dialog for the document's current image: its size and name (shown only),
// whether it is used for the voxel model and for texturing, whether its camera is exported and
// the camera's name. OK sets only the values that changed: the two choices as one undoable
// command of the document, the camera's export and name directly on the image (no undo step).
// Cancel, Escape and closing set nothing. VImgDlgBase is the form, VImgDlg the behaviour. GUI
// thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VDocument;
class VqtButtonPair;

namespace Vyk3dApp {
class IImage;
}

class VImgDlgBase : public QDialog
{
    Q_OBJECT

public:
    VImgDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VImgDlgBase() override;

protected slots:
    virtual void languageChange();
    virtual void buttonHelpClicked();
    virtual void buttonOkClicked();

protected:
    QGroupBox* groupBoxImageProperties;
    QVBoxLayout* propertiesLayout;
    QLabel* textLabel2;
    QLineEdit* lineEditWidth;
    QLabel* textLabel3;
    QLineEdit* lineEditHeight;
    QLabel* textLabelImageName;
    QLineEdit* lineEditName;
    QHBoxLayout* layoutImageGroup;
    QLabel* textLabelImageGroup;
    QComboBox* comboBoxGroup;
    QGroupBox* groupBox2;
    QCheckBox* checkBoxUseForVoxel;
    QCheckBox* checkBoxUseForTexture;
    QGroupBox* groupBox1;
    QCheckBox* checkBoxExportCamera;
    QLabel* textLabelCamerName;
    QLineEdit* lineEditCameraName;
    QPushButton* pushButtonHelp;
    VqtButtonPair* cancelOkPair;
};

class VImgDlg : public VImgDlgBase
{
    Q_OBJECT

public:
    VImgDlg(VDocument* document, QWidget* parent = nullptr, const char* name = nullptr);
    ~VImgDlg() override;

protected slots:
    void buttonHelpClicked() override;
    void buttonOkClicked() override;

private:
    VDocument* document_;
    Vyk3dApp::IImage* image_; // no reference
};
