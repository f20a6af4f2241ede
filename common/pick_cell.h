// The cell of a browser grid that all three plug-ins pick from: a thumbnail
// that takes the keyboard focus and shows it, picks with a click, Enter or
// Space, moves the focus to its neighbours with the arrow keys, carries an
// accessible name, and is marked while its pick is the current one (as GIMP
// marks the current brush or pattern).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace ui {

// Called for every pick of a cell with the cell and the pick it was made
// with (a frame, a stream, a path, an effect number).
using PickHandler = void (*)(GtkWidget *cell, gpointer pick);

// The room around a cell's thumbnail, where its mark and focus show.
inline constexpr int pick_cell_margin = 3;

// A cell around `thumbnail` (a GtkImage, shown with it), named `name` for
// assistive technology.  A press of any mouse button is one pick (the
// second press of a double click is a pick of its own, its third event
// none); Enter and Space pick too.  The arrow keys move the focus to the
// cell before or after it (Left, Right) or above or below it (Up, Down) in
// the grid it lies in, Home and End to the first and the last, passing
// over insensitive cells and staying at the grid's ends.
GtkWidget *pick_cell_new(GtkWidget *thumbnail, const char *name, PickHandler handler, gpointer pick);

// Makes `grid` (a GtkTable or GtkGrid of cells) one stop of its window's
// Tab chain: Tab comes in at the cell of the current pick, else the cell
// focused last, else the first, and goes on out of the grid at the next
// Tab; inside it, the arrow keys move.
void pick_grid_init(GtkWidget *grid);

// The cell over `caption`: a box of the two, the caption centred under the
// thumbnail.  With `ellipsize` a long caption ends in "…" at the cell's
// width, and the tooltip says it in full.
GtkWidget *captioned_cell_new(GtkWidget *cell, const char *caption, bool ellipsize = false);

// The device pixels a picture `size` pixels wide in the layout takes on
// `widget`'s screen: more than `size` on a screen that GTK scales (GDK_SCALE=2
// doubles it), so that a thumbnail made that large shows crisp.
gint device_pixels(GtkWidget *widget, gint size);

// Shows `pixbuf`, made at device pixels, in the GtkImage `image`: at its size
// over the image's scale factor in the layout, each of its pixels one of the
// screen's.  At a scale of 1 the image holds the pixbuf itself.
void thumbnail_show(GtkWidget *image, GdkPixbuf *pixbuf);
// What thumbnail_show shows in `image` (the image's own pixbuf where it was
// given one otherwise), or nullptr.
GdkPixbuf *thumbnail_shown(GtkWidget *image);

// The thumbnail of a cell made by pick_cell_new.
GtkWidget *pick_cell_thumbnail(GtkWidget *cell);

// Whether `widget` is a cell made by pick_cell_new, and its pick.
bool is_pick_cell(GtkWidget *widget);
gpointer pick_cell_pick(GtkWidget *cell);

// The mark of the current pick on `cell`, set or taken away, and whether it
// is there.
void pick_cell_set_current(GtkWidget *cell, bool current);
bool pick_cell_is_current(GtkWidget *cell);

// The cells under `root` (itself included), in the order of the tree.
std::vector<GtkWidget *> pick_cells_in(GtkWidget *root);

// Marks every cell under `root` (a notebook of pages, a page) whose pick
// `is_current` holds, and no other.
void mark_current(GtkWidget *root, const std::function<bool(gpointer pick)> &is_current);

}  // namespace ui
