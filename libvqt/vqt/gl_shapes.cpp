#include "libvqt/vqt/gl_shapes.h"

#include "libvyk/core.h"

namespace {

bool gShapesDone = false;

void shapesCleanup()
{
    gShapesDone = false;
}

} // namespace

namespace Vqt {

bool initShapesModule()
{
    if (gShapesDone)
        return true;
    gShapesDone = true;
    vyk_atexit(shapesCleanup);
    return true;
}

} // namespace Vqt
