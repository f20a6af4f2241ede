// rimline's dialog: the preview of the framed photo and the frame browser.
#include "dialog.h"

#include <libgimp/gimpui.h>

#include "border.h"
#include "frame_area.h"
#include "pick_cell.h"
#include "run_state.h"
#include "scheduler.h"
#include "textures.h"
#include "ui_support.h"
#include "work_copy.h"

#include <optional>

namespace {

// Where the dialog window keeps its run, for the thumbnails' presses (their
// user data is the frame they show).
constexpr char run_key[] = "rimline-run";

// One open dialog.  The reduced photo and the framed copy of it that the
// preview shows are made from the photo; the reduced photo a piece at a
// time after the dialog's first frame, which shows the photo itself.
struct Run {
  Run(GtkWidget *dialog, GimpDrawable *photo_drawable, const FrameSize &chosen)
      : window(dialog), scheduler(dialog), drawable(photo_drawable), size(chosen),
        photo_pieces(std::in_place, photo_drawable),
        views(photo_drawable)
  {
  }

  GtkWidget *window;
  ui::Scheduler scheduler;
  GimpDrawable *drawable;
  GtkWidget *preview = nullptr;
  GtkWidget *size_spin = nullptr;
  // The frame size chosen so far; while it fits the photo the spin button
  // shows the fitted percent and `size.percent` keeps the fixed one.
  FrameSize size;
  std::optional<plugin::PreviewCopyPieces> photo_pieces;
  std::optional<plugin::PreviewCopy> photo;
  plugin::ScratchImage framed;
  // What the preview shows zoomed in: the frame at full size around the
  // photo, made once the preview leaves Fit (its framing is a GIMP scale of
  // the frame's picture, as OK's), and again for each pick while zoomed.
  frame_area::Views views;
  bool view_stale = true;
};

Run &run_of(GtkWidget *widget)
{
  return *static_cast<Run *>(g_object_get_data(G_OBJECT(gtk_widget_get_toplevel(widget)), run_key));
}

// Makes the reduced photo's next piece; true once it exists.
bool photo_step(Run &run)
{
  if (run.photo)
    return true;
  if (!run.photo_pieces->steps.step())
    return false;
  run.photo = std::move(run.photo_pieces->copy);
  run.photo_pieces.reset();
  return true;
}

gint chosen_percent(const Run &run)
{
  return run.size.fit ? fitted_scale(width, height) : run.size.percent;
}

// The preview's full-size view of the choice, when it is zoomed in: the
// framed canvas, or the photo itself before any pick.
void full_size_update(Run &run)
{
  if (ui::preview_zoom(run.preview) == ui::Zoom::fit) {
    run.view_stale = true;
    return;
  }
  run.view_stale = false;
  ui::FullSizeView view = run.views.view(pvals.texture, chosen_percent(run) / 100.0);
  if (view.width <= 0) {
    GimpDrawable *photo = run.drawable;
    const auto area = [photo](const GeglRectangle &a) { return ui::area_pixbuf(photo, a); };
    view = {gimp_drawable_get_width(photo), gimp_drawable_get_height(photo), area, area};
  }
  ui::preview_set_full_size(run.preview, run.scheduler, std::move(view));
}

// Every pick frames a fresh copy of the reduced photo with the frame reduced
// alike, so that its bands keep their proportion to the photo.  A pick made
// before the reduced photo exists waits for the rest of it.
void do_texture_press(Run &run)
{
  while (!photo_step(run)) {
  }
  run.framed.reset(gimp_image_duplicate(run.photo->image.get()));
  gimp_image_undo_disable(run.framed.get());
  if (GimpLayer *layer = plugin::counterpart(run.framed.get(), GIMP_DRAWABLE(run.photo->layer)))
    border_preview(layer, pvals.texture,
                   chosen_percent(run) / 100.0 * gimp_image_get_width(run.photo->image.get()) / width);
  ui::preview_update(run.preview, run.framed.get(), width, height);
  full_size_update(run);
}

// A new size reframes the preview at once, when a frame is picked.
void size_spin_update(GtkSpinButton *spin, gpointer data)
{
  Run &run = *static_cast<Run *>(data);
  if (run.size.fit)
    return;
  run.size.percent = gtk_spin_button_get_value_as_int(spin);
  if (pvals.texture)
    do_texture_press(run);
}

void fit_update(GtkToggleButton *toggle, gpointer data)
{
  Run &run = *static_cast<Run *>(data);
  run.size.fit = gtk_toggle_button_get_active(toggle);
  gtk_widget_set_sensitive(run.size_spin, !run.size.fit);
  g_signal_handlers_block_by_func(run.size_spin, gpointer(size_spin_update), data);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(run.size_spin), chosen_percent(run));
  g_signal_handlers_unblock_by_func(run.size_spin, gpointer(size_spin_update), data);
  if (pvals.texture)
    do_texture_press(run);
}

