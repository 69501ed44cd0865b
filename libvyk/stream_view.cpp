// Binary form of the camera record: ten doubles in the order of its fields.
#include "libvyk/stream.h"
#include "libvyk/view.h"

namespace {

void unpack(VykView* view, const double* v)
{
    view->rotation = { v[0], v[1], v[2], v[3] };
    view->translation = { v[4], v[5], v[6] };
    view->fovy = v[7];
    view->znear = v[8];
    view->zfar = v[9];
}

void pack(double* v, const VykView* view)
{
    const double values[10] = { view->rotation.x, view->rotation.y, view->rotation.z, view->rotation.w,
        view->translation.x, view->translation.y, view->translation.z, view->fovy, view->znear, view->zfar };
    for (int i = 0; i < 10; ++i)
        v[i] = values[i];
}

} // namespace

// The ten doubles are always read and unpacked into view, even when the stream's error state then
// makes the result 0.
int vyk_stream_read_view(VykStream* stream, VykView* view)
{
    if (!stream || !view)
        return 0;
    double v[10];
    for (double& value : v)
        value = vyk_stream_read_double(stream);
    unpack(view, v);
    return vyk_stream_error(stream) ? 0 : 1;
}

// Stops at the first failed write, so a failure can leave only some of the ten values written; the
// result is 1 only when all ten succeeded.
int vyk_stream_write_view(VykStream* stream, const VykView* view)
{
    if (!stream || !view)
        return 0;
    double v[10];
    pack(v, view);
    for (double value : v)
        if (!vyk_stream_write_double(stream, value))
            return 0;
    return 1;
}
