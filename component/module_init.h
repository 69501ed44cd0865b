// Module initialisers of the foundation classes and of the component model.
//
// Each runs once (a later call returns the flag at once), brings up the modules it depends on,
// registers its exit hook with vyk_atexit and returns 1 when the module is usable. The application
// calls them on the main thread before any other thread exists.
#pragma once

int vfc_init(void);
int vcom_init(void);
