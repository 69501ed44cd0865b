// The results of the processing steps: each carries what its step computed and hands it to the
// document when the document applies it on the GUI thread.
//
// Ownership: a result owns what it carries until apply hands it over; its destructor frees what
// is still its own (a calibration record whose image is gone, anything of a result never applied).
// Made on the worker thread, applied and deleted on the GUI thread.
#pragma once

#include "worker_result.h"

#include "component/unknown.h"

#include <QString>

struct V3dChartList;
struct V3dMesh;
struct V3dVertexMap;
struct V3dVolume;
struct VykCalib;
struct VykImage;

namespace Vyk3dApp {
class IImage;
}

// A loaded photograph, or only its path when it could not be read.
class VLoadImageResult : public VWorkerResult
{
public:
    // image is empty when the file could not be read.
    VLoadImageResult(const QString& fileName, Vcom::Ref<Vyk3dApp::IImage> image);
    void apply(VDocument* document) override;

    QString fileName;
    Vcom::Ref<Vyk3dApp::IImage> image;
};

class VCalibResult : public VWorkerResult
{
public:
    VCalibResult(int imageId, VykCalib* record);
    ~VCalibResult() override;
    void apply(VDocument* document) override;
    // Against the calibrate step's inputs of the image (true when the image is gone: nothing to
    // apply to).
    bool isCurrent(VDocument* document) const override;

    int imageId;
    VykCalib* record;
};

class VVoxelResult : public VWorkerResult
{
public:
    explicit VVoxelResult(V3dVolume* volume);
    ~VVoxelResult() override;
    void apply(VDocument* document) override;

    V3dVolume* volume;
};

// The mesh step sends a mesh alone; the progressive-mesh step a copy with its map.
class VMeshResult : public VWorkerResult
{
public:
    VMeshResult(V3dMesh* mesh, V3dVertexMap* map);
    ~VMeshResult() override;
    void apply(VDocument* document) override;

    V3dMesh* mesh;
    V3dVertexMap* map;
};

class VAtlasResult : public VWorkerResult
{
public:
    VAtlasResult(V3dMesh* mesh, V3dChartList* atlas);
    ~VAtlasResult() override;
    void apply(VDocument* document) override;

    V3dMesh* mesh;
    V3dChartList* atlas;
};

class VTextureResult : public VWorkerResult
{
public:
    explicit VTextureResult(VykImage* texture);
    ~VTextureResult() override;
    void apply(VDocument* document) override;

    VykImage* texture;
};
