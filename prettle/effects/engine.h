// The effect engine: renders one catalogue effect into an image as one new
// layer above the image's first selected layer.
#pragma once

#include <libgimp/gimp.h>

namespace effects {

struct FineDetail;
struct Window;

// Inserts the effect layer (a copy of the first selected layer, directly
// above it, then itself the first selected layer) and runs the effect's
// recipe on it.  An id without a recipe leaves the copy unchanged.  The
// context's colours and pattern are the caller's again on return.
// `scale` is the image's pixels per pixel of the photo and `detail` what a
// reduced copy lost of it (effects::Frame).
void run_effect(GimpImage *image, gint32 effect, double scale = 1.0, const FineDetail *detail = nullptr);

// The same on a crop of the full-size picture (scale 1) that `window` says
// where it lies; the window's layer bounds follow the recipe's merges.
void run_effect(GimpImage *image, gint32 effect, Window &window);

// How far from a pixel, in pixels of the photo, the effect reads the photo
// to make it: the margin a crop needs around the part that is kept.
gint reach(gint32 effect);

// Whether the effect's thumbnail from a reduced copy needs the photo's fine
// detail (fine_detail.h) to show what the effect does to the whole photo.
bool uses_fine_detail(gint32 effect);

bool has_recipe(gint32 effect);

// Whether the effect's recipe works on colour channels, which a grayscale
// image does not have.
bool needs_rgb(gint32 effect);
// Whether the effect can work on an image of this base type.
bool works_on(GimpImage *image, gint32 effect);

}  // namespace effects
