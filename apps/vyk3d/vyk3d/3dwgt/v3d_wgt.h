// V3dWgt: the OpenGL scene of the 3-D step. It draws the document's current mesh (the texture mesh
// with its texture, else the progressive mesh at the target vertex count, else a lit cube) flat,
// smooth or textured as the document's render flags say, optionally with its wireframe and the
// cameras of the calibrated photographs, and takes its camera from a photograph's calibration.
//
// The meshes are compiled into display lists (the textured one with its texture) on the first
// frame after a mesh change and replayed until the next; lists and texture belong to the widget's
// OpenGL context and are made again when the toolkit gives the widget a new context.
// generateImage renders the current view into a new photograph of the project.
//
// Ownership: the widget frees its texture copy and lists; the document outlives it.
// Threads: GUI thread only; the mesh holder, the lighting and every calibration are locked while
// read, because the pipeline's worker replaces them.
#pragma once

#include "libvqt/vqt/3d_wgt.h"
#include "libvyk/math_types.h"

class VDocument;
struct VykImage;

class V3dWgt : public Vqt3dWgt
{
    Q_OBJECT

public:
    V3dWgt(VDocument* document, QWidget* parent = nullptr, const char* name = nullptr);
    ~V3dWgt() override;

    // Repaints only while the document is at the 3-D step; before that, starts the camera at the
    // first photograph's calibration when it has one.
    void updateGL() override;

    // The scene box (centre +- size / 2) and the same box grown by every calibrated camera centre.
    void setSceneBox(const VykVec3& centre, const VykVec3& size);
    void sceneBox(VykVec3* min, VykVec3* max) const;
    void cameraBox(VykVec3* min, VykVec3* max) const;
    // The centre of the mesh drawn last ((0, 0, 0) without one).
    VykVec3 meshCentre() const;
    // The resized texture of the last list build, null when there is none.
    const VykImage* textureCopy() const;
    // The texture-coordinate factors of the last list build.
    void textureFactors(double* sx, double* sy) const;

    // Renders the current view into a new image of the document (one undo step).
    void generateImage();

public slots:
    void updateMesh();
    void updateLighting();
    void initView(int imageId);
    void resetView();

protected:
    void initializeGL() override;
    void drawScene() override;

private:
    struct Private;
    Private* d;
};
