// Module initialisers of the foundation classes and of the component model.
//
// Each brings up the modules it depends on, registers its exit hook with vyk_atexit (once, however
// often the module is brought up again after its clean-up) and returns 1 when the module is usable;
// a later call returns the flag at once. Safe from any thread: threads racing to the first call
// wait for one bring-up.
#pragma once

int vfc_init(void);
int vcom_init(void);
