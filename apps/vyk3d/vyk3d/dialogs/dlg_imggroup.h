// The "Edit Image Group" dialog for one group of the scene: its name (shown only), its colour and
// whether it is the active group, and its images. Colour and active group change at once; Cancel
// puts back the colour and the active group that were in force when the group was shown, OK
// keeps them. VImgGroupDlgBase is the form, VImgGroupDlg the behaviour.
//
// Also here: VImageGroupIterator, which walks the image groups among a node's children, and
// fillGroupComboBox, which lists the scene's groups. GUI thread only.
#pragma once

#include "component/unknown.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class VDocument;
class VqtButtonPair;
class VqtColorButton;

namespace Vcom {
class IIterator;
}
namespace Vyk3dApp {
class IImageGroup;
class IScene;
} // namespace Vyk3dApp

class VImgGroupDlgBase : public QDialog
{
    Q_OBJECT

public:
    VImgGroupDlgBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
        Qt::WindowFlags flags = Qt::WindowFlags());
    ~VImgGroupDlgBase() override;

protected slots:
    virtual void languageChange();
    virtual void buttonHelpClicked();

protected:
    QLabel* textLabel1;
    QLineEdit* lineEditGroupName;
    QLabel* textLabelGroupColor;
    VqtColorButton* cbutton;
    QCheckBox* checkBoxActive;
    QLabel* textLabel2;
    QListWidget* listBoxImages;
    QPushButton* pushButtonHelp;
    VqtButtonPair* buttonPair;
};

class VImgGroupDlg : public VImgGroupDlgBase
{
    Q_OBJECT

public:
    // Shows the named group of the document's scene (document may be null), holding a reference on
    // the scene. The active group changes through the document (VDocument::setActiveGroup).
    VImgGroupDlg(VDocument* document, const QString& groupName, QWidget* parent = nullptr,
        const char* name = nullptr);
    ~VImgGroupDlg() override;

    // Shows the named group of the scene, after putting back what the previous one changed.
    void setGroup(const QString& groupName);
    int exec() override;

public slots:
    void accept() override;
    void reject() override;

protected slots:
    virtual void colorChanged(const QColor& color);
    virtual void setActive(bool on);
    void buttonHelpClicked() override;

private:
    void revert();

    struct Private;
    Private* d;
};

// Walks the image groups among the children that the iterator gives; other children are skipped.
// Holds a reference on the iterator and on the current group.
class VImageGroupIterator
{
public:
    explicit VImageGroupIterator(Vcom::IIterator* children);
    ~VImageGroupIterator();
    VImageGroupIterator(const VImageGroupIterator&) = delete;
    VImageGroupIterator& operator=(const VImageGroupIterator&) = delete;

    // The first group (reset) or the one after the current (next); null at the end.
    Vyk3dApp::IImageGroup* first();
    Vyk3dApp::IImageGroup* next();
    Vyk3dApp::IImageGroup* current() const { return group_.get(); }

private:
    Vyk3dApp::IImageGroup* seek();

    Vcom::Ref<Vcom::IIterator> children_;
    Vcom::Ref<Vyk3dApp::IImageGroup> group_;
};

// Fills the combo box with the names of the scene's groups in child order and makes current the
// given name, or the active group's name when the given one is empty.
void fillGroupComboBox(QComboBox* comboBox, const QString& groupName, Vyk3dApp::IScene* scene);
