// frayedge's dialog: border colour and opacity, the preview with its masked
// colour layer, and the mask browser with the user's own texture folders.
#include "dialog.h"

#include <libgimp/gimpui.h>

#include "edge_area.h"
#include "masks.h"
#include "pick_cell.h"
#include "plugin_support.h"
#include "ripped_edge.h"
#include "run_state.h"
#include "scheduler.h"
#include "ui_support.h"
#include "user_textures.h"
#include "work_copy.h"

#include <optional>

namespace {

// Where the dialog window keeps its run, for the thumbnails' presses (their
// user data is the mask they show).
constexpr char run_key[] = "frayedge-run";

// One open dialog.  The photo reduced to the preview's size is made a piece
// at a time after the dialog's first frame, which shows the photo itself;
// `pristine` is a hidden copy of its layer as it was, from which every
// change is made anew, the same way OK makes it at full size.
struct Run {
  Run(GtkWidget *dialog, GimpDrawable *drawable)
      : window(dialog), scheduler(dialog), copy_pieces(std::in_place, drawable), views(drawable)
  {
  }

  GtkWidget *window;
  ui::Scheduler scheduler;
  GtkWidget *preview = nullptr;
  // Shown when a picked file cannot be used, or the last choice cannot.
  GtkWidget *refusal_note = nullptr;
  std::optional<plugin::PreviewCopyPieces> copy_pieces;
  std::optional<plugin::PreviewCopy> preview_copy;
  GimpLayer *pristine = nullptr;  // in the reduced photo's image
  std::optional<StretchedTextures> stretched;
  // The built-in masks are stretched ahead up to this one.
  int next_ahead = 0;
  // What the preview shows zoomed in: the edge on the full-size layer, made
  // once the preview leaves Fit, and again for each change while zoomed.
  edge_area::Views views;
  bool view_stale = true;
};

Run &run_of(GtkWidget *widget)
{
  return *static_cast<Run *>(g_object_get_data(G_OBJECT(gtk_widget_get_toplevel(widget)), run_key));
}

// Makes the reduced photo's next piece, and its pristine layer with it;
// true once they exist.
bool copy_step(Run &run)
{
  if (run.preview_copy)
    return true;
  if (!run.copy_pieces->steps.step())
    return false;
  run.preview_copy = std::move(run.copy_pieces->copy);
  run.copy_pieces.reset();
  GimpImage *copy = run.preview_copy->image.get();
  GimpLayer *layer = run.preview_copy->layer;
  run.pristine = gimp_layer_copy(layer);
  gimp_image_insert_layer(copy, run.pristine, GIMP_LAYER(gimp_item_get_parent(GIMP_ITEM(layer))),
                          gimp_image_get_item_position(copy, GIMP_ITEM(layer)) + 1);
  gimp_item_set_visible(GIMP_ITEM(run.pristine), FALSE);
  run.stretched = stretched_textures_new(GIMP_DRAWABLE(run.pristine));
  return true;
}

// The preview's full-size view of the choice, when it is zoomed in.
void full_size_update(Run &run)
{
  if (ui::preview_zoom(run.preview) == ui::Zoom::fit) {
    run.view_stale = true;
    return;
  }
  run.view_stale = false;
  ui::preview_set_full_size(run.preview, run.scheduler, run.views.view(fvals));
}

// The preview with the current mask, colour and opacity; nothing shows
// before the first pick.  A pick made before the reduced photo exists
// waits for the rest of it.
void preview_render(Run &run)
{
  if (!fvals.texture && !fvals.custom_pixels)
    return;
  while (!copy_step(run)) {
  }
  if (frayedge_preview(GIMP_DRAWABLE(run.pristine), GIMP_DRAWABLE(run.preview_copy->layer), fvals, *run.stretched))
    ui::preview_update(run.preview, run.preview_copy->image.get(), width, height);
  full_size_update(run);
}

// The mask or picture in use is marked on its cell: by its stream on the
// "Top" page, by its path on the user's pages.
void mark_choice(GtkNotebook *notebook)
{
  for (gint page = 0; page < gtk_notebook_get_n_pages(notebook); ++page)
    ui::mark_current(gtk_notebook_get_nth_page(notebook, page), [page](gpointer pick) {
      if (page == 0)
        return fvals.texture && pick == fvals.texture;
      return fvals.custom_texture && g_strcmp0(static_cast<const gchar *>(pick), fvals.custom_texture.get()) == 0;
    });
}

void mark_choice_of(GtkWidget *thumbnail)
{
  mark_choice(GTK_NOTEBOOK(gtk_widget_get_ancestor(thumbnail, GTK_TYPE_NOTEBOOK)));
}

void texture_press(GtkWidget *thumbnail, gpointer stream)
{
  Run &run = run_of(thumbnail);
  fvals.texture = static_cast<const guint8 *>(stream);
  fvals.custom_texture.reset();
  fvals.custom_pixels.reset();
  mark_choice_of(thumbnail);
  gtk_widget_hide(run.refusal_note);
  preview_render(run);
}

// The picture is decoded here, once; the preview and OK use these pixels,
// whatever happens to the file afterwards.  A picture that cannot be used
// leaves the last pick in place, preview and all, and says why.  The cell
// owns its path; the pick keeps a copy of its own.
void custom_texture_press(GtkWidget *thumbnail, gpointer path)
{
  Run &run = run_of(thumbnail);
  const auto *file = static_cast<const gchar *>(path);
  GError *error = nullptr;
  GdkPixbuf *pixels = browser::decode_user_picture(file, 0, nullptr, &error);
  if (!pixels) {
    plugin::GFreePtr<gchar> name{g_filename_display_basename(file)};
    plugin::GFreePtr<gchar> text{g_strdup_printf("\u201c%s\u201d cannot be a mask: %s", name.get(), error->message)};
    g_error_free(error);
    gtk_label_set_text(GTK_LABEL(run.refusal_note), text.get());
    gtk_widget_show(run.refusal_note);
    return;
  }
  gtk_widget_hide(run.refusal_note);
  fvals.texture = nullptr;
  fvals.custom_texture.reset(g_strdup(file));
  fvals.custom_pixels.reset(pixels);
  mark_choice_of(thumbnail);
  preview_render(run);
}

void color_update(GimpColorButton *button, gpointer run)
{
  fvals.color.reset(gimp_color_button_get_color(button));
  preview_render(*static_cast<Run *>(run));
}

void opacity_update(GtkAdjustment *adjustment, gpointer run)
{
  fvals.opacity = gtk_adjustment_get_value(adjustment);
  preview_render(*static_cast<Run *>(run));
}

void pack_label(GtkWidget *column, const char *text)
{
  ui::pack(column, gtk_label_new(text), FALSE);
}

GtkWidget *control_column_new(Run &run, GtkWidget *parent)
{
  GtkWidget *column = ui::column_new(parent);
  pack_label(column, _("Border color"));
  GtkWidget *button = gimp_color_button_new(_("Border color"), 40, 20, fvals.color.get(), GIMP_COLOR_AREA_FLAT);
  gimp_color_button_set_update(GIMP_COLOR_BUTTON(button), TRUE);
  gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
  gtk_widget_show(button);
  // As GIMP's own opacity sliders: the label inside, the value typed or
  // stepped by keys, and a trough of a pixel or more per percent.
  GtkAdjustment *adjustment = gtk_adjustment_new(fvals.opacity, 0, 100, 1, 10, 0);
  GtkWidget *scale = gimp_spin_scale_new(adjustment, _("Border opacity"), 0);
  gimp_spin_scale_set_constrain_drag(GIMP_SPIN_SCALE(scale), TRUE);
  gtk_widget_set_size_request(scale, 240, -1);
  g_signal_connect(adjustment, "value-changed", G_CALLBACK(opacity_update), &run);
  gtk_box_pack_start(GTK_BOX(column), scale, FALSE, FALSE, 0);
  gtk_widget_show(scale);
  return button;
}

void preview_column_new(Run &run, GtkWidget *parent, GtkWidget *color_button, GimpDrawable *drawable)
{
  GtkWidget *column = ui::column_new(parent);
  pack_label(column, _("Preview"));
  run.preview = ui::preview_new();
  ui::show_run_picture(run.preview, drawable);
  ui::preview_on_zoom(run.preview, [&run](ui::Zoom zoom) {
    if (zoom != ui::Zoom::fit && run.view_stale)
      full_size_update(run);
  });
  gtk_box_pack_start(GTK_BOX(column), run.preview, TRUE, TRUE, 0);
  gtk_widget_show(run.preview);
  g_signal_connect(color_button, "color-changed", G_CALLBACK(color_update), &run);
}

GtkNotebook *texture_column_new(Run &run, GtkWidget *parent)
{
  GtkWidget *column = ui::column_new(parent);
  gtk_widget_set_size_request(column, 320, -1);
  pack_label(column, _("Textures"));
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  gtk_box_pack_start(GTK_BOX(column), notebook, FALSE, FALSE, 0);
  gtk_widget_show(notebook);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), _("Top"), {top_textures.data(), top_texture_count},
                               texture_press);
  if (browser::create_custom_texture_pages(GTK_NOTEBOOK(notebook), custom_texture_press)) {
    GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
    g_array_set_size(timestamps, guint(gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook))));
    // The fill times go with the handler, when the notebook (whose page
    // switches it follows) is gone.
    g_signal_connect_data(
        notebook, "switch-page", G_CALLBACK(browser::textures_switch_page), timestamps,
        [](gpointer data, GClosure *) { g_array_free(static_cast<GArray *>(data), TRUE); }, GConnectFlags(0));
    // A page filled as it is shown marks the picture in use.
    g_signal_connect_after(notebook, "switch-page", G_CALLBACK(+[](GtkNotebook *book, GtkWidget *, guint, gpointer) {
                             mark_choice(book);
                           }),
                           nullptr);
  } else {
    plugin::GFreePtr<gchar> text{browser::texture_note_text(PRETTLE_TEXTURE_URL)};
    GtkWidget *note = gtk_label_new(text.get());
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
    // A long folder name breaks anywhere; the fixed width lets GTK give the
    // wrapped lines their height before the dialog is laid out.
    gtk_label_set_line_wrap_mode(GTK_LABEL(note), PANGO_WRAP_WORD_CHAR);
    // A wrapped label asks for the height of its lines at the width it is
    // given in characters; in pixels alone the window keeps one line's room.
    gtk_label_set_width_chars(GTK_LABEL(note), 44);
    gtk_label_set_max_width_chars(GTK_LABEL(note), 44);
    gtk_widget_set_size_request(note, 296, -1);
    gtk_box_pack_start(GTK_BOX(column), note, FALSE, FALSE, 0);
    gtk_widget_show(note);
  }
  run.refusal_note = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(run.refusal_note), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(run.refusal_note), PANGO_WRAP_WORD_CHAR);
  // Sized in characters as the note above, so that the window makes room
  // for all of its lines (a path makes several).
  gtk_label_set_width_chars(GTK_LABEL(run.refusal_note), 44);
  gtk_label_set_max_width_chars(GTK_LABEL(run.refusal_note), 44);
  gtk_widget_set_size_request(run.refusal_note, 296, -1);
  gtk_box_pack_start(GTK_BOX(column), run.refusal_note, FALSE, FALSE, 0);
  return GTK_NOTEBOOK(notebook);
}

