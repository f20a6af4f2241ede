// Plain border compositing: a frame picture cut into corners and edge bands
// around the photo, all of it done with GIMP selections, copies, pastes and
// clipboard-pattern fills.
#pragma once

#include "texture_library.h"

// Frames `layer` with `texture`: the canvas of its image grows by the
// texture's bands, the layer grows to the canvas, and the frame is made on a
// copy of it in a scratch image and written into its pixels (everywhere,
// whatever is selected; the selection stays).  The layer keeps its mode,
// opacity and name.  GIMP's clipboard is left holding the bottom right
// corner.  `scale` scales the picture and its bands, for a reduced preview.
// Does nothing without a texture; false then, or when GIMP refused the write.
// Prints three debug lines to standard output.
bool border(GimpLayer *layer, const BorderTexture *texture, double scale = 1.0);
