// The border texture library both border plug-ins are built with: the
// records of a built-in texture and of a pick, the notebook pages of 80 x 80
// thumbnails, and the rule for hidden folder entries.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <span>

#include "plugin_support.h"

// One built-in frame picture of rimline and the bands that fit it around a
// photo: the canvas grows by left + right and top + bottom, and `repeat` is
// the width of the middle column (height of the middle row) repeated along
// the edges.
struct BorderTexture {
  const char *name;  // the key as decimal text, shown under the thumbnail
  gint top;
  gint bottom;
  gint left;
  gint right;
  gint repeat;
  const guint8 *data;  // GdkPixdata stream, RGBA
};

// rimline's pick: nullptr until a thumbnail is pressed.
struct BorderValues {
  const BorderTexture *texture;
};

// frayedge's pick and its border look.  After any press exactly one of
// `texture` (a built-in RGB mask stream) and `custom_texture` (the full path
// of a user file) is set; with `custom_texture` comes `custom_pixels`, the
// file as it was decoded when it was picked, which the preview and the run
// both use (the file is never read again).  The record owns its colour, path
// and pixels.
struct FrayedgeValues {
  const guint8 *texture = nullptr;
  plugin::ObjectPtr<GeglColor> color;
  gdouble opacity = 100.0;  // percent
  plugin::GFreePtr<gchar> custom_texture;
  plugin::ObjectPtr<GdkPixbuf> custom_pixels;
};

namespace browser {

// A "button_press_event" handler of a thumbnail's event box; `pick` is the
// user data given with the thumbnail (a BorderTexture, a stream or a path).
// Every press counts as a pick, whatever button or click count.
using PressHandler = gboolean (*)(GtkWidget *event_box, GdkEventButton *event, gpointer pick);

// An event box showing `pixbuf` scaled to exactly 80 x 80 (bilinear, aspect
// not kept), its presses going to `press` with `pick`.  A null pixbuf (a file
// gdk-pixbuf cannot read) gives a cell without a picture that still reacts.
GtkWidget *texture_thumbnail_new(GdkPixbuf *pixbuf, PressHandler press, gpointer pick);

// The thumbnail of a built-in frame with its key under it.
GtkWidget *effect_icon_new(const BorderTexture &texture, PressHandler press);

// Appends the built-in page of rimline: captioned thumbnails in a scrolled
// grid 480 pixels high.
void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const BorderTexture> textures,
                         PressHandler press);

// Appends the built-in page of frayedge: bare thumbnails of the mask streams
// in an unscrolled grid; each press hands its stream to `press`.
void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const guint8 *const> textures,
                         PressHandler press);

// TRUE exactly when a folder entry is hidden: its name begins with ".".
gboolean is_hidden(const gchar *name);

}  // namespace browser
