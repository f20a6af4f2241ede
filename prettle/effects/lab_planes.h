// Curves on the L, a and b planes of a layer, done in this process: the
// same trip GIMP's decompose and compose procedures make, without the four
// plug-in starts (each as long whatever the size) that a thumbnail or a
// preview cannot wait for.
#pragma once

#include "steps.h"

namespace effects {

// The layer's colours become their L, a and b planes held as red, green and
// blue (8 bits each, L / 100 and (a + 127.5) / 255 as the procedures store
// them), `rows` grade those, and the planes become colours again.  The
// layer's alpha stays.
void lab_plane_curves(GimpLayer *layer, const GridRows &rows);

}  // namespace effects
