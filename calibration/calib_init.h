// Module initialiser of the calibration library.
//
// vyk_calib_init brings up the foundation library and its byte matrices, registers the exit hook
// vyk_calib_cleanup with vyk_atexit (once, however often the module is brought up again after
// its clean-up) and returns 1 when the module is usable; a later call returns the flag at once.
// Both are safe from any thread: threads racing to the first call wait for one bring-up.
#pragma once

int vyk_calib_init(void);
// Exit hook of the module; returns the former flag.
int vyk_calib_cleanup(void);
