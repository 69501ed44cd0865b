// The copy of the model's texture that the 3-D view uploads: RGB24 at power-of-two sides that the
// OpenGL driver accepts, holding the texture in its top left corner, or the whole texture scaled
// into it when it does not fit. A texture that had to be scaled, or that the driver refused at
// every size, is reported once per call as a warning message event to the application's main
// widget while the texture-size preference is on.
//
// Ownership: the copy is the caller's (vyk_image_free). GUI thread (it reads the settings).
#pragma once

#include "apps/vyk3d/vyk3d/3dwgt/scene_math.h"

struct VykImage;

// accepts answers whether the driver takes a texture of that size; maxSize is the driver's largest
// side. Null when the driver accepts no size or the texture cannot be converted; fit then holds
// the size asked last.
VykImage* v3d_texture_copy(const VykImage* texture, int maxSize,
    const std::function<bool(int, int)>& accepts, V3dTextureFit* fit);
