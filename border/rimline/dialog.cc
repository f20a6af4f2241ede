// rimline's dialog: the preview of the framed photo and the frame browser.
#include "dialog.h"

#include <libgimp/gimpui.h>

#include "border.h"
#include "run_state.h"
#include "textures.h"
#include "ui_support.h"
#include "work_copy.h"

#include <optional>

static GtkWidget *preview = nullptr;
// The photo reduced to the preview's size, untouched, and the framed copy
// of it that the preview shows.  The reduced photo is made a piece per idle
// call after the dialog's first frame, which shows the photo itself.
static std::optional<plugin::PreviewCopyPieces> photo_pieces;
static std::optional<plugin::PreviewCopy> photo;
static plugin::ScratchImage framed;

// Makes the reduced photo's next piece; true once it exists.
static bool photo_step()
{
  if (photo)
    return true;
  if (!plugin::preview_copy_step(*photo_pieces))
    return false;
  photo = std::move(photo_pieces->copy);
  photo_pieces.reset();
  return true;
}

// A pick made before the reduced photo exists waits for the rest of it.
static void finish_photo()
{
  while (!photo_step()) {
  }
}
// The frame size chosen so far; while it fits the photo the spin button
// shows the fitted percent and `size.percent` keeps the fixed one.
static FrameSize size;
static GtkWidget *size_spin = nullptr;

static gint chosen_percent()
{
  return size.fit ? fitted_scale(width, height) : size.percent;
}

// Every pick frames a fresh copy of the reduced photo with the frame reduced
// alike, so that its bands keep their proportion to the photo.
static void do_texture_press()
{
  finish_photo();
  framed.reset(gimp_image_duplicate(photo->image.get()));
  gimp_image_undo_disable(framed.get());
  if (GimpLayer *layer = plugin::counterpart(framed.get(), GIMP_DRAWABLE(photo->layer)))
    border_preview(layer, pvals.texture,
                   chosen_percent() / 100.0 * gimp_image_get_width(photo->image.get()) / width);
  ui::preview_update(preview, framed.get(), width, height);
}

// A new size reframes the preview at once, when a frame is picked.
static void size_spin_update(GtkSpinButton *spin, gpointer)
{
  if (size.fit)
    return;
  size.percent = gtk_spin_button_get_value_as_int(spin);
  if (pvals.texture)
    do_texture_press();
}

static void fit_update(GtkToggleButton *toggle, gpointer)
{
  size.fit = gtk_toggle_button_get_active(toggle);
  gtk_widget_set_sensitive(size_spin, !size.fit);
  g_signal_handlers_block_by_func(size_spin, gpointer(size_spin_update), nullptr);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(size_spin), chosen_percent());
  g_signal_handlers_unblock_by_func(size_spin, gpointer(size_spin_update), nullptr);
  if (pvals.texture)
    do_texture_press();
}

// "Frame size": a percent of the picture's own size, or "Fit to photo".
static void frame_size_new(GtkWidget *column)
{
  GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget *label = gtk_label_new_with_mnemonic(_("Frame _size"));
  ui::pack(row, label, FALSE);
  size_spin = gtk_spin_button_new_with_range(rimline_scale_min, rimline_scale_max, 5);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), size_spin);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(size_spin), 0);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(size_spin), chosen_percent());
  gtk_widget_set_sensitive(size_spin, !size.fit);
  ui::pack(row, size_spin, FALSE);
  ui::pack(row, gtk_label_new("%"), FALSE);
  GtkWidget *fit = gtk_check_button_new_with_mnemonic(_("_Fit to photo"));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fit), size.fit);
  ui::pack(row, fit, FALSE);
  g_signal_connect(size_spin, "value-changed", G_CALLBACK(size_spin_update), nullptr);
  g_signal_connect(fit, "toggled", G_CALLBACK(fit_update), nullptr);
  ui::pack(column, row, FALSE);
  gtk_widget_show_all(row);
}

static gboolean texture_press(GtkWidget *, GdkEventButton *, gpointer pick)
{
  pvals.texture = static_cast<const BorderTexture *>(pick);
  do_texture_press();
  return TRUE;
}