// The page of the user's picture `file`: the page of its folder, when that
// is a sub-folder of the user's texture folder; 0 (the "Top" page) otherwise.
gint page_of(GtkNotebook *notebook, const gchar *file)
{
  plugin::GFreePtr<gchar> folder{g_path_get_dirname(file)};
  plugin::GFreePtr<gchar> parent{g_path_get_dirname(folder.get())};
  plugin::GFreePtr<gchar> textures{browser::user_texture_folder()};
  if (g_strcmp0(parent.get(), textures.get()) != 0)
    return 0;
  plugin::GFreePtr<gchar> name{g_filename_display_basename(folder.get())};
  for (gint page = 1; page < gtk_notebook_get_n_pages(notebook); ++page)
    if (g_strcmp0(gtk_notebook_get_tab_label_text(notebook, gtk_notebook_get_nth_page(notebook, page)),
                  name.get()) == 0)
      return page;
  return 0;
}

}  // namespace

// The dialog keeps its run: closing it stops the pieces (the scheduler) and
// deletes what they made.
GtkWidget *frayedge_dialog_new(GimpDrawable *drawable, const gchar *note)
{
  gimp_ui_init("frayedge");
  if (!fvals.color)
    fvals.color.reset(gegl_color_new("white"));
  GtkWidget *dialog = ui::dialog_new("Frayedge", "gimp-frayedge", frayedge_procedure_name);
  auto *run = new Run(dialog, drawable);
  g_object_set_data(G_OBJECT(dialog), run_key, run);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *widget, gpointer data) {
                     g_object_set_data(G_OBJECT(widget), run_key, nullptr);
                     delete static_cast<Run *>(data);
                   }),
                   run);
  // The reduced photo first.  Once it exists, the mask the dialog opened
  // with (Re-show) is stretched, as a piece of its own, and then previewed;
  // then the built-in masks are stretched one per piece, so that a first
  // pick of any of them costs what a pick again does (the stretch is most
  // of a pick).  The user's pictures are stretched only when picked: a page
  // may hold hundreds.
  ui::Scheduler &pieces = run->scheduler;
  pieces.add(ui::Lane::preview, "frayedge: reduced photo", [run] { return !copy_step(*run); });
  pieces.add(ui::Lane::preview, "frayedge: choice stretched", [run] {
    if ((fvals.texture || fvals.custom_pixels) && run->stretched->textures.empty())
      stretched_texture_keep(fvals, *run->stretched);
    return false;
  });
  pieces.add(ui::Lane::preview, "frayedge: choice shown", [run] {
    preview_render(*run);
    return false;
  });
  pieces.add(ui::Lane::preview, "frayedge: masks stretched ahead", [run] {
    while (run->next_ahead < top_texture_count)
      if (stretched_texture_ahead(top_textures[gsize(run->next_ahead++)], *run->stretched))
        return true;
    return false;
  });
  GtkWidget *hbox = ui::columns_new(dialog);

  GtkWidget *color_button = control_column_new(*run, hbox);
  preview_column_new(*run, hbox, color_button, drawable);
  GtkNotebook *notebook = texture_column_new(*run, hbox);
  // The last choice, as the dialog was left.
  if (note) {
    gtk_label_set_text(GTK_LABEL(run->refusal_note), note);
    gtk_widget_show(run->refusal_note);
  }
  mark_choice(notebook);
  if (fvals.custom_texture)
    gtk_notebook_set_current_page(notebook, page_of(notebook, fvals.custom_texture.get()));
  return dialog;
}

gboolean frayedge_dialog(GimpDrawable *drawable, const gchar *note)
{
  GtkWidget *dialog = frayedge_dialog_new(drawable, note);
  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK;
}
