#include "ui_support.h"

#include <libgimp/gimpui.h>

#include "pick_cell.h"

namespace ui {

GtkWidget *dialog_new(const char *title, const char *role, const char *help_id)
{
  GtkWidget *dialog = gimp_dialog_new(title, role, nullptr, GtkDialogFlags(0), gimp_standard_help_func, help_id,
                                      "gtk-cancel", GTK_RESPONSE_CANCEL, "gtk-ok", GTK_RESPONSE_OK, nullptr);
  gimp_window_set_transient(GTK_WINDOW(dialog));
  gtk_widget_show(dialog);
  return dialog;
}

void pack(GtkWidget *box, GtkWidget *child, gboolean expand)
{
  gtk_box_pack_start(GTK_BOX(box), child, expand, expand, 0);
  gtk_widget_show(child);
}

GtkWidget *columns_new(GtkWidget *dialog)
{
  GtkWidget *columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(columns), 12);
  pack(gtk_dialog_get_content_area(GTK_DIALOG(dialog)), columns, TRUE);
  return columns;
}

GtkWidget *column_new(GtkWidget *columns)
{
  GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  // Filling its share: a column that expands takes all of the room.
  gtk_box_pack_start(GTK_BOX(columns), column, FALSE, TRUE, 0);
  gtk_widget_show(column);
  return column;
}

// GtkTable and the viewport helper are the widgets these dialogs are laid
// out with; GTK 3 marks them deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget *thumbnail_table_new(guint border_width)
{
  GtkWidget *table = gtk_table_new(5, grid_columns, FALSE);
  // The cells' own margins keep their thumbnails 2 x pick_cell_margin apart.
  gtk_table_set_col_spacings(GTK_TABLE(table), 0);
  gtk_table_set_row_spacings(GTK_TABLE(table), 0);
  pick_grid_init(table);
  gtk_container_set_border_width(GTK_CONTAINER(table), border_width);
  return table;
}

void grid_attach(GtkWidget *table, GtkWidget *child, GridCursor &cursor)
{
  gtk_table_attach_defaults(GTK_TABLE(table), child, cursor.column - 1, cursor.column, cursor.row - 1, cursor.row);
  if (++cursor.column > grid_columns) {
    cursor.column = 1;
    ++cursor.row;
  }
}

GtkWidget *scrolled_thumbnail_page(GtkWidget *page_box, Cells cells)
{
  gtk_container_set_border_width(GTK_CONTAINER(page_box), 0);
  gtk_widget_set_size_request(page_box, -1, 480);
  GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_box_pack_start(GTK_BOX(page_box), scrolled, TRUE, TRUE, 0);
  gtk_widget_show(scrolled);
  GtkWidget *table = thumbnail_table_new(10);
  if (cells == Cells::from_top_left) {
    // The three columns share the width even when empty, and the rows keep
    // their height from the top down instead of sharing the page's.
    gtk_table_set_homogeneous(GTK_TABLE(table), TRUE);
    gtk_widget_set_valign(table, GTK_ALIGN_START);
  }
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), table);
  // A cell that the keyboard focuses is scrolled into view.
  gtk_container_set_focus_vadjustment(GTK_CONTAINER(table),
                                      gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)));
  gtk_widget_show(table);
  return table;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace ui
