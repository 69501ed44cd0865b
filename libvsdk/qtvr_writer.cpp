#include "libvsdk/qtvr_writer.h"

#include "libvsdk/jpeg_frame.h"
#include "libvsdk/qt_atoms.h"

#include "libvyk/image.h"
#include "libvyk/stream.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kVideoTrack = 1;
constexpr uint32_t kVrTrack = 2;
constexpr uint32_t kObjectTrack = 3;
constexpr uint32_t kTrackFlags = 0x000f; // enabled, in movie, in preview, in poster
constexpr uint32_t kNormalQuality = 512; // the codec quality the frames are described with
constexpr uint16_t kVrMajorVersion = 2;
constexpr uint32_t kNodeId = 1;
// Generous bound on every byte but the frames' JPEG data: the movie atom (a fixed part and the
// sample size table), the media data header and the two VR samples.
constexpr uint64_t kFixedOverhead = 8192;
constexpr uint64_t kMaxFileLength = 0xffffffffu;

// Object movie values: a full turn of pan at one tilt, the view opening on frame 0.
constexpr float kMinPan = 0.0f;
constexpr float kMaxPan = 360.0f;
constexpr float kDefaultPan = 0.0f;
constexpr float kMinTilt = 90.0f;
constexpr float kMaxTilt = -20.0f;
constexpr float kDefaultTilt = 90.0f;
constexpr uint32_t kControlSettings = 0x45; // wrap pan, can zoom, translation

const uint32_t kIdentityMatrix[9] = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };

struct Track {
    uint32_t id;
    uint32_t media; // handler type: 'vide', 'qtvr' or 'obje'
    uint32_t volume; // 8.8 fixed point
    uint32_t reference_type; // 0 for none
    uint32_t reference_track;
    size_t chunk_offset_at = 0; // where the chunk offset is patched
};

} // namespace

struct VsdkQtvr {
    VykStream* stream = nullptr;
    int width = 0;
    int height = 0;
    std::vector<Bytes> frames;
    uint64_t frame_bytes = 0;
};

