// What the three plug-ins share: ownership holders for GLib, GObject and GIMP
// resources, the run guard that admits exactly one workable drawable, the
// embedded texture streams, the message catalogue set-up and the run
// skeleton.
#pragma once

#include <libgimp/gimp.h>

#include <memory>
#include <utility>

#include "i18n.h"

namespace plugin {

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
template <class T>
using GFreePtr = std::unique_ptr<T, GFreeDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const
  {
    if (object)
      g_object_unref(object);
  }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// A scratch image that is deleted in GIMP when the holder goes.
struct ImageDeleter {
  void operator()(GimpImage *image) const { gimp_image_delete(image); }
};
using ScratchImage = std::unique_ptr<GimpImage, ImageDeleter>;

struct ValueArrayDeleter {
  void operator()(GimpValueArray *values) const { gimp_value_array_unref(values); }
};
using ValueArrayPtr = std::unique_ptr<GimpValueArray, ValueArrayDeleter>;

// Everything done while it lives is one step in the image's undo history.
class UndoGroup {
 public:
  explicit UndoGroup(GimpImage *image) : image_{image} { gimp_image_undo_group_start(image_); }
  ~UndoGroup() { gimp_image_undo_group_end(image_); }
  UndoGroup(const UndoGroup &) = delete;
  UndoGroup &operator=(const UndoGroup &) = delete;

 private:
  GimpImage *image_;
};

// The colours and patterns a plug-in sets are the user's again afterwards.
class ContextScope {
 public:
  ContextScope() { gimp_context_push(); }
  ~ContextScope() { gimp_context_pop(); }
  ContextScope(const ContextScope &) = delete;
  ContextScope &operator=(const ContextScope &) = delete;
};

// GIMP's progress bar while it lives, reading `text`.  Each of GIMP's own
// operations shows its name in the bar, moves it from 0 and ends it: each
// step starts it again with our text, where the run is.
class Progress {
 public:
  explicit Progress(const char *text);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // The bar at `fraction` (0 to 1) of the whole run, reading `text`.
  void step(const char *text, double fraction);
};

// While it lives the image has no selection; then the user's is back.  A
// paste centres itself on the selection and anchoring ends it, and a write
// through the selection changes only what is selected: work that must reach
// the whole layer puts the selection aside.
class SelectionAside {
 public:
  explicit SelectionAside(GimpImage *image);
  ~SelectionAside();
  SelectionAside(const SelectionAside &) = delete;
  SelectionAside &operator=(const SelectionAside &) = delete;

 private:
  GimpImage *image_;
  GimpChannel *saved_;
};

// The image's first selected layer, or nullptr.
GimpLayer *first_selected_layer(GimpImage *image);

// Removes the alpha channel of an 8-bit RGBA layer that is opaque
// everywhere, which leaves its pixels as they are; true when it did.  A
// merge gives the merged layer alpha whatever its layers had, and GIMP's
// perceptual filters (Invert, Hue-Saturation; on GIMP 3.2 Curves and Levels
// too) convert 8-bit RGBA through a table that GIMP builds once its process
// converts some 40 000 such pixels in one go: 256 MB that GIMP keeps until
// it quits, and longer to build than most filters take.
bool drop_opaque_alpha(GimpLayer *layer);

// A pixbuf over an embedded texture stream; the pixels stay in the
// executable's read-only data.
GdkPixbuf *pixbuf_from_stream(const guint8 *stream);

// A layer of `image` from a pixbuf, not yet inserted.  GIMP makes such layers
// only in RGB images; for a grayscale image the layer is made in a scratch
// RGB image and copied over, which converts it.
GimpLayer *layer_from_pixbuf(GimpImage *image, const char *name, GdkPixbuf *pixbuf, gdouble opacity,
                             GimpLayerMode mode);

// A colour made as GIMP's "White" and then set to the perceptual sRGB values
// (r, g, b), as GIMP's colour dialogs show them (0.5 is 128 of 255); the
// caller unrefs it.
GeglColor *color_from_rgb(double r, double g, double b);

// The run guard: exactly one drawable, and one the plug-ins can work on
// (a visible layer that is not a group, has no mask and no locked pixels or
// alpha, in an RGB or grayscale image without a floating selection): what
// GIMP would refuse half-way through the work is refused before it starts.  On failure
// returns the return values to hand back to GIMP; on success returns nullptr
// and stores the drawable.
GimpValueArray *check_one_workable_drawable(GimpProcedure *procedure, GimpDrawable **drawables,
                                            GimpDrawable **drawable);

// The return values of a run that ends with `status` and `message` (which it
// takes over), as GIMP shows and scripts receive them.
GimpValueArray *refuse(GimpProcedure *procedure, GimpPDBStatusType status, gchar *message);

// query_procedures of a plug-in that offers the one procedure `name`.
GList *one_procedure(const char *name);

// The image procedure `name` with what the three plug-ins' procedures have in
// common: any image type, sensitive to one drawable, the icon, the
// attribution, and `menu_label` in `menu_path`.
GimpProcedure *image_procedure_new(GimpPlugIn *plug_in, const char *name, GimpRunImageFunc run,
                                   const char *menu_label, const char *menu_path);

// set_i18n for the plug-ins' own catalogues: the "locale" folder beside the
// executable when it was installed, no translation otherwise (instead of
// GIMP warning about a missing folder on every start).
gboolean set_i18n(GimpPlugIn *plug_in, const gchar *procedure_name, gchar **gettext_domain,
                  gchar **catalog_dir);

// The close of every run that changes the image: `work` runs as one step in
// the image's undo history, and the displays show the result unless a
// script runs it.
template <class Work>
void apply(GimpImage *image, GimpRunMode run_mode, Work &&work)
{
  {
    UndoGroup undo{image};
    std::forward<Work>(work)();
  }
  if (run_mode != GIMP_RUN_NONINTERACTIVE)
    gimp_displays_flush();
}

}  // namespace plugin
