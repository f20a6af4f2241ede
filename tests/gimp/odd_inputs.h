// The same odd images and layers for each plug-in: every case must end in a
// result or in a clear refusal that leaves the image exactly as it was.
#pragma once

#include "gimp_test_support.h"

#include <string>
#include <vector>

namespace gimp_test {

// How a case must end.
enum class Outcome {
  changed,           // success, and the selected layer's pixels or size differ
  changed_in_place,  // success; the drawable keeps its bounds, mode and opacity, and only its
                     // pixels inside the selection (all of them without one) differ
  succeeded,  // success, the image intact (tiny images may look the same)
  refused,    // an error whose message names the procedure and gives `advice`
};

struct OddImage {
  const char *what;
  int w, h;
  GimpImageBaseType base;
  GimpPrecision precision;
  bool alpha;
};

// Every base type with and without alpha in 8-bit perceptual, 16-bit linear
// and perceptual, 32-bit float linear and perceptual.
std::vector<OddImage> odd_images();

// A layer set-up on a fresh 40 x 30 RGB photo; returns the drawable to run on.
struct OddLayer {
  const char *what;
  std::function<GimpDrawable *(GimpImage *, GimpLayer *)> make;
  Outcome outcome;
  const char *advice;  // for refusals
};
const std::vector<OddLayer> &odd_layers();

// Runs `name` non-interactively on `drawable` and checks the outcome: the
// status and message, the image count, and for a refusal every layer's
// pixels, the layer count and the canvas size as before.
void expect_outcome(const char *name, GimpImage *image, GimpDrawable *drawable, const Arguments &arguments,
                    Outcome outcome, const char *advice = "");

}  // namespace gimp_test
