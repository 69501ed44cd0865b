// VImage: one photograph of the project as a component and a Qt object.
//
// It holds the pixels (BGRA32 with the mask byte, never longer than 1024 on a side: larger
// pictures are scaled down on arrival and the calibration follows), the calibration as its tree
// child (VCalib), the per-image settings (name, group name, use for voxel and texture, export
// camera and camera name, calibration fixed, marker mode) and three display pictures (thumbnail,
// calibration overlay, mask overlay) built as QImages and turned into QPixmaps on request. Its
// record in the project file is written and read by write and read.
//
// Mask changes are applied inside the paint bracket (beginPaint, paint, endPaint) and announced
// once per changed mask bit at endPaint. Setters emit their signal only when the value changes.
//
// Ownership: created by class ID with one reference (Vcom::createInstance with CLSID_VImage);
// setPixels takes the image it is given; maskPlane and pixelsWithAlpha return new images for the
// caller to free; acquirePixels lends the pixel store until releasePixels (held as a
// Vyk3dApp::PixelLoan), and a store replaced while lent out (setPixels, scale) is freed only when
// the last loan is released; a release without an outstanding loan does nothing; pixmap() is
// owned by the image.
//
// Threads: the worker creates and fills images before they are listed and reads listed images'
// pixels; the GUI thread changes listed images only inside the document's change bracket.
// Component signals run in the changing thread. The calibration has its own lock (calib() takes
// it), the acquire count and the pixel store pointer their data mutex, scale runs under the
// image's receiver lock; pixmap() belongs to the GUI thread.
#pragma once

#include "apps/vyk3d/vyk3d/document/component_ids.h"
#include "component/name.h"
#include "component/properties.h"
#include "component/signal.h"
#include "component/transform.h"
#include "component/tree.h"
#include "libvqt/vqtcore/image_interfaces.h"

#include <QObject>

#include <cstdint>

// Record tags of an image in the project file.
constexpr unsigned VCHUNK_IMAGE = 0x80002000u;
constexpr unsigned VCHUNK_IMAGE_NAME8 = 0x2001u;
constexpr unsigned VCHUNK_IMAGE_SIZE = 0x2002u;
constexpr unsigned VCHUNK_IMAGE_RGBA = 0x2003u;
constexpr unsigned VCHUNK_IMAGE_NO_TEXTURE = 0x2005u;
constexpr unsigned VCHUNK_IMAGE_CALIB_FIXED = 0x2006u;
constexpr unsigned VCHUNK_IMAGE_PNG_ALPHA = 0x2007u;
constexpr unsigned VCHUNK_IMAGE_NO_VOXEL = 0x2008u;
constexpr unsigned VCHUNK_IMAGE_PNG_MASK = 0x2009u;
constexpr unsigned VCHUNK_IMAGE_NAME = 0x200Au;
constexpr unsigned VCHUNK_IMAGE_NO_EXPORT_CAMERA = 0x200Bu;
constexpr unsigned VCHUNK_IMAGE_CAMERA_NAME = 0x200Cu;
constexpr unsigned VCHUNK_IMAGE_GROUP_NAME = 0x200Du;

// Pictures in an image record decode only up to this many pixels.
constexpr int64_t VIMAGE_RECORD_MAX_PIXELS = int64_t(1) << 26;

class VImage : public QObject,
               public virtual Vcom::CName,
               public virtual Vcom::CTree,
               public virtual Vcom::CTransform,
               public virtual Vcom::CProperties,
               public virtual Vyk3dApp::IImage,
               public Vcom::Slots<>,
               public virtual Vyk3dApp::IImageData,
               public virtual Vyk3dApp::IImagePaint,
               public virtual Vyk3dApp::IImageAdjust
{
    Q_OBJECT

public:
    VImage();
    ~VImage() override;

    // Vcom::IUnknown: every interface above but Vcom::ILock.
    bool QueryInterface(const GUID& interfaceId, void** out) override;
    const char* className() override;
    const GUID* classId() override;

    // Vcom::ITransform: the calibration's pose times the placement through the group.
    void worldMatrix(VykMat4* matrix) override;

    // Vyk3dApp::IImage
    void setPixels(VykImage* pixels, bool alphaIsMask) override;
    bool load(const QString& fileName, int fileType) override;
    bool read(VykStream* stream, VykProgress* progress) override;
    bool write(VykStream* stream, VykProgress* progress) override;
    bool hasMask() override;
    void autoMask() override;
    void scale(double factor) override;
    VCalib* calib() override;
    void setCalibration(VykCalib* record) override;
    void setCalibQuality(double quality) override;
    void setExportCamera(const bool& on) override;
    void setCameraName(const Vfc::String& name) override;
    Vfc::String cameraName() override;
    void setGroupName(const QString& name) override;
    void setUseForVoxel(bool on) override;
    void setUseForTexture(bool on) override;
    bool setData(const VykImage* source, bool maskChanged) override;
    void setManualCalib(bool on) override;
    void setMarkerMode(bool on) override;
    bool markerMode() override;
    int id() override;
    const QString& groupName() override;
    int width() override;
    int height() override;
    QPixmap* pixmap(int index) override;
    VykImage* maskPlane(int bit) override;
    VykImage* maskPlane(int bit, const VykRect* rect) override;
    bool isCalibrated() override;
    void setCalibFixed(bool on) override;
    bool calibFixed() override;
    double calibQuality() override;
    bool exportCamera() override;
    QString displayCameraName(bool useDefault) override;
    bool useForVoxel() override;
    bool useForTexture() override;
    int thumbnailWidth() override;
    int thumbnailHeight() override;
    VykImage* pixelsWithAlpha(unsigned format) override;
    bool isPainting() override;
    void makeOverlay(int kind) override;
    Vcom::Signal<Vyk3dApp::ImageGroupChange>* groupChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* dataChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* objectMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* textureOnMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* textureOffMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* detailMaskChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* calibChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* useForVoxelChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImage*>* useForTextureChangedSignal() override;
    uint64_t contentHash(unsigned planes) override;

    // Vyk3dApp::IImageData
    const VykImage* acquirePixels() override;
    void releasePixels() override;
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsChangedSignal() override;
    Vcom::Signal<Vyk3dApp::IImageData*>* pixelsReleasedSignal() override;

    // Vyk3dApp::IImagePaint
    void beginPaint() override;
    void endPaint() override;
    void cancelPaint() override;
    void paint(VMaskOp* op) override;

    // Vyk3dApp::IImageAdjust
    void beginAdjust() override;
    void endAdjust() override;
    void cancelAdjust() override;
    void brightnessContrast(double brightness, double contrast) override;
    void rgb(double red, double green, double blue, double fourth) override;

    // The number of outstanding acquirePixels.
    int acquireCount();

signals:
    void exportCameraChanged(int list_index, bool is_exported);
    void cameraNameChanged(int list_index, const QString& camera_name);

private:
    struct Data;
    Data* d_;

    // setPixels, where maskStored says that the fourth byte is a mask the user kept: an empty one
    // stays empty instead of being replaced by the automatic mask.
    void takePixels(VykImage* pixels, bool alphaIsMask, bool maskStored);
    void onCalibChanged(VCalib* calib);
    void emitMaskSignals(unsigned maskBits);
    void rebuildThumbnail();
    void rebuildCalibOverlay();
    void storePicture(int index, const QImage& picture);
};
