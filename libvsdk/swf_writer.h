// The SWF movie writer: frame images become an uncompressed SWF file ("FWS", version 6) that
// plays at 12 frames per second and shows frame i's image at the origin during frame i.
//
// A writer has a number of frame slots (at most VSDK_SWF_MAX_FRAMES). Each frame image is coded
// as JPEG (quality 90) when it is added and kept in memory until vsdk_swf_finish writes the
// whole file to the stream: per slot with an image a DefineBitsJPEG2, a DefineShape filled with
// the bitmap (clipped, scaled by 20 twips per pixel), a RemoveObject2 of the picture shown so
// far, a PlaceObject2 at depth 1 and a ShowFrame; a slot without an image is a bare ShowFrame
// and keeps the previous picture. The frame size is 11000 x 8000 twips until slot 0 receives an
// image of w x h pixels, which makes it w * 20 x h * 20.
//
// Ownership: the writer never owns the stream; vsdk_swf_finish and vsdk_swf_free end the writer.
// A writer belongs to one thread at a time; different writers are independent.
#pragma once

struct VykImage;
struct VykStream;
struct VsdkSwf;

// Character ids are 16-bit and every slot uses two of them.
constexpr int VSDK_SWF_MAX_FRAMES = 32767;
constexpr int VSDK_SWF_JPEG_QUALITY = 90;

// A writer with no frame slots onto the stream; null for a null stream or out of memory.
VsdkSwf* vsdk_swf_new(VykStream* stream);
// Sets the number of slots (0 to VSDK_SWF_MAX_FRAMES): new slots are empty, slots beyond the new
// count are dropped with their images. 1, or 0 for a count out of range or a null writer (the
// writer is then unchanged).
int vsdk_swf_set_frame_count(VsdkSwf* swf, int count);
// Codes the image into slot index, replacing an image that slot held; an index at or beyond the
// count grows the count to index + 1. 1 on success; 0, leaving the writer as it was, for a null
// writer, an index outside 0 to VSDK_SWF_MAX_FRAMES - 1, a null or empty image, an image the
// JPEG writer refuses, or when the movie would pass the format's 4 GiB file length.
int vsdk_swf_add_frame(VsdkSwf* swf, int index, const VykImage* image);
// Writes the movie to the stream and frees the writer. 1 when every byte was written and the
// stream reports no error; 0 otherwise (also for null).
int vsdk_swf_finish(VsdkSwf* swf);
// Frees the writer without writing anything (an abandoned export); null is ignored.
void vsdk_swf_free(VsdkSwf* swf);