// "Frame size": a percent of the picture's own size, or "Fit to photo".
void frame_size_new(Run &run, GtkWidget *column)
{
  GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget *label = gtk_label_new_with_mnemonic(_("Frame _size"));
  ui::pack(row, label, FALSE);
  run.size_spin = gtk_spin_button_new_with_range(rimline_scale_min, rimline_scale_max, 5);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), run.size_spin);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(run.size_spin), 0);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(run.size_spin), chosen_percent(run));
  gtk_widget_set_sensitive(run.size_spin, !run.size.fit);
  ui::pack(row, run.size_spin, FALSE);
  ui::pack(row, gtk_label_new("%"), FALSE);
  GtkWidget *fit = gtk_check_button_new_with_mnemonic(_("_Fit to photo"));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fit), run.size.fit);
  ui::pack(row, fit, FALSE);
  g_signal_connect(run.size_spin, "value-changed", G_CALLBACK(size_spin_update), &run);
  g_signal_connect(fit, "toggled", G_CALLBACK(fit_update), &run);
  ui::pack(column, row, FALSE);
  gtk_widget_show_all(row);
}

// The frame in use is marked on its cell.
void mark_frame(GtkWidget *notebook)
{
  ui::mark_current(notebook, [](gpointer pick) { return pick == pvals.texture; });
}

void texture_press(GtkWidget *thumbnail, gpointer pick)
{
  pvals.texture = static_cast<const BorderTexture *>(pick);
  mark_frame(gtk_widget_get_ancestor(thumbnail, GTK_TYPE_NOTEBOOK));
  do_texture_press(run_of(thumbnail));
}

// Scrolls the page so that the thumbnail of `texture` shows, once the page
// has been laid out.
void show_thumbnail(GtkNotebook *notebook, const BorderTexture &texture)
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

GtkWidget *titled_column_new(GtkWidget *parent, const char *title)
{
  GtkWidget *column = ui::column_new(parent);
  ui::pack(column, gtk_label_new(title), FALSE);
  return column;
}

// The dialog, with its run: closing it stops the pieces (the scheduler) and
// deletes what they made.
Run &border_dialog_open(GimpDrawable *drawable, const FrameSize &chosen, gint unknown)
{
  gimp_ui_init("rimline");
  GtkWidget *dialog = ui::dialog_new("Rimline", "gimp-rimline", rimline_procedure_name);
  FrameSize size = chosen;
  size.percent = CLAMP(size.percent, rimline_scale_min, rimline_scale_max);
  auto *run = new Run(dialog, drawable, size);
  g_object_set_data(G_OBJECT(dialog), run_key, run);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *widget, gpointer data) {
                     g_object_set_data(G_OBJECT(widget), run_key, nullptr);
                     delete static_cast<Run *>(data);
                   }),
                   run);
  // The reduced photo, and once it exists the frame the dialog opened with
  // (Re-show) framed on it.
  run->scheduler.add(ui::Lane::preview, "rimline: reduced photo", [run] { return !photo_step(*run); });
  run->scheduler.add(ui::Lane::preview, "rimline: frame re-shown", [run] {
    if (pvals.texture)
      do_texture_press(*run);
    return false;
  });
  GtkWidget *hbox = ui::columns_new(dialog);

  GtkWidget *preview_column = titled_column_new(hbox, _("Preview"));
  run->preview = ui::preview_new();
  ui::show_run_picture(run->preview, drawable);
  ui::preview_on_zoom(run->preview, [run](ui::Zoom zoom) {
    if (zoom != ui::Zoom::fit && run->view_stale)
      full_size_update(*run);
  });
  gtk_box_pack_start(GTK_BOX(preview_column), run->preview, TRUE, TRUE, 0);
  gtk_widget_show(run->preview);
  frame_size_new(*run, preview_column);

  GtkWidget *texture_column = titled_column_new(hbox, _("Frames"));
  gtk_widget_set_size_request(texture_column, 320, -1);
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  gtk_box_pack_start(GTK_BOX(texture_column), notebook, FALSE, FALSE, 0);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), _("Top"), textures, texture_press, frame_descriptions);
  gtk_widget_show(notebook);
  mark_frame(notebook);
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
  return *run;
}

}  // namespace

GtkWidget *border_dialog_new(GimpDrawable *drawable, const FrameSize &chosen, gint unknown)
{
  return border_dialog_open(drawable, chosen, unknown).window;
}

gboolean border_dialog(GimpDrawable *drawable, FrameSize &chosen, gint unknown)
{
  Run &run = border_dialog_open(drawable, chosen, unknown);
  GtkWidget *dialog = run.window;
  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  chosen = run.size;
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK;
}
