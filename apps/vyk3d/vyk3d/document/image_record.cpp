// The record of an image in the project file: writing and reading VImage.
#include "apps/vyk3d/vyk3d/document/calib.h"
#include "apps/vyk3d/vyk3d/document/document.h"
#include "apps/vyk3d/vyk3d/document/image_private.h"
#include "apps/vyk3d/vyk3d/document/record_io.h"
#include "calibration/calib_record.h"
#include "libvqt/vqtcore/vqt_string.h"
#include "libvyk/chunk.h"
#include "libvyk/image.h"
#include "libvyk/image_convert.h"
#include "libvyk/png_codec.h"
#include "libvyk/progress.h"
#include "libvyk/stream.h"
#include "libvyk/stream_memory.h"
#include "libvyk/ustring.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ImagePtr = VykImagePtr;

struct StreamDeleter {
    void operator()(VykStream* stream) const { vyk_memstream_free(stream); }
};

struct StringDeleter {
    void operator()(VykString* s) const { vyk_string_free(s); }
};
using StringPtr = std::unique_ptr<VykString, StringDeleter>;

bool writeFlag(uint32_t tag, bool on, VykStream* stream)
{
    return vyk_chunk_write_flag(tag, on ? 1 : 0, stream) != 0;
}

// The factor by which setPixels shrinks a picture of this size.
double storedScale(const VykImage* image)
{
    const int longer = std::max(image->width, image->height);
    return longer <= 1024 ? 1.0 : 1024.0 / longer;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Decodes the PNG that fills the current leaf. The decoder sees only the leaf's bytes, and a
// picture announcing more than VIMAGE_RECORD_MAX_PIXELS is refused before anything is inflated.
VykImage* readLeafPng(const VykChunk* chunk, VykStream* stream)
{
    const int64_t n = static_cast<int64_t>(chunk->size) - 8;
    if (n < 24)
        return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (vyk_stream_read(stream, bytes.data(), n) != n)
        return nullptr;
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        const int64_t w = bigEndian32(bytes.data() + 16);
        const int64_t h = bigEndian32(bytes.data() + 20);
        // Each side is checked before the product is formed: two sides near 2^32 would overflow it.
        if (w > VIMAGE_RECORD_MAX_PIXELS || h > VIMAGE_RECORD_MAX_PIXELS || w * h > VIMAGE_RECORD_MAX_PIXELS)
            return nullptr;
    }
    std::unique_ptr<VykStream, StreamDeleter> memory(vyk_memstream_new(bytes.data(), n));
    return memory ? vyk_image_read_png(memory.get()) : nullptr;
}

void showLoadText(VykProgress* progress, const Vfc::String& name)
{
    if (!progress)
        return;
    const QString text
        = QCoreApplication::translate("VImage", "Loading image %1", "ACN_LoadImages:LoadInfo_MSG")
              .arg(VqtString(name).toQString());
    vyk_progress_set_text(progress, text.toUtf8().constData());
}

} // namespace

bool VImage::write(VykStream* stream, VykProgress* progress)
{
    VykChunk record {};
    if (!vyk_chunk_begin(&record, VCHUNK_IMAGE, stream))
        return false;
    const Vfc::String name = getName();
    if (!vyk_chunk_write_string(VCHUNK_IMAGE_NAME, name.handle(), stream))
        return false;
    VykChunk size = { VCHUNK_IMAGE_SIZE, 16, 0, 0 };
    if (!vyk_chunk_write_header(&size, stream) || !vyk_stream_write_s32(stream, width())
        || !vyk_stream_write_s32(stream, height()))
        return false;

    // The PNG is made in memory first so that its chunk header carries the exact length.
    ImagePtr rgba(d_->pixels ? vyk_image_convert(d_->pixels, VYK_PIXEL_RGBA32) : nullptr);
    if (!rgba)
        return false;
    std::unique_ptr<VykStream, StreamDeleter> png(
        vyk_memstream_new(nullptr, static_cast<int64_t>(rgba->width) * rgba->height * 4 + 65536));
    if (!png || !vyk_image_write_png(rgba.get(), png.get(), 1))
        return false;
    const int64_t m = vyk_memstream_get_size(png.get());
    if (m + 8 > 0xffffffffLL)
        return false;
    VykChunk pixels = { VCHUNK_IMAGE_PNG_MASK, static_cast<uint32_t>(m + 8), 0, 0 };
    if (!vyk_chunk_write_header(&pixels, stream)
        || vyk_stream_write(stream, vyk_memstream_get_data(png.get()), m) != m)
        return false;

    if (!writeFlag(VCHUNK_IMAGE_NO_VOXEL, !d_->useForVoxel, stream)
        || !writeFlag(VCHUNK_IMAGE_NO_TEXTURE, !d_->useForTexture, stream)
        || !writeFlag(VCHUNK_IMAGE_CALIB_FIXED, d_->calibFixed, stream))
        return false;
    // The calibration's own result does not decide the record's; a stream it broke fails the
    // writes below.
    d_->calib->save(stream, progress);
    if (!writeFlag(VCHUNK_IMAGE_NO_EXPORT_CAMERA, !d_->exportCamera, stream))
        return false;
    if (!vyk_chunk_write_string(VCHUNK_IMAGE_CAMERA_NAME, d_->cameraName.handle(), stream))
        return false;
    VqtString group(d_->groupName);
    if (!vyk_chunk_write_string(VCHUNK_IMAGE_GROUP_NAME, group.handle(), stream))
        return false;
    return vyk_chunk_end(&record, stream) != 0;
}

