// The object browser: the document's component tree (scene, image groups, images and what hangs
// below them) as a tree with 32 x 32 thumbnails, and beside it a page for the clicked object. An
// image gets the image property page, whose fields are bound to the image's properties (editing
// the name renames the image at once); another named object shows its name; anything else a note
// that it cannot be shown. The browser is modeless; OK and Cancel only hide it.
//
// VObjectDlgBase is the form; VObjectDlg fills it. GUI thread only.
#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class VqtButtonPair;
class VqtListViewAdapter;

namespace Vcom {
class IUnknown;
}
namespace Vyk3dApp {
class IImage;
}

class VObjectDlgBase : public QDialog
{
    Q_OBJECT

public:
    VObjectDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VObjectDlgBase() override;

public slots:
    virtual void buttonHelpClicked();

protected slots:
    virtual void languageChange();

protected:
    QTabWidget* tabWidget;
    QWidget* allObjectsWgt;
    QSplitter* splitter;
    QTreeWidget* listView;
    QWidget* Widget9;
    QListWidget* iconViewMerge;
    QPushButton* pushButtonHelp;
    VqtButtonPair* cancelOkPair;
};

// Holds the page of the clicked object.
class VObjectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VObjectWidget(QWidget* parent = nullptr, const char* name = nullptr);
    ~VObjectWidget() override;

    QWidget* page() const { return page_; }

public slots:
    void slotObjectSelected(Vcom::IUnknown* object);

private:
    QWidget* page_ = nullptr;
};

class VObjectDlg : public VObjectDlgBase
{
    Q_OBJECT

public:
    // root may be null (an empty tree).
    VObjectDlg(Vcom::IUnknown* root, QWidget* parent = nullptr, const char* name = nullptr);
    ~VObjectDlg() override;

    VObjectWidget* objectWidget() const { return objectWidget_; }

private:
    VqtListViewAdapter* adapter_;
    VObjectWidget* objectWidget_;
};

// The form of the image property page.
class VImagePropertiesBase : public QWidget
{
    Q_OBJECT

public:
    explicit VImagePropertiesBase(QWidget* parent = nullptr, const char* name = nullptr);
    ~VImagePropertiesBase() override;

protected slots:
    virtual void languageChange();

protected:
    QLabel* textLabel2;
    QLineEdit* lineEditWidth;
    QLabel* textLabel3;
    QLineEdit* lineEditHeight;
    QLabel* textLabelImageName;
    QLineEdit* lineEditName;
    QLabel* textLabelImageGroup;
    QComboBox* comboBoxGroup;
    QCheckBox* checkBoxExportCamera;
    QLabel* textLabelCamerName;
    QLineEdit* lineEditCameraName;
    QGroupBox* groupBoxImageProperties;
    QGroupBox* groupBox1;
};

// The image's size, and its name, camera name and export-camera flag bound to its properties.
// Holds a reference on the image until it is destroyed.
class VImagePropertiesPage : public VImagePropertiesBase
{
public:
    VImagePropertiesPage(Vyk3dApp::IImage* image, QWidget* parent = nullptr, const char* name = nullptr);
    ~VImagePropertiesPage() override;

private:
    struct Binding;
    Binding* binding_;
};
