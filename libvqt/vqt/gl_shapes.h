// The module of the OpenGL shapes and the bitmap font drawn in the 3-D views.
#pragma once

namespace Vqt {

// Once per process; later calls return the stored result.
bool initShapesModule();

} // namespace Vqt
