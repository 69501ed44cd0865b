// Module set-up of the movie writers (the SWF writer in swf_writer.h, the QuickTime VR object
// movie writer in qtvr_writer.h).
//
// The writers need only the foundation library; vsdk_init brings it up. Like every module
// initialiser it runs once: later calls return the stored result. Not safe from several threads
// at once; the application calls it at start-up.
#pragma once

// 1 when the foundation library came up, else 0.
int vsdk_init(void);
