// Helpers for tests that run inside GIMP: images made and deleted, pixels
// read and written, our procedures called through the PDB.
#pragma once

#include <libgimp/gimp.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin_support.h"

namespace gimp_test {

using Pixel = std::array<int, 4>;  // R'G'B'A, 8-bit perceptual

struct Image {
  plugin::ScratchImage image;
  GimpLayer *layer;  // the first layer, selected
};

// A w x h image with one layer filled by a photo-like pattern: smooth ramps
// in all three channels, a bright disc and hard edges.
Image photo(int w, int h, GimpImageBaseType base = GIMP_RGB, GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR,
            bool alpha = false);

// A w x h layer of `image`'s type at (x, y), filled with the photo pattern,
// inserted above the selected layer and selected.
GimpLayer *add_layer(GimpImage *image, int w, int h, int x, int y);

void fill_pattern(GimpDrawable *drawable);
void fill(GimpDrawable *drawable, Pixel pixel);
// Writes one pixel list, row by row, over the whole drawable.
void put(GimpDrawable *drawable, const std::vector<Pixel> &pixels);

// All pixels of a drawable, row by row, as R'G'B'A u8.
std::vector<Pixel> pixels(GimpDrawable *drawable);
Pixel pixel(GimpDrawable *drawable, int x, int y);

int layer_count(GimpImage *image);
int image_count();

struct Result {
  GimpPDBStatusType status;
  std::string message;
};

// Runs a procedure of the image kind with the given drawables; `arguments`
// sets the procedure's own arguments on its config.
using Arguments = std::function<void(GimpProcedureConfig *)>;
Result run_image_procedure(const char *name, GimpRunMode mode, GimpImage *image,
                           std::vector<GimpDrawable *> drawables, const Arguments &arguments);

// The same for prettle's "effect" and "opacity".
Result run_image_procedure(const char *name, GimpRunMode mode, GimpImage *image,
                           std::vector<GimpDrawable *> drawables, int effect = 0, double opacity = 100.0);

// What GIMP has printed so far (the messages of plug-ins among it), from the
// log that run-in-gimp.sh names in PRETTLE_TEST_LOG.
std::string gimp_log();

// Two screenshots that a dialog driver took (NAME.png in the profile's
// "shots" folder) are the same picture: the same size and pixels.
bool same_shot(const std::string &a, const std::string &b);
// Drawables the plug-ins refuse with advice: made in an image from its first
// layer; `advice` is part of the message.
struct UnworkableDrawable {
  const char *what;
  std::function<GimpDrawable *(GimpImage *, GimpLayer *)> make;
  const char *advice;
};
const std::vector<UnworkableDrawable> &unworkable_drawables();

// Runs `procedure` interactively on the image while the dialog driver
// script plays `actions` (screenshots go to the profile's "shots" folder);
// returns the run's result once the driver is done too, and sets `driven`
// when the driver played every action.
Result run_as_user(const char *procedure, const char *driver, GimpImage *image, GimpDrawable *drawable,
                   std::vector<std::string> actions, bool &driven);

// Forgets what GIMP keeps in this profile of a procedure's last successful
// run (libgimp's "plug-in-settings/...NAME.last"): the next interactive or
// Filters > Repeat run starts as in a fresh profile.
void forget_last_values(const char *procedure);

// What GIMP holds besides the images, which a run must leave as the user
// had it: what the clipboard holds, the named buffers, the patterns, and
// the context's colours, pattern, gradient, brush, opacity, paint mode and
// interpolation.
struct Surroundings {
  int clipboard_w = 0, clipboard_h = 0;
  std::vector<Pixel> clipboard;
  std::vector<std::string> buffers, patterns, context;
  bool operator==(const Surroundings &) const = default;
};
void PrintTo(const Surroundings &s, std::ostream *out);
Surroundings surroundings();

// While it lives: a context no plug-in would make by chance (odd colours,
// the second pattern, gradient and brush GIMP lists, opacity 37 %,
// Multiply, NoHalo), a 5 x 3 picture of one colour on the clipboard and a
// named buffer of the user's own; `before` is what that gives.  The
// caller's context is back afterwards.
class UsersSurroundings {
 public:
  UsersSurroundings();
  ~UsersSurroundings();
  UsersSurroundings(const UsersSurroundings &) = delete;
  UsersSurroundings &operator=(const UsersSurroundings &) = delete;
  Surroundings before;

 private:
  plugin::ContextScope scope_;
  plugin::GFreePtr<gchar> buffer_;
};

// Largest difference of any channel between two pixel lists; lists of
// different sizes are a failure of the test.
int max_difference(const std::vector<Pixel> &a, const std::vector<Pixel> &b);

// The menu paths GIMP reports for a procedure, each without a trailing '/'
// (GIMP 3.0 keeps the one given at registration, GIMP 3.2 drops it).
std::vector<std::string> menu_paths(GimpProcedure *procedure);

}  // namespace gimp_test
