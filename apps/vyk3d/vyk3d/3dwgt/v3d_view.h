// V3dView: the panel of the 3-D step: the scene widget above a row with the check box that
// switches texture reconstruction in the processing settings and the button that renders the
// current view into a new image. V3dViewWeb is the variant the main window builds.
//
// Ownership: the panel owns its children; the document outlives it. GUI thread only.
#pragma once

#include <QFrame>

class QCheckBox;
class QPushButton;
class Vqt3dTool;
class V3dWgt;
class VDocument;
struct VykView;

class V3dView : public QFrame
{
    Q_OBJECT

public:
    V3dView(VDocument* document, QWidget* parent = nullptr, const char* name = nullptr);
    ~V3dView() override;

    V3dWgt* widget() const;
    // Installs the input tool in the scene widget; returns the one it had.
    Vqt3dTool* setTool(Vqt3dTool* tool);

public slots:
    void generateImage();
    void currentViewChanged(const VykView* view);

protected slots:
    virtual void updateCtrls();
    virtual void updateViewScale(double scale);
    void texCheckChanged();
    void meshChanged();

protected:
    void showEvent(QShowEvent* event) override;

    VDocument* document_;
    V3dWgt* widget_;
    QFrame* rowBox_;
    QPushButton* genButton_;
    QCheckBox* texCheck_;
};

class V3dViewWeb : public V3dView
{
    Q_OBJECT

public:
    V3dViewWeb(VDocument* document, QWidget* parent = nullptr, const char* name = nullptr);
};