namespace {

void put_matrix(VsdkAtoms& a)
{
    for (uint32_t v : kIdentityMatrix)
        a.u32(v);
}

void put_handler(VsdkAtoms& a, uint32_t component, uint32_t subtype, const char* name)
{
    a.begin_full(vsdk_fourcc("hdlr"), 0);
    a.u32(component);
    a.u32(subtype);
    a.u32(0); // manufacturer
    a.u32(0); // flags
    a.u32(0); // flags mask
    a.pascal(name, 0);
    a.end();
}

void put_jpeg_description(VsdkAtoms& a, int width, int height)
{
    a.begin(vsdk_fourcc("jpeg"));
    a.zeros(6);
    a.u16(1); // data reference index
    a.u16(0); // version
    a.u16(0); // revision
    a.u32(0); // vendor
    a.u32(0); // temporal quality
    a.u32(kNormalQuality); // spatial quality
    a.u16(static_cast<uint32_t>(width));
    a.u16(static_cast<uint32_t>(height));
    a.u32(0x00480000); // 72 dpi
    a.u32(0x00480000);
    a.u32(0); // data size
    a.u16(1); // frames per sample
    a.pascal("Photo - JPEG", 32);
    a.u16(24); // depth
    a.u16(0xffff); // no colour table
    a.end();
}

// The QuickTime VR world: header, the two imaging modes and the one object node.
void put_world_container(VsdkAtoms& a)
{
    a.begin_container(3);
    a.begin_qt(vsdk_fourcc("vrsc"), 1, 0);
    a.u16(kVrMajorVersion);
    a.u16(0);
    a.u32(0); // name atom id
    a.u32(kNodeId); // default node
    a.u32(0); // world flags
    a.zeros(8);
    a.end();
    a.begin_qt(vsdk_fourcc("imgp"), 1, 2);
    struct Imaging {
        uint32_t mode, quality, direct_draw;
    } const modes[2] = { { 2, 256, 1 }, { 1, 768, 0 } };
    uint32_t id = 1;
    for (const Imaging& m : modes) {
        a.begin_qt(vsdk_fourcc("impn"), id++, 0);
        a.u16(kVrMajorVersion);
        a.u16(0);
        a.u32(m.mode);
        a.u32(7); // valid flags: correction, quality, direct draw
        a.u32(2); // correction
        a.u32(m.quality);
        a.u32(m.direct_draw);
        a.zeros(6 * 4 + 8); // imaging properties, reserved
        a.end();
    }
    a.end();
    a.begin_qt(vsdk_fourcc("vrnp"), 1, 1);
    a.begin_qt(vsdk_fourcc("vrni"), kNodeId, 1);
    a.begin_qt(vsdk_fourcc("nloc"), 1, 0);
    a.u16(kVrMajorVersion);
    a.u16(0);
    a.u32(vsdk_fourcc("obje"));
    a.u32(0); // location flags
    a.u32(0); // location data
    a.zeros(8);
    a.end();
    a.end();
    a.end();
    a.end();
}

void put_node_container(VsdkAtoms& a)
{
    a.begin_container(1);
    a.begin_qt(vsdk_fourcc("ndhd"), 1, 0);
    a.u16(kVrMajorVersion);
    a.u16(0);
    a.u32(vsdk_fourcc("obje"));
    a.u32(kNodeId);
    a.u32(0); // name atom id
    a.u32(0); // comment atom id
    a.zeros(8);
    a.end();
    a.end();
}

void put_object_container(VsdkAtoms& a, uint32_t columns)
{
    a.begin_container(1);
    a.begin_qt(vsdk_fourcc("obji"), 1, 0);
    a.u16(kVrMajorVersion);
    a.u16(0);
    a.u16(1); // movie type: standard object
    a.u16(1); // view states
    a.u16(1); // default view state
    a.u16(1); // mouse-down view state
    a.u32(VSDK_QTVR_FRAME_DURATION); // view duration: one frame
    a.u32(columns);
    a.u32(1); // rows
    a.f32(180.0f); // mouse motion scale
    a.f32(kMinPan);
    a.f32(kMaxPan);
    a.f32(kDefaultPan);
    a.f32(kMinTilt);
    a.f32(kMaxTilt);
    a.f32(kDefaultTilt);
    a.f32(8.0f); // minimum field of view
    a.f32(180.0f); // field of view
    a.f32(180.0f); // default field of view
    a.f32(0.0f); // default view centre
    a.f32(0.0f);
    a.f32(1.0f); // view rate
    a.f32(1.0f); // frame rate
    a.u32(0); // animation settings
    a.u32(kControlSettings);
    a.end();
    a.end();
}

// One track whose samples all lie in one chunk; sizes holds each sample's size.
void put_track(VsdkAtoms& a, Track& track, const VsdkQtvr& q, uint32_t duration, uint32_t sample_duration,
    const std::vector<uint32_t>& sizes, const Bytes& description)
{
    a.begin(vsdk_fourcc("trak"));
    a.begin_full(vsdk_fourcc("tkhd"), kTrackFlags);
    a.u32(0); // created
    a.u32(0); // modified
    a.u32(track.id);
    a.u32(0);
    a.u32(duration);
    a.zeros(8);
    a.u16(0); // layer
    a.u16(0); // alternate group
    a.u16(track.volume);
    a.u16(0);
    put_matrix(a);
    a.u32(static_cast<uint32_t>(q.width) << 16);
    a.u32(static_cast<uint32_t>(q.height) << 16);
    a.end();
    a.begin(vsdk_fourcc("edts"));
    a.begin_full(vsdk_fourcc("elst"), 0);
    a.u32(1);
    a.u32(duration);
    a.u32(0); // media time
    a.u32(0x10000); // rate 1.0
    a.end();
    a.end();
    if (track.reference_type) {
        a.begin(vsdk_fourcc("tref"));
        a.begin(track.reference_type);
        a.u32(track.reference_track);
        a.end();
        a.end();
    }
    a.begin(vsdk_fourcc("mdia"));
    a.begin_full(vsdk_fourcc("mdhd"), 0);
    a.u32(0);
    a.u32(0);
    a.u32(VSDK_QTVR_TIME_SCALE);
    a.u32(duration);
    a.u16(0); // language
    a.u16(0); // quality
    a.end();
    const bool video = track.media == vsdk_fourcc("vide");
    put_handler(a, vsdk_fourcc("mhlr"), track.media, video ? "Video" : "QuickTime VR");
    a.begin(vsdk_fourcc("minf"));
    if (video) {
        a.begin_full(vsdk_fourcc("vmhd"), 1);
        a.u16(0x40); // dither copy
        a.u16(0x8000);
        a.u16(0x8000);
        a.u16(0x8000);
        a.end();
    } else {
        a.begin(vsdk_fourcc("gmhd"));
        a.begin_full(vsdk_fourcc("gmin"), 0);
        a.u16(0x40);
        a.u16(0x8000);
        a.u16(0x8000);
        a.u16(0x8000);
        a.u16(0); // balance
        a.u16(0);
        a.end();
        a.end();
    }
    put_handler(a, vsdk_fourcc("dhlr"), vsdk_fourcc("alis"), "Alias");
    a.begin(vsdk_fourcc("dinf"));
    a.begin_full(vsdk_fourcc("dref"), 0);
    a.u32(1);
    a.begin_full(vsdk_fourcc("alis"), 1); // the data is in this file
    a.end();
    a.end();
    a.end();
    a.begin(vsdk_fourcc("stbl"));
    a.begin_full(vsdk_fourcc("stsd"), 0);
    a.u32(1);
    a.bytes(description.data(), description.size());
    a.end();
    a.begin_full(vsdk_fourcc("stts"), 0);
    a.u32(1);
    a.u32(static_cast<uint32_t>(sizes.size()));
    a.u32(sample_duration);
    a.end();
    a.begin_full(vsdk_fourcc("stsc"), 0);
    a.u32(1);
    a.u32(1); // first chunk
    a.u32(static_cast<uint32_t>(sizes.size())); // samples per chunk
    a.u32(1); // sample description
    a.end();
    a.begin_full(vsdk_fourcc("stsz"), 0);
    a.u32(0); // sizes differ
    a.u32(static_cast<uint32_t>(sizes.size()));
    for (uint32_t s : sizes)
        a.u32(s);
    a.end();
    a.begin_full(vsdk_fourcc("stco"), 0);
    a.u32(1);
    track.chunk_offset_at = a.position();
    a.u32(0);
    a.end();
    a.end(); // stbl
    a.end(); // minf
    a.end(); // mdia
    a.end(); // trak
}

// A sample description of the type: the 16-byte header, then the extra bytes.
Bytes sample_description(uint32_t type, const Bytes& extra)
{
    Bytes out;
    VsdkAtoms a(out);
    a.begin(type);
    a.zeros(6);
    a.u16(1); // data reference index
    a.bytes(extra.data(), extra.size());
    a.end();
    return out;
}

bool write_all(VykStream* stream, const uint8_t* data, size_t n)
{
    return vyk_stream_write(stream, data, static_cast<int64_t>(n)) == static_cast<int64_t>(n);
}

bool write_movie(const VsdkQtvr& q)
{
    const uint32_t n = static_cast<uint32_t>(q.frames.size());
    const uint32_t duration = n * VSDK_QTVR_FRAME_DURATION;

    Bytes world, node, object;
    {
        VsdkAtoms w(world), nd(node), ob(object);
        put_world_container(w);
        put_node_container(nd);
        put_object_container(ob, n);
    }
    std::vector<uint32_t> frame_sizes;
    frame_sizes.reserve(n);
    for (const Bytes& f : q.frames)
        frame_sizes.push_back(static_cast<uint32_t>(f.size()));

    Track tracks[3] = {
        { kVideoTrack, vsdk_fourcc("vide"), 0, 0, 0 },
        { kVrTrack, vsdk_fourcc("qtvr"), 0x100, vsdk_fourcc("obje"), kObjectTrack },
        { kObjectTrack, vsdk_fourcc("obje"), 0, vsdk_fourcc("imgt"), kVideoTrack },
    };

    Bytes moov;
    VsdkAtoms a(moov);
    a.begin(vsdk_fourcc("moov"));
    a.begin_full(vsdk_fourcc("mvhd"), 0);
    a.u32(0); // created
    a.u32(0); // modified
    a.u32(VSDK_QTVR_TIME_SCALE);
    a.u32(duration);
    a.u32(0x10000); // rate 1.0
    a.u16(0x100); // volume 1.0
    a.zeros(10);
    put_matrix(a);
    a.zeros(6 * 4); // preview, poster, selection and current times
    a.u32(kObjectTrack + 1); // next track id
    a.end();
    {
        Bytes jpeg;
        VsdkAtoms d(jpeg);
        put_jpeg_description(d, q.width, q.height);
        put_track(a, tracks[0], q, duration, VSDK_QTVR_FRAME_DURATION, frame_sizes, jpeg);
    }
    put_track(a, tracks[1], q, duration, duration, { static_cast<uint32_t>(node.size()) },
        sample_description(vsdk_fourcc("qtvr"), world));
    put_track(a, tracks[2], q, duration, duration, { static_cast<uint32_t>(object.size()) },
        sample_description(vsdk_fourcc("obje"), {}));
    a.begin(vsdk_fourcc("udta"));
    a.begin(vsdk_fourcc("ctyp"));
    a.u32(vsdk_fourcc("qtvr"));
    a.end();
    a.end();
    a.end(); // moov

    const uint64_t data_size = q.frame_bytes + node.size() + object.size();
    const uint64_t file_size = moov.size() + 8 + data_size;
    if (file_size > kMaxFileLength)
        return false;
    uint64_t offset = moov.size() + 8;
    a.patch_u32(tracks[0].chunk_offset_at, static_cast<uint32_t>(offset));
    offset += q.frame_bytes;
    a.patch_u32(tracks[1].chunk_offset_at, static_cast<uint32_t>(offset));
    offset += node.size();
    a.patch_u32(tracks[2].chunk_offset_at, static_cast<uint32_t>(offset));

    Bytes mdat;
    VsdkAtoms m(mdat);
    m.u32(static_cast<uint32_t>(8 + data_size));
    m.u32(vsdk_fourcc("mdat"));
    bool ok = write_all(q.stream, moov.data(), moov.size()) && write_all(q.stream, mdat.data(), mdat.size());
    for (const Bytes& f : q.frames)
        ok = ok && write_all(q.stream, f.data(), f.size());
    ok = ok && write_all(q.stream, node.data(), node.size())
        && write_all(q.stream, object.data(), object.size());
    return ok && !vyk_stream_error(q.stream);
}

} // namespace

