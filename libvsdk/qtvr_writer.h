// The QuickTime VR object movie writer: frame images become one self-contained QuickTime movie
// that a player shows as an object turned by dragging, one frame per view.
//
// The file holds the movie atom before the media data. Its tracks: 1, the video track (media
// 'vide', time scale 600) with each frame as one Photo-JPEG sample ('jpeg', libjpeg quality 75)
// lasting 60 units, a tenth of a second; 2, the QuickTime VR track ('qtvr'), whose sample
// description carries the world container (world header 'vrsc', imaging parent 'imgp' with two
// 'impn', node parent 'vrnp' with 'vrni' 1 and its 'nloc') and whose one sample is the node
// container ('ndhd'), lasting the whole movie; 3, the object track ('obje'), whose one sample is
// the object container ('obji'). Track references lead from the VR track to the object track
// ('obje') and from the object track to the video track ('imgt'); the movie's user data names the
// VR controller ('ctyp' = 'qtvr'). The object has one row and a column per frame added, panning
// 0 to 360 degrees, so frame k shows at pan 360 k / columns; it opens at pan 0 and tilt 90.
//
// Every frame must have the size given to vsdk_qtvr_new. Frames are coded when added and kept in
// memory until vsdk_qtvr_finish writes the whole file to the stream.
//
// Ownership: the writer never owns the stream; vsdk_qtvr_finish and vsdk_qtvr_free end the
// writer. A writer belongs to one thread at a time; different writers are independent.
#pragma once

struct VykImage;
struct VykStream;
struct VsdkQtvr;

constexpr int VSDK_QTVR_TIME_SCALE = 600;
constexpr int VSDK_QTVR_FRAME_DURATION = 60;
constexpr int VSDK_QTVR_JPEG_QUALITY = 75;
// The largest frame side: the JPEG limit.
constexpr int VSDK_QTVR_MAX_SIDE = 65500;

// A writer of frames of width x height pixels (1 to VSDK_QTVR_MAX_SIDE each) onto the stream;
// null for a null stream, a size out of range or out of memory.
VsdkQtvr* vsdk_qtvr_new(VykStream* stream, int width, int height);
// Codes the image as the next frame (the next column of the object). 1 on success; 0, adding
// nothing, for a null writer, a null or empty image, an image of another size, an image the
// JPEG writer refuses, or when the movie would pass the 4 GiB that 32-bit atom sizes and chunk
// offsets can address.
int vsdk_qtvr_add_frame(VsdkQtvr* qtvr, const VykImage* image);
// Writes the movie to the stream and frees the writer. 1 when there was at least one frame and
// every byte was written without a stream error; 0 otherwise (also for null; nothing is written
// without frames).
int vsdk_qtvr_finish(VsdkQtvr* qtvr);
// Frees the writer without writing anything (an abandoned export); null is ignored.
void vsdk_qtvr_free(VsdkQtvr* qtvr);
