// Dialog pieces the three plug-ins share: the preview (zoom_preview.h), the
// dialog shell and the browser grid of 80 x 80 thumbnails in three columns.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include "zoom_preview.h"

namespace ui {

inline constexpr int thumbnail_size = 80;
inline constexpr int grid_columns = 3;

// A plug-in's modal dialog with Cancel and OK, transient for GIMP's window
// and shown at once, before its content is built.
GtkWidget *dialog_new(const char *title, const char *role, const char *help_id);

// The dialog's row of columns: a horizontal box, 12 apart and 12 in, filling
// the content area.
GtkWidget *columns_new(GtkWidget *dialog);

// One more column of that row: a vertical box, 12 apart and 12 in, of its
// own width: the room a larger window gives goes to the column that holds a
// preview, which expands.
GtkWidget *column_new(GtkWidget *columns);

// Packs `child` at the end of `box`, expanding and filling exactly when
// `expand`, and shows it.
void pack(GtkWidget *box, GtkWidget *child, gboolean expand);

// A 5 x 3 table, not homogeneous, for pick cells (pick_cell.h), whose
// margins keep them apart; it grows past five rows as cells are attached.
GtkWidget *thumbnail_table_new(guint border_width);

// Fills the cells of a thumbnail table left to right, three to a row.
struct GridCursor {
  guint column = 1;
  guint row = 1;
};
void grid_attach(GtkWidget *table, GtkWidget *child, GridCursor &cursor);

// Turns a notebook page box into a scrolled page 480 pixels high (page
// border 0) and returns its thumbnail table (border 10, in a viewport),
// which scrolls to the cell the keyboard focuses.  Its
// cells share the page's room, or, for a page of any number of pictures of
// one size, keep that size from the top left, as on a full page of them.
enum class Cells { spread, from_top_left };
GtkWidget *scrolled_thumbnail_page(GtkWidget *page_box, Cells cells = Cells::spread);

}  // namespace ui