VsdkQtvr* vsdk_qtvr_new(VykStream* stream, int width, int height)
{
    if (!stream || width < 1 || height < 1 || width > VSDK_QTVR_MAX_SIDE || height > VSDK_QTVR_MAX_SIDE)
        return nullptr;
    VsdkQtvr* q = new (std::nothrow) VsdkQtvr;
    if (q) {
        q->stream = stream;
        q->width = width;
        q->height = height;
    }
    return q;
}

int vsdk_qtvr_add_frame(VsdkQtvr* qtvr, const VykImage* image)
{
    if (!qtvr || !image || image->width != qtvr->width || image->height != qtvr->height)
        return 0;
    Bytes jpeg;
    if (!vsdk_encode_jpeg_frame(image, VSDK_QTVR_JPEG_QUALITY, jpeg))
        return 0;
    const uint64_t frame_bytes = qtvr->frame_bytes + jpeg.size();
    const uint64_t table_bytes = 4 * static_cast<uint64_t>(qtvr->frames.size() + 1);
    if (frame_bytes + table_bytes + kFixedOverhead > kMaxFileLength)
        return 0;
    try {
        qtvr->frames.push_back(std::move(jpeg));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    qtvr->frame_bytes = frame_bytes;
    return 1;
}

int vsdk_qtvr_finish(VsdkQtvr* qtvr)
{
    if (!qtvr)
        return 0;
    int ok = 0;
    if (!qtvr->frames.empty()) {
        try {
            ok = write_movie(*qtvr) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            ok = 0;
        }
    }
    delete qtvr;
    return ok;
}

void vsdk_qtvr_free(VsdkQtvr* qtvr)
{
    delete qtvr;
}
