#include "ui_support.h"

#include <libgimp/gimpui.h>

#include <algorithm>

#include "pick_cell.h"
#include "plugin_support.h"
#include "work_copy.h"

namespace ui {

namespace {

// What a preview keeps on its widget: the picture shown first and the
// latest, whether the first is held on screen, and the window whose keys it
// follows.
constexpr char before_data[] = "prettle-preview-before";
constexpr char after_data[] = "prettle-preview-after";
constexpr char held_data[] = "prettle-preview-held";
constexpr char window_data[] = "prettle-preview-window";

GtkImage *image_of(GtkWidget *preview)
{
  return GTK_IS_IMAGE(preview) ? GTK_IMAGE(preview) : GTK_IMAGE(gtk_bin_get_child(GTK_BIN(preview)));
}

void show_before(GtkWidget *preview, bool before)
{
  g_object_set_data(G_OBJECT(preview), held_data, GINT_TO_POINTER(before));
  auto *pixbuf = static_cast<GdkPixbuf *>(
      g_object_get_data(G_OBJECT(preview), before ? before_data : after_data));
  if (pixbuf && pixbuf != gtk_image_get_pixbuf(image_of(preview)))
    gtk_image_set_from_pixbuf(image_of(preview), pixbuf);
}

gboolean preview_button_press(GtkWidget *preview, GdkEventButton *event, gpointer)
{
  if (event->type == GDK_BUTTON_PRESS && event->button == 1)
    show_before(preview, true);
  return TRUE;
}

gboolean preview_button_release(GtkWidget *preview, GdkEventButton *event, gpointer)
{
  if (event->button == 1)
    show_before(preview, false);
  return TRUE;
}

// The key is taken from the dialog before its focused widget sees it, except
// where it could be typed.  Shift and AltGr may be part of typing a
// backslash on some keyboards; with Ctrl or Alt it is another shortcut.
gboolean preview_key(GtkWidget *window, GdkEventKey *event, gpointer preview)
{
  if (event->keyval != before_key || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
    return FALSE;
  GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (GTK_IS_ENTRY(focus) && !GTK_IS_SPIN_BUTTON(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus)))
    return FALSE;
  show_before(GTK_WIDGET(preview), event->type == GDK_KEY_PRESS);
  return TRUE;
}

void preview_hierarchy_changed(GtkWidget *preview, GtkWidget *, gpointer)
{
  GtkWidget *window = gtk_widget_get_toplevel(preview);
  if (!GTK_IS_WINDOW(window) || g_object_get_data(G_OBJECT(preview), window_data) == window)
    return;
  g_object_set_data(G_OBJECT(preview), window_data, window);
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(preview_key), preview, GConnectFlags(0));
  g_signal_connect_object(window, "key-release-event", G_CALLBACK(preview_key), preview, GConnectFlags(0));
}

}  // namespace

GtkWidget *preview_new()
{
  GtkWidget *box = gtk_event_box_new();
  GtkWidget *image = gtk_image_new();
  gtk_container_add(GTK_CONTAINER(box), image);
  gtk_widget_show(image);
  gtk_widget_set_tooltip_text(box, _("Hold the mouse button down here, or hold the \\ key, to see the photo as it "
                                     "was; let go to see the result again"));
  g_signal_connect(box, "button-press-event", G_CALLBACK(preview_button_press), nullptr);
  g_signal_connect(box, "button-release-event", G_CALLBACK(preview_button_release), nullptr);
  // A grab taken away while the button is down ends the look back too.
  g_signal_connect(box, "grab-broken-event", G_CALLBACK(+[](GtkWidget *widget, GdkEvent *, gpointer) {
                     show_before(widget, false);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(box, "hierarchy-changed", G_CALLBACK(preview_hierarchy_changed), nullptr);
  return box;
}

void preview_update(GtkWidget *preview, GimpImage *preview_image, gint width, gint height)
{
  const gint size = plugin::preview_size(width, height);
  GdkPixbuf *pixbuf = gimp_image_get_thumbnail(preview_image, size, size, GIMP_PIXBUF_SMALL_CHECKS);
  preview_show(preview, pixbuf);
  if (pixbuf)
    g_object_unref(pixbuf);
}

void preview_show(GtkWidget *preview, GdkPixbuf *pixbuf)
{
  GObject *widget = G_OBJECT(preview);
  if (pixbuf && !g_object_get_data(widget, before_data))
    g_object_set_data_full(widget, before_data, g_object_ref(pixbuf), g_object_unref);
  g_object_set_data_full(widget, after_data, pixbuf ? g_object_ref(pixbuf) : nullptr, g_object_unref);
  if (!g_object_get_data(widget, held_data))
    gtk_image_set_from_pixbuf(image_of(preview), pixbuf);
}

void show_run_picture(GtkWidget *preview, GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const gint width = gimp_image_get_width(image), height = gimp_image_get_height(image);
  if (!plugin::drawable_is_the_picture(drawable)) {
    preview_update(preview, image, width, height);
    return;
  }
  const gint size = plugin::preview_size(width, height);
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gimp_drawable_get_thumbnail(drawable, size, size, GIMP_PIXBUF_SMALL_CHECKS)};
  preview_show(preview, pixbuf.get());
}

GdkPixbuf *preview_shown(GtkWidget *preview)
{
  return gtk_image_get_pixbuf(image_of(preview));
}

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
  pack(columns, column, TRUE);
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
