#include "apps/vyk3d/vyk3d/3dwgt/v3d_view.h"

#include "apps/vyk3d/vyk3d/3dwgt/v3d_wgt.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_list.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/processing_settings.h"
#include "apps/vyk3d/vyk3d/document/scene.h"
#include "libvqt/vqt/whats_this.h"
#include "libvqt/vqtcore/key_translator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

bool holderHasMesh(VDocument* document)
{
    VLocked mesh(document->lockMesh());
    return mesh->texMesh() || mesh->progMesh();
}

} // namespace

V3dView::V3dView(VDocument* document, QWidget* parent, const char* name)
    : QFrame(parent)
    , document_(document)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The scene widget joins the panel when the panel is first shown (showEvent): a window that
    // holds an OpenGL widget composes every repaint through OpenGL, which a software renderer
    // makes slow for the whole window, so that cost starts only once the 3-D step was shown.
    // Joining, it makes the toolkit (Qt 6.4) make the window's native window again with an OpenGL
    // surface; the window's VqtWindowState gives the new one the show state and normal geometry.
    // Qt 6.4 has no way to make the window with that surface up front and still compose it
    // without OpenGL: a window whose surface is OpenGL before the widget joins is flushed through
    // an OpenGL compositor that Qt never made, and crashes.
    widget_ = new V3dWgt(document, nullptr, "3dwgt");
    widget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addStretch(1);

    rowBox_ = new QFrame(this);
    rowBox_->setObjectName(QStringLiteral("3dhbox"));
    rowBox_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    rowBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(rowBox_);
    row->setObjectName(QStringLiteral("3dhbox"));
    row->setSpacing(10);
    row->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(rowBox_);

    texCheck_ = new QCheckBox(Vqt::translate("GUI_3dView:TexCheck_WTT"), rowBox_);
    texCheck_->setObjectName(QStringLiteral("texCheck"));
    texCheck_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    Vqt::WhatsThis::add(texCheck_, Vqt::translate("GUI_3dView:TexCheck_WTT"));
    row->addWidget(texCheck_);

    // The empty box between them pushes the button to the right.
    auto* container = new QHBoxLayout;
    container->setObjectName(QStringLiteral("containerbox"));
    container->setSpacing(10);
    row->addLayout(container, 1);

    genButton_ = new QPushButton(Vqt::translate("GUI_3dView:GenImg_BTT"), rowBox_);
    genButton_->setObjectName(QStringLiteral("genButton"));
    genButton_->setFocusPolicy(Qt::NoFocus);
    genButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    genButton_->setEnabled(false);
    Vqt::WhatsThis::add(genButton_, Vqt::translate("GUI_3dView:GenImg_WTT"));
    row->addWidget(genButton_);

    connect(texCheck_, &QCheckBox::toggled, this, &V3dView::texCheckChanged);
    connect(genButton_, &QPushButton::clicked, this, &V3dView::generateImage);
    connect(document, &VDocument::meshChanged, this, &V3dView::updateCtrls);
    connect(document, &VDocument::meshChanged, this, &V3dView::meshChanged);
    connect(document, &VDocument::preferencesChanged, this, &V3dView::updateCtrls);
    connect(document->imageList(), &VImageList::currentViewChanged, this, &V3dView::currentViewChanged);
    connect(document->scene(), &VScene::viewScaleChanged, this, &V3dView::updateViewScale);

    updateViewScale(document->scene()->viewScale());
    Vqt::WhatsThis::add(this, Vqt::translate("GUI_3dView:WTT"));
    updateCtrls();
}

V3dView::~V3dView()
{
    if (!widget_->parent())
        delete widget_;
}

void V3dView::showEvent(QShowEvent* event)
{
    if (!widget_->parent()) {
        auto* box = static_cast<QVBoxLayout*>(layout());
        delete box->takeAt(0); // the stretch that held the place
        widget_->setParent(this);
        box->insertWidget(0, widget_, 1);
        widget_->show();
    }
    QFrame::showEvent(event);
}

V3dWgt* V3dView::widget() const
{
    return widget_;
}

Vqt3dTool* V3dView::setTool(Vqt3dTool* tool)
{
    Vqt3dTool* previous = widget_->tool();
    widget_->setTool(tool);
    return previous;
}

void V3dView::generateImage()
{
    widget_->generateImage();
}

void V3dView::currentViewChanged(const VykView* view)
{
    widget_->setView(view);
}

void V3dView::updateCtrls()
{
    genButton_->setEnabled(holderHasMesh(document_));
    texCheck_->setChecked(document_->settings().texturingOn);
}

void V3dView::updateViewScale(double scale)
{
    widget_->setSceneSize(scale);
    widget_->setSceneBox(document_->scene()->center(), document_->scene()->size());
}

void V3dView::texCheckChanged()
{
    VProcessingSettings settings = document_->settings();
    if (settings.texturingOn == texCheck_->isChecked())
        return;
    settings.texturingOn = texCheck_->isChecked();
    document_->setSettings(settings);
}

void V3dView::meshChanged()
{
    genButton_->setEnabled(holderHasMesh(document_));
}

V3dViewWeb::V3dViewWeb(VDocument* document, QWidget* parent, const char* name)
    : V3dView(document, parent, name)
{
    updateCtrls();
}
