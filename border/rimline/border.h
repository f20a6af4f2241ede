// Plain border compositing: a frame picture cut into corners and edge bands
// around the photo, all of it done with GIMP selections, copies, pastes and
// clipboard-pattern fills.
#pragma once

#include "texture_library.h"

// Frames `image` with `texture`: the canvas grows by the texture's bands, the
// frame is merged onto the layer that was selected, and GIMP's clipboard is
// left holding the bottom right corner.  Does nothing without a texture.
// Prints three debug lines to standard output.
void border(GimpImage *image, const BorderTexture *texture);
