// What a reduced copy of a photo loses and an Overlay of a constant colour
// needs.  Overlay bends at mid grey, so where a pixel of the copy stands for
// fine stripes on both sides of it, the mean of the overlaid stripes is not
// the overlay of their mean.  On each side of mid grey Overlay is straight,
// so that mean is overlay(L) + overlay(H) - overlay(1/2), with L and H the
// area means of min(v, 1/2) and max(v, 1/2) over the photo's pixels.  Those
// means are read from the full-size photo, a band of rows per call.
#pragma once

#include <libgimp/gimp.h>

#include <vector>

#include "plugin_support.h"
#include "steps.h"

namespace effects {

struct FineDetail {
  gint width = 0;  // the reduced layer's
  gint height = 0;
  // Per pixel of the reduced layer, red, green and blue in turn, perceptual
  // (the space Overlay blends in): L and H, alpha-weighted; NaN where the
  // photo's pixels are all transparent.
  std::vector<float> low, high;
};

struct FineDetailReader {
  plugin::ObjectPtr<GeglBuffer> photo;
  const Babl *format = nullptr;
  gint photo_width = 0;
  gint photo_height = 0;
  gint next_row = 0;
  // Per reduced pixel: the alpha sum, then the sums of L and of H.
  std::vector<double> sums;
  std::vector<gint> columns;  // the reduced column of each photo column
  FineDetail detail;
};

// Photo pixels a band covers when a band is one piece of the dialog's main
// loop: short beside a frame, and few enough calls that a large photo's
// detail follows the click closely (tools/bench/bench-dialog prints the
// longest piece).
inline constexpr gint fine_detail_band = 1 << 21;

// A reader of `photo`'s means over the pixels of a width x height reduction
// of it.
FineDetailReader fine_detail_reader(GimpDrawable *photo, gint width, gint height);
// Reads the next band of rows, about `pixels` pixels; true once the whole
// photo is read, `detail` then complete.
bool read_band(FineDetailReader &reader, gint pixels);
// Whether the whole photo is read.
inline bool read_all(const FineDetailReader &reader)
{
  return !reader.photo;
}
// All bands in one go.
FineDetail fine_detail(GimpDrawable *photo, gint width, gint height);

// What an Overlay of the perceptual sRGB colour (r, g, b)/255 clipped to the
// frame's layer gives, seen at the layer's size, when the layer is a
// reduction of the photo that `detail` was read from.
void overlay_color_from_detail(Frame &frame, const FineDetail &detail, int r, int g, int b);

}  // namespace effects
