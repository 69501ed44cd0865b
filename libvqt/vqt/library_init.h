// The widget library's one-time initialiser. It brings up the foundation library, the application
// module, the OpenGL shapes module, the foundation classes and the component model, registers the
// library's fourteen pictures under the group "libvqt" and its translation file "qt.qm".
//
// Runs once per process (later calls return the stored result), on the main thread, before the
// application object and any window exist.
#pragma once

namespace Vqt {

bool initLibrary();

} // namespace Vqt