bool VImage::read(VykStream* stream, VykProgress* progress)
{
    d_->groupName.clear();
    d_->exportCamera = true;
    double pendingScale = 1.0;
    int32_t rawWidth = 0;
    int32_t rawHeight = 0;

    VykChunk record {};
    if (!vyk_chunk_open(&record, VCHUNK_IMAGE, stream))
        return false;
    while (vyk_chunk_next(&record, stream)) {
        if (vyk_progress_is_cancelled(progress))
            return false;
        const uint32_t size = record.size;
        switch (record.tag) {
        case VCHUNK_IMAGE_NAME8: {
            char text[128] = {};
            if (!vdoc_read_leaf_cstring(&record, stream, text, sizeof text))
                return false;
            setName(Vfc::String(text));
            showLoadText(progress, getName());
            if (size != std::strlen(text) + 9)
                return false;
            break;
        }
        case VCHUNK_IMAGE_SIZE:
            if (size != 16)
                return false;
            rawWidth = vyk_stream_read_s32(stream);
            rawHeight = vyk_stream_read_s32(stream);
            if (rawWidth <= 0 || rawHeight <= 0)
                return false;
            break;
        case VCHUNK_IMAGE_RGBA: {
            // Unsigned 64 bits hold the byte count of any two positive 32-bit sides.
            if (rawWidth <= 0 || rawHeight <= 0
                || static_cast<uint64_t>(size)
                    != static_cast<uint64_t>(rawWidth) * static_cast<uint64_t>(rawHeight) * 4 + 8)
                return false;
            ImagePtr image(vyk_image_new(VYK_PIXEL_RGBA32, rawWidth, rawHeight));
            const int64_t n = static_cast<int64_t>(size) - 8;
            if (!image || vyk_stream_read(stream, image->pixels, n) != n)
                return false;
            pendingScale = storedScale(image.get());
            // Raw pixels always carry their alpha: the mask as stored, an empty one included.
            takePixels(image.release(), true, true);
            break;
        }
        case VCHUNK_IMAGE_NO_TEXTURE:
            if (size != 8)
                return false;
            d_->useForTexture = false;
            break;
        case VCHUNK_IMAGE_CALIB_FIXED:
            if (size != 8)
                return false;
            d_->calibFixed = true;
            break;
        case VCHUNK_IMAGE_NO_VOXEL:
            if (size != 8)
                return false;
            d_->useForVoxel = false;
            break;
        case VCHUNK_IMAGE_NO_EXPORT_CAMERA:
            if (size != 8)
                return false;
            d_->exportCamera = false;
            break;
        case VCHUNK_IMAGE_PNG_ALPHA:
        case VCHUNK_IMAGE_PNG_MASK: {
            VykImage* image = readLeafPng(&record, stream);
            if (!image)
                return false;
            pendingScale = storedScale(image);
            // The older record stores an opacity, the newer one the mask byte itself. Either is the
            // mask the user left, also when it is empty; only a picture without an alpha channel
            // (the decoder gives gray or RGB) carries none and gets the automatic mask.
            const bool maskStored = image->format == VYK_PIXEL_RGBA32;
            takePixels(image, record.tag == VCHUNK_IMAGE_PNG_ALPHA, maskStored);
            break;
        }
        case VCHUNK_IMAGE_NAME:
        case VCHUNK_IMAGE_CAMERA_NAME:
        case VCHUNK_IMAGE_GROUP_NAME: {
            StringPtr text(vyk_string_new());
            if (!text || !vdoc_read_leaf_string(&record, stream, text.get()))
                return false;
            const Vfc::String value(text.get());
            if (record.tag == VCHUNK_IMAGE_NAME) {
                setName(value);
                showLoadText(progress, value);
            } else if (record.tag == VCHUNK_IMAGE_CAMERA_NAME) {
                setCameraName(value);
            } else {
                d_->groupName = VqtString(value).toQString();
            }
            if (size != vdoc_string_leaf_size(vyk_string_length(text.get())))
                return false;
            break;
        }
        case VCHUNK_CALIB_MANUAL:
            VLocked<VCalib>::acquire(d_->calib.get())->enableManual(true);
            break;
        case VCHUNK_CALIB_MANUAL_POINTS:
            // Follows the manual flag and replaces the points it rebuilt from the record.
            if (!d_->calib->loadManualPoints(&record, stream))
                return false;
            break;
        case VYK_CHUNK_CALIB: {
            VykCalib* camera = vyk_calib_new();
            vyk_stream_set_progress(stream, progress);
            if (!camera || !vyk_calib_read(camera, stream)) {
                vyk_calib_free(camera);
                return false;
            }
            setCalibration(camera);
            break;
        }
        case VCHUNK_CALIB_MARKER:
            // A marker without a name is dropped; the rest of the record still counts.
            if (!d_->calib->loadMarker(stream, progress) && vyk_progress_is_cancelled(progress))
                return false;
            break;
        default:
            break;
        }
        if (vyk_stream_error(stream))
            return false;
    }
    // A child that ran past the record, or a stream that failed, ends the iteration early.
    if (vyk_stream_error(stream) || record.cursor != record.end)
        return false;
    VLocked<VCalib>::acquire(d_->calib.get())->scale(pendingScale);
    return vyk_chunk_skip(&record, stream) != 0;
}
