// The OpenGL view of the widget library.
//
// Vqt3dWgt keeps a current and a default camera (VykView), turns the current one into the OpenGL
// projection and model-view matrices (keeping copies for its own projections between world and
// window), sets up one directional light, clears the frame and leaves the scene to a subclass's
// drawScene(). Mouse, wheel and key input go to the current Vqt3dTool; the tool's overlay is drawn
// by colour inversion at the end of every frame while it is shown.
//
// Each widget has its own OpenGL context (a compatibility profile, so fixed-function OpenGL and GLU
// work). All OpenGL work of all 3-D widgets runs under one process-wide recursive mutex, under which
// each widget makes its own context current; drawScene() runs with it held. Setters only schedule a
// repaint (updateGL), so they may be called before the widget was ever shown. The widget owns both
// views; grabImage() and grabDepth() return images that the caller frees. GUI thread only.
#pragma once

#include "libvyk/math_types.h"

#include <QOpenGLWidget>

class QPoint;
class Vqt3dTool;
struct VykImage;
struct VykMutex;
struct VykView;

class Vqt3dWgt : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit Vqt3dWgt(QWidget* parent = nullptr, const char* name = nullptr);
    ~Vqt3dWgt() override;

    // The lock of all OpenGL work of the 3-D widgets (recursive; made by the first widget).
    static VykMutex* glMutex();

    Vqt3dTool* tool() const;

    void setView(const VykView* view);
    void getView(VykView* view) const;
    const VykView* view() const;
    void getDefaultView(VykView* view) const;
    void setTranslation(const VykVec3& t);
    void getTranslation(VykVec3* t) const;
    void setRotation(const VykQuat& q);
    void getRotation(VykQuat* q) const;
    void setFov(double fovy);
    double fieldOfView() const;
    void setNearFar(double znear, double zfar);
    void setCenter(const VykVec3& c);
    void center(VykVec3* c) const;
    void setSceneSize(double size);
    double sceneSize() const;
    // Returns the previous state.
    bool setAutoUpdate(bool on);
    // 16 doubles each, by columns; either pointer may be null.
    void getMatrices(double* projectionToWindow, double* modelView) const;
    int viewportWidth() const;
    int viewportHeight() const;

    // Returns the previous state.
    bool setLightingEnabled(bool on);
    bool isLightingEnabled() const;
    // Radians: azimuth in the horizontal plane, elevation above it.
    void setLightAngles(double azimuth, double elevation);
    double lightAzimuth() const;
    double lightElevation() const;
    // Components 0..1.
    void setLightColor(const VykVec3& color);
    void lightColor(VykVec3* color) const;

    // Depth-buffer value (0..1) of the pixel under (x, y), pixels from the top left; +infinity
    // outside the viewport or before the first frame.
    double depthAt(double x, double y);
    double depthAt(const QPoint& p);
    // Window point (x, y from the top left, z the normalised depth -1..1) to the homogeneous world
    // point (fourth component 1), from the stored matrices and the view's own near distance.
    VykVec4 unproject(const VykVec3& window) const;
    // The world point under a pixel from the depth buffer; fourth component 0 (no point) outside
    // the viewport or when the matrices cannot be inverted.
    VykVec4 unprojectAt(double x, double y);
    VykVec4 unprojectAt(const QPoint& p);
    // World point to window point; (0, 0, 0) for a point at the eye's plane.
    VykVec3 project(const VykVec4& world) const;
    // RGBA32 copy of the last frame, row 0 at the top, alpha 255 where something was drawn and 0
    // where the frame was only cleared; null before the first frame.
    VykImage* grabImage();
    // RGBA32-sized pixels each holding the depth value as a 32-bit float, rows top to bottom.
    VykImage* grabDepth();

    // Nested requests to show the current tool's overlay; each change repaints.
    void showToolOverlay(bool show);
    void updateToolOverlay();
    // Returns the previous value; changes only for a double-buffered format.
    bool setOverlayBySwap(bool on);
    bool overlayBySwap() const;

    // Schedules a repaint of the frame (the whole scene is drawn again).
    virtual void updateGL();

public slots:
    void setTool(Vqt3dTool* tool);
    void setDefaultFov(double fovy);
    void setDefaultView(const VykView* view);
    void resetView();

signals:
    void toolChanged(Vqt3dTool* tool);
    void toolStarted(Vqt3dTool* tool);
    void toolStopped(Vqt3dTool* tool, bool result);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    // Draws the scene; called by paintGL with the camera and the light set and the GL lock held.
    virtual void drawScene();

private:
    struct Private;
    Private* d;
};