// Scrolls the page so that the thumbnail of `texture` shows, once the page
// has been laid out.
static void show_thumbnail(GtkNotebook *notebook, const BorderTexture &texture)
{
  GtkWidget *page = gtk_notebook_get_nth_page(notebook, 0);
  GList *children = gtk_container_get_children(GTK_CONTAINER(page));
  GtkWidget *scrolled = children ? GTK_WIDGET(children->data) : nullptr;
  g_list_free(children);
  if (!GTK_IS_SCROLLED_WINDOW(scrolled))
    return;
  GtkWidget *table = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(scrolled))));
  const auto index = guint(&texture - textures.data());
  GtkWidget *cell = nullptr;
  children = gtk_container_get_children(GTK_CONTAINER(table));
  for (GList *child = children; child; child = child->next) {
    guint column = 0, row = 0;
    gtk_container_child_get(GTK_CONTAINER(table), GTK_WIDGET(child->data), "left-attach", &column, "top-attach",
                            &row, nullptr);
    if (row * ui::grid_columns + column == index)
      cell = GTK_WIDGET(child->data);
  }
  g_list_free(children);
  if (!cell)
    return;
  g_signal_connect_object(
      cell, "size-allocate", G_CALLBACK(+[](GtkWidget *widget, GdkRectangle *area, gpointer scrolled_window) {
        GtkAdjustment *adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled_window));
        gtk_adjustment_clamp_page(adjustment, area->y, area->y + area->height);
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, scrolled_window);
      }),
      scrolled, GConnectFlags(0));
}

static GtkWidget *titled_column_new(GtkWidget *parent, const char *title)
{
  GtkWidget *column = ui::column_new(parent);
  ui::pack(column, gtk_label_new(title), FALSE);
  return column;
}

// The reduced photo's next piece, after the first frame; once it exists the
// frame the dialog opened with (Re-show) is framed on it.
static bool photo_piece()
{
  if (!photo_step())
    return true;
  if (pvals.texture)
    do_texture_press();
  return false;
}

GtkWidget *border_dialog_new(GimpDrawable *drawable, const FrameSize &chosen, gint unknown)
{
  size = chosen;
  size.percent = CLAMP(size.percent, rimline_scale_min, rimline_scale_max);
  gimp_ui_init("rimline");
  GtkWidget *dialog = ui::dialog_new("Rimline", "gimp-rimline", rimline_procedure_name);
  photo_pieces = plugin::preview_copy_pieces(drawable);
  ui::pieces_after_first_frame(dialog, photo_piece);
  // Closing stops the pieces (above) and deletes what they made.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer) {
                     framed.reset();
                     photo.reset();
                     photo_pieces.reset();
                   }),
                   nullptr);
  GtkWidget *hbox = ui::columns_new(dialog);

  GtkWidget *preview_column = titled_column_new(hbox, _("Preview"));
  preview = ui::preview_new();
  ui::show_run_picture(preview, drawable);
  gtk_box_pack_start(GTK_BOX(preview_column), preview, TRUE, TRUE, 0);
  gtk_widget_show(preview);
  frame_size_new(preview_column);

  GtkWidget *texture_column = titled_column_new(hbox, _("Textures"));
  gtk_widget_set_size_request(texture_column, 320, -1);
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  gtk_box_pack_start(GTK_BOX(texture_column), notebook, FALSE, FALSE, 0);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), _("Top"), textures, texture_press);
  gtk_widget_show(notebook);
  // The last frame chosen, as the dialog was left: its thumbnail scrolled
  // into view, and framed in the preview once the reduced photo exists.
  if (pvals.texture)
    show_thumbnail(GTK_NOTEBOOK(notebook), *pvals.texture);
  if (unknown != 0) {
    plugin::GFreePtr<gchar> text{
        g_strdup_printf(_("The frame chosen last time, %d, is not among these frames."), unknown)};
    GtkWidget *note = gtk_label_new(text.get());
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
    gtk_widget_set_name(note, "unknown-frame");
    ui::pack(texture_column, note, FALSE);
    gtk_widget_show(note);
  }
  return dialog;
}

gboolean border_dialog(GimpDrawable *drawable, FrameSize &chosen, gint unknown)
{
  GtkWidget *dialog = border_dialog_new(drawable, chosen, unknown);
  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  chosen = size;
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK;
}
