// Curves on the L, a and b planes of a layer.  GIMP's decompose and compose
// procedures make that trip: the photo is split into Lab and the planes are
// composed as if they were red, green and blue; after the curves the three
// channels are split again and composed back from Lab.  The same trip is
// made in this process, without the four plug-in starts (each as long
// whatever the size) and the five full-size images they pass between them.
#pragma once

#include "steps.h"

namespace effects {

// The layer's colours become their L, a and b planes held as red, green and
// blue (8 bits each, L / 100 and (a + 127.5) / 255 as the procedures store
// them), `rows` grade those, and the planes become colours again.  The
// layer's alpha stays, and so does the user's selection, which limits
// nothing: the whole layer is graded.  Needs an RGB image.
void lab_plane_curves(GimpLayer *layer, const GridRows &rows);

// The same through GIMP's procedures, which show their own message where
// they fail (a grayscale photo has no Lab planes) and then change nothing.
// GIMP 3 takes the types in lower case and turns any other spelling into
// "rgb", which would make the whole trip a plain RGB one.
void lab_plane_curves_by_procedures(Frame &frame, const GridRows &rows);

// Meiru Color's grade of the three planes.
const GridRows &meiru_color_grade();

}  // namespace effects
