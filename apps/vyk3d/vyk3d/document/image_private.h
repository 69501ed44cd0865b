// The private part of VImage, shared by the files that implement it (image.cpp, the record in
// image_record.cpp, the display pictures in image_pixmaps.cpp). Nothing outside them includes it.
#pragma once

#include "apps/vyk3d/vyk3d/document/image.h"
#include "component/unknown.h"
#include "component/vfc_mutex.h"

#include <QImage>
#include <QMutex>
#include <QPixmap>

#include <vector>

class VCalib;

struct VImage::Data {
    int id = 0;
    int acquireCount = 0;
    // Guards the acquire count, the pixel store pointer and the stores retired while lent out.
    Vfc::Mutex dataMutex { true };
    // Replaced pixel stores that acquirePixels had lent out: they stay alive until the last
    // outstanding releasePixels.
    std::vector<VykImage*> retiredPixels;
    unsigned changedBits = 0;
    bool calibFixed = false;
    bool markerMode = false;
    VykImage* pixels = nullptr;
    int thumbWidth = 0;
    int thumbHeight = 0;
    // Pictures are made as QImages in whatever thread changes the image; pixmap() turns them into
    // QPixmaps on the GUI thread when they are newer than the pixmap.
    QMutex pictureMutex;
    QImage pictures[3];
    bool pictureNew[3] = { false, false, false };
    QPixmap* pixmaps[3] = { nullptr, nullptr, nullptr };
    // A child of the image's tree too, which holds a reference of its own.
    Vcom::Ref<VCalib> calib;
    double quality = 0.0;
    bool exportCamera = true;
    Vfc::String cameraName;
    bool useForVoxel = true;
    bool useForTexture = true;
    int paintDepth = 0;
    QString groupName;
    Vcom::Signal<Vyk3dApp::ImageGroupChange> groupChanged;
    Vcom::Signal<Vyk3dApp::IImage*> dataChanged;
    Vcom::Signal<Vyk3dApp::IImage*> objectMaskChanged;
    Vcom::Signal<Vyk3dApp::IImage*> textureOnMaskChanged;
    Vcom::Signal<Vyk3dApp::IImage*> textureOffMaskChanged;
    Vcom::Signal<Vyk3dApp::IImage*> detailMaskChanged;
    Vcom::Signal<Vyk3dApp::IImage*> calibChanged;
    Vcom::Signal<Vyk3dApp::IImage*> useForVoxelChanged;
    Vcom::Signal<Vyk3dApp::IImage*> useForTextureChanged;
    Vcom::Signal<Vyk3dApp::IImageData*> pixelsChanged;
    Vcom::Signal<Vyk3dApp::IImageData*> pixelsReleased;

    // Under the data mutex: how often the pixel store was written, and the plane fingerprints
    // (contentHash) taken at some count of writes, which hold while the count stays.
    uint64_t writes = 0;
    struct PlaneHash {
        unsigned planes = 0;
        uint64_t writes = ~uint64_t(0);
        uint64_t hash = 0;
    };
    PlaneHash planeHashes[4];
    int nextPlaneHash = 0;

    // Makes store the pixel store and lets go of the old one: freed at once, or kept until the
    // last loan is released when acquirePixels has lent pixels out. Takes the data mutex.
    void replacePixels(VykImage* store);
    // Every write of the pixel store ends with it, whoever wrote: the fingerprints are taken anew.
    // Takes the data mutex.
    void touched();
};

// The thumbnail size of a width x height picture: it fits 192 x 144 and touches two of its sides.
void vdoc_thumbnail_size(int width, int height, int* thumbWidth, int* thumbHeight);
