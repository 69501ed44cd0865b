// VExportMovieData: the movie exports' shared part. It keeps the frame settings (size, frame
// count, background, turntable, closed, render), the views (one per photograph: its name, its
// camera when calibrated and its image index) and the views chosen for the sequence, and makes the
// frames that the concrete export's addFrame takes: rendered from the model (turning around it, or
// moving between the chosen views' cameras) or the chosen photographs with everything outside
// their masks painted in the background colour. A photograph without pixels gives no frame: the
// frames are numbered without a gap, frameCount() counts only the photographs that give one, and
// the export names the ones it left out to the user.
//
// The export command (doExport) checks the document's results (VDocument::checkResults), fills
// the views from the image list, asks for the output name, then runs prepareScene (which checks
// them again before it borrows the scene), begin, the frames, end (also after a refused frame, so
// writers release their files) and releaseScene, and tells the user when it failed or had no frame
// to make, and which photographs it left out.
//
// Ownership: the export owns its view cameras and the images it makes; the scene (mesh, texture)
// is the document's, borrowed between prepareScene and releaseScene, during which the document is
// inside a read bracket: the pipeline goes on, but no result of it changes the document. GUI
// thread only.
#pragma once

#include "apps/vyk3d/vyk3d/export/export_data.h"
#include "libvyk/math_types.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class VWindowIfce;
class VDocument;
struct V3dMesh;
struct VykImage;
struct VykProgress;
struct VykView;

namespace Vyk3dApp {
class IImage;
}

class VExportMovieData : public VExportData
{
    Q_OBJECT

public:
    explicit VExportMovieData(VWindowIfce* window);
    ~VExportMovieData() override;

    VWindowIfce* window() const;
    // The document the frames come from: the window's, or without a window the one set here.
    VDocument* document() const;
    void setDocument(VDocument* document);
    int width() const;
    void setWidth(int width);
    int height() const;
    void setHeight(int height);
    void setFrameCount(int count);
    bool turntable() const;
    void setTurntable(bool on);
    bool closed() const;
    void setClosed(bool on);
    bool render() const;
    void setRender(bool on);
    const QString& text() const;
    void setText(const QString& text);
    QColor background() const;
    void setBackground(const QColor& colour);
    void setFileName(const QString& fileName);

    // Views: one per photograph, named "<name> (<index + 1>)", with a copy of its camera when the
    // image is calibrated.
    void addImage(Vyk3dApp::IImage* image, int index);
    // Appends a view; it takes the camera (null for none).
    void addView(const QString& name, VykView* camera, int imageIndex);
    void clearViews();
    QStringList viewNames() const;
    VykView* viewOf(const QString& name) const;
    void choose(const QString& name);
    void unchoose(const QString& name);
    void clearChosen();
    bool isChosen(const QString& name) const;
    int chosenCount() const;
    void setCurrentView(const QString& name);
    QString currentViewName() const;
    VykView* currentView() const;

    // Render: the frame count setting; otherwise the chosen views, or without a choice the views
    // with a camera, whose photographs have pixels.
    int frameCount() const;
    // Photograph frames: the names of the sequence's views that give no frame (their photograph
    // has no pixels, or there is none), in sequence order; empty when rendering.
    QStringList leftOut() const;
    // The text naming the views of leftOut() to the user; empty when none is left out.
    QString leftOutMessage() const;

    // Frames.
    void prepareScene();
    void releaseScene();
    // A new RGBA32 image of the frame size, null without mesh or camera.
    VykImage* renderFrame(const VykView* camera, VykProgress* progress);
    // Pixels of alpha 0 in a four-byte image get the colour (components 0..1).
    static void fillBackground(VykImage* image, const VykVec3& colour);
    VykView* viewAt(double t, int offset) const;
    void cameraAt(VykView* out, double t) const;
    bool runFrames();

    virtual QString fileName() const;
    virtual bool isValidFileName(const QString& name) const;
    virtual QString fileTypeName() const = 0;
    virtual QString extension() const = 0;
    // The title of the file dialog that asks for the output name.
    virtual QString saveDialogTitle() const;
    virtual QStringList fileNames() const = 0;
    virtual bool begin();
    virtual bool addFrame(VykImage* image, int index, VykProgress* progress) = 0;
    virtual bool end();

    void setEnabled(bool on) override;

public slots:
    void doExport() override;

protected:
    // Makes the plain action of the name's keys ("ACN_" + name + ":TTT", ":MIT", ":HKEY", ":WTT").
    void makePlainAction(const char* name);

private:
    struct View {
        QString name;
        VykView* camera; // owned; null for an uncalibrated image
        int imageIndex;
    };

    // The names the photograph frames follow: the chosen ones, else the views with a camera.
    QStringList photoSequence() const;
    // The image index of the view of that name; -1 for none.
    int imageIndexOf(const QString& name) const;
    // Whether the view of that name has a photograph with pixels in the document.
    bool hasPixels(const QString& name) const;
    // Empty when the frames can be made; else the key of the message telling why not.
    const char* renderProblem() const;
    void fillViews();

    VWindowIfce* window_;
    VDocument* document_ = nullptr;
    QString text_;
    int width_ = 320;
    int height_ = 240;
    int frameCount_ = 36;
    VykVec3 background_ { 1, 1, 1 };
    bool lightOn_ = false;
    VykVec3 lightColour_ { 1, 1, 1 };
    VykVec3 lightDirection_ { 0, -1, 0 };
    VykVec3 meshCentre_ { 0, 0, 0 };
    VykVec3 meshScale_ { 1, 1, 1 };
    const V3dMesh* mesh_ = nullptr;
    const VykImage* texture_ = nullptr;
    QString fileName_;
    bool turntable_ = true;
    bool closed_ = true;
    bool render_ = false;
    int currentView_ = 0;
    QList<View> views_;
    QStringList chosen_;
    bool prepared_ = false;
};
