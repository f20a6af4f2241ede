// The dialogs' preview: the result, fitted into a room that grows with the
// dialog or zoomed to 50, 100 or 200 % of the full-size result, which is
// panned with scrollbars or by dragging; the photo as it was beside it
// (a split view) or instead of it (held down).
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include <functional>

#include "full_size_view.h"
#include "plugin_support.h"

namespace ui {

class Scheduler;

// A preview: its picture, and under it a row with the zoom and the split
// view.  While the mouse button is held down on the picture without moving,
// or the backslash key anywhere in its window, it shows the photo as it was
// when the dialog opened (its first picture); letting go shows the current
// result again.  A tooltip says so.  It asks for the room of its first
// picture and takes whatever more its box gives it.
GtkWidget *preview_new();

// The key that shows the photo as it was, held down.
inline constexpr guint before_key = GDK_KEY_backslash;

// Shows `preview_image` in `preview` (a preview_new, or a bare GtkImage),
// fitted into the preview square with transparency over small checks.  The
// first picture shown is kept as the photo before any change.  `width` and
// `height` are the full-size photo's.
void preview_update(GtkWidget *preview, GimpImage *preview_image, gint width, gint height);

// Shows `pixbuf` in `preview` as preview_update does, for a picture made
// another way.
void preview_show(GtkWidget *preview, GdkPixbuf *pixbuf);

// Shows the run's picture in `preview` as the dialog opens: the drawable's
// thumbnail when it is the whole picture (scaled from the layer's pixels),
// the image's otherwise (for which GIMP composites the full-size picture,
// where no display of the image has done it already).  One core call, where
// a reduced copy is a full-size duplicate.
void show_run_picture(GtkWidget *preview, GimpDrawable *drawable);

// The fitted picture a preview shows now (the one before while it is held).
GdkPixbuf *preview_shown(GtkWidget *preview);

// How large the preview shows the result: fitted into its room, or at a
// number of screen (device) pixels per pixel of the full-size result.
enum class Zoom { fit, percent_50, percent_100, percent_200 };

// The keys of the preview's window (none of them while a text or number
// field has the focus, but Shift+Ctrl+J, which types nothing): 1 and 2 zoom
// to 100 and 200 %, Shift+Ctrl+J fits, - and + step out and in.  The centre
// of the view stays in place; Ctrl+scroll over the picture keeps the point
// under the pointer instead.
inline constexpr guint zoom_100_key = GDK_KEY_1;
inline constexpr guint zoom_200_key = GDK_KEY_2;
inline constexpr guint zoom_fit_key = GDK_KEY_J;  // with Shift and Ctrl

// Gives the preview the full-size result: at 50 % and above it shows the
// region in view as `view.after` renders it (and `view.before` left of the
// split, or held down), one render at a time in `scheduler`'s view lane,
// with a margin of a quarter of the view on each side, so that a small pan
// needs none.  Until a render comes the fitted picture, enlarged, stands in.
// `scheduler` and the renderers are dropped when the preview's window is
// destroyed.  Without this, zoom enlarges the fitted picture.  Called again
// (a canvas of another size, say), it replaces the view and its renders.
void preview_set_full_size(GtkWidget *preview, Scheduler &scheduler, FullSizeView view);

// The full-size result has changed (a pick, a slider pass): the region in
// view is rendered again.  The last render shows until then.
void preview_full_size_changed(GtkWidget *preview);

// Called after each change of the preview's zoom, by the user or by
// preview_set_zoom, with the new zoom: a dialog whose full-size view is
// costly to make makes it once the preview leaves Fit.
void preview_on_zoom(GtkWidget *preview, std::function<void(Zoom)> changed);

// The preview (a preview_new) in the tree under `root`, or nullptr.
GtkWidget *preview_in(GtkWidget *root);

void preview_set_zoom(GtkWidget *preview, Zoom zoom);
Zoom preview_zoom(GtkWidget *preview);

// The split view on or off, its divider at `at` (0 to 1) of the picture's
// width: the photo as it was left of it, the result right of it.
void preview_set_split(GtkWidget *preview, bool split, double at = 0.5);

// Pans a zoomed preview so that the view's top left is the canvas's pixel
// (x, y), within the canvas.
void preview_scroll_to(GtkWidget *preview, gint x, gint y);

// The canvas's pixels in view: at Fit the whole canvas.
GeglRectangle preview_visible_area(GtkWidget *preview);

// Whether a zoomed preview shows renders of the current result (and, where
// it shows the photo as it was, of that) rather than stand-ins.
bool preview_sharp(GtkWidget *preview);

// The picture the preview draws now, in device pixels of its room.
plugin::ObjectPtr<GdkPixbuf> preview_drawn(GtkWidget *preview);

}  // namespace ui
