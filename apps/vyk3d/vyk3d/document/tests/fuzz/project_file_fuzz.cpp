// Reads any input as a project file into a fresh document; a project that was read is saved again
// and must read back. The mutator works on the file's chunk tree (chunk_tree.h), so that most
// mutated inputs keep their sizes and reach the record readers.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image.h"
#include "apps/vyk3d/vyk3d/document/image_group.h"
#include "apps/vyk3d/vyk3d/document/mesh_holder.h"
#include "apps/vyk3d/vyk3d/document/tests/fuzz/chunk_tree.h"
#include "apps/vyk3d/vyk3d/document/tests/processor_limit.h"
#include "apps/vyk3d/vyk3d/document/voxel.h"
#include "calibration/calib_record.h"
#include "geometry/chart.h"
#include "geometry/mesh.h"
#include "geometry/progressive_mesh.h"
#include "geometry/volume.h"
#include "libvqt/vqt/library_init.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

// libFuzzer's byte mutator; absent where the target runs over its corpus only, which never mutates.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size) __attribute__((weak));

namespace {

// The tags of the project file's records and of what they hold; those without a public name are
// the project's own leaves, the settings' (0x1101-0x1114) and the pattern's (0x1201-0x1204).
constexpr uint32_t kTags[] = { 0x80443356u, 0x1002u, 0x1003u, 0x1004u, 0x80001500u,
    // settings
    0x80001100u, 0x1101u, 0x1102u, 0x1103u, 0x1104u, 0x1105u, 0x1106u, 0x1107u, 0x1108u, 0x1109u, 0x1110u,
    0x1111u, 0x1112u, 0x1113u, 0x1114u,
    // pattern
    0x80001200u, 0x1201u, 0x1202u, 0x1203u, 0x1204u,
    // group and plane
    VCHUNK_GROUP, VCHUNK_GROUP_NAME, VCHUNK_GROUP_COLOR, VCHUNK_GROUP_MATRIX, VCHUNK_GROUP_REGISTERED,
    VCHUNK_PLANE, VCHUNK_PLANE_NAME, VCHUNK_PLANE_POINT, VCHUNK_PLANE_NORMAL,
    // image, calibration and markers
    VCHUNK_IMAGE, VCHUNK_IMAGE_NAME8, VCHUNK_IMAGE_SIZE, VCHUNK_IMAGE_RGBA, VCHUNK_IMAGE_NO_TEXTURE,
    VCHUNK_IMAGE_CALIB_FIXED, VCHUNK_IMAGE_PNG_ALPHA, VCHUNK_IMAGE_NO_VOXEL, VCHUNK_IMAGE_PNG_MASK,
    VCHUNK_IMAGE_NAME, VCHUNK_IMAGE_NO_EXPORT_CAMERA, VCHUNK_IMAGE_CAMERA_NAME, VCHUNK_IMAGE_GROUP_NAME,
    VYK_CHUNK_CALIB, VYK_CHUNK_CALIB_CAMERA, VYK_CHUNK_CALIB_MARKS, VYK_CHUNK_CALIB_PAIRS,
    VYK_CHUNK_CALIB_ELLIPSES, VYK_CHUNK_CALIB_ERROR, VCHUNK_CALIB_MANUAL, VCHUNK_CALIB_MANUAL_POINTS,
    VCHUNK_CALIB_MARKER, VCHUNK_CALIB_MARKER_NAME, VCHUNK_CALIB_MARKER_POSITION,
    // voxel model and meshes
    VCHUNK_VOXEL, V3D_VOLUME_CHUNK_TAG, VCHUNK_MESH, VCHUNK_MESH_PROGRESSIVE, VCHUNK_MESH_TEXTURED,
    VCHUNK_MESH_VERTICES, VCHUNK_MESH_TEXTURE, V3D_MESH_CHUNK_TAG, V3D_VERTEXMAP_CHUNK_TAG,
    V3D_CHART_CHUNK_TAG, V3D_CHARTLIST_CHUNK_TAG };

// Saving commits its file with a sync, which takes milliseconds on a disk: the files go to a
// memory file system where there is one.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return base + QStringLiteral("/project_file_fuzz-XXXXXX");
}

// A document whose worker's pool has no threads of its own: reading and saving need no step of the
// pipeline, and a pool of one thread per processor, started and joined for every document, costs
// more than everything else the target does.
std::unique_ptr<VDocument> newDocument()
{
    ProcessorLimit one(1);
    return std::make_unique<VDocument>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "project_file_fuzz";
    static char* argv[] = { name, nullptr };
    // The application object ends at exit, and with it the icon registry the commands use. Without
    // the glib event loop: it keeps what the event dispatcher of each document's worker thread
    // allocated in caches of its own, which libFuzzer takes for memory that the input leaked (it
    // gives up looking for leaks after a thousand of them).
    static const bool ready
        = qputenv("QT_QPA_PLATFORM", "offscreen") && qputenv("QT_NO_GLIB", "1") && Vqt::initLibrary();
    static QGuiApplication app(argc, argv);
    (void)ready;
    static QTemporaryDir dir(scratchTemplate());
    if (!dir.isValid()) {
        std::fprintf(stderr, "project_file_fuzz: no scratch folder\n");
        std::abort();
    }
    const QString input = dir.filePath(QStringLiteral("input.v3d"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const std::unique_ptr<VDocument> doc = newDocument();
    if (doc->load(input)) {
        const QString output = dir.filePath(QStringLiteral("output.v3d"));
        if (doc->save(output) && !newDocument()->load(output))
            std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed)
{
    static const chunk_tree::Mutator mutator { LLVMFuzzerMutate, kTags, std::size(kTags) };
    return chunk_tree::mutate(mutator, data, size, max_size, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t first_size, const uint8_t* second,
    size_t second_size, uint8_t* out, size_t max_out, unsigned int seed)
{
    return chunk_tree::cross_over(first, first_size, second, second_size, out, max_out, seed);
}
