// The border texture library both border plug-ins are built with: the
// records of a built-in texture and of a pick, the notebook pages of 80 x 80
// thumbnails, and the rule for hidden folder entries.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <span>

#include "pick_cell.h"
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

// rimline's pick: nullptr until a thumbnail is picked.
struct BorderValues {
  const BorderTexture *texture;
};

// frayedge's pick and its border look.  After any pick exactly one of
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

// What a pick of a cell hands to the plug-in: the cell and the pick given
// with it (a BorderTexture, a stream or a path).  Every click, Enter or
// Space on the cell is one pick (ui/pick_cell.h).
using PressHandler = ui::PickHandler;

// A pick cell (pick_cell.h) named `name`, showing `pixbuf` scaled to exactly
// 80 x 80 (bilinear, aspect not kept), over mid-grey checks where it is
// transparent, so that white and black frames both show in light and dark
// themes.  A null pixbuf (a file gdk-pixbuf cannot read) gives a cell
// without a picture that still picks.
GtkWidget *texture_thumbnail_new(GdkPixbuf *pixbuf, const char *name, PressHandler press, gpointer pick);

// The cell of a built-in frame with its key under it, named "Frame KEY";
// its tooltip gives the key, `description` (untranslated, may be nullptr)
// and the picture's size.
GtkWidget *effect_icon_new(const BorderTexture &texture, const char *description, PressHandler press);

// Appends the built-in page of rimline: captioned cells in a scrolled grid
// 480 pixels high; `descriptions` holds one untranslated description per
// frame, or is empty.
void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const BorderTexture> textures,
                         PressHandler press, std::span<const char *const> descriptions = {});

// Appends the built-in page of frayedge: cells of the mask streams, each
// captioned with its number from 1 as scripts give it, in an unscrolled
// grid; each pick hands its stream to `press`.
void create_texture_page(GtkNotebook *notebook, const char *tab_label, std::span<const guint8 *const> textures,
                         PressHandler press);

// TRUE exactly when a folder entry is hidden: its name begins with ".".
gboolean is_hidden(const gchar *name);

}  // namespace browser
