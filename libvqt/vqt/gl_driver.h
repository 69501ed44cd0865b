// The OpenGL driver's lifetime. Mesa unloads its driver when the last display connection closes,
// while blocks the driver allocated are still held by its own globals: a leak check at exit (a
// sanitizer build) would then see them as lost. Safe from any thread.
#pragma once

namespace Vqt {

// Keeps every OpenGL driver loaded now loaded until the process ends. Called once a view has made
// its context (the program at its end, a test once its window shows), before the application
// object goes.
void keepGlDriverLoaded();

} // namespace Vqt
