#include "dialog.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "adjustments.h"
#include "effects/engine.h"
#include "look.h"
#include "plugin_support.h"
#include "session.h"
#include "thumbnails.h"
#include "ui_support.h"
#include "values.h"

namespace {

using ui::pack;

DialogWidgets widgets = {};

// Keeps `*slot` pointing at `widget` until the widget is destroyed.
void keep(GtkWidget *&slot, GtkWidget *widget)
{
  slot = widget;
  g_signal_connect(widget, "destroy", G_CALLBACK(gtk_widget_destroyed), &slot);
}

GtkWidget *column_box_new()
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  return box;
}

GtkWidget *effect_option_new()
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  pack(box, gtk_label_new(_("Effect Opacity:")), FALSE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget *opacity = gtk_hscale_new_with_range(0, 100, 1);
  G_GNUC_END_IGNORE_DEPRECATIONS
  keep(widgets.effect_opacity, opacity);
  gtk_range_set_value(GTK_RANGE(opacity), 100);
  gtk_scale_set_value_pos(GTK_SCALE(opacity), GTK_POS_RIGHT);
  pack(box, opacity, TRUE);
  g_signal_connect(opacity, "value-changed", G_CALLBACK(effect_opacity_update), nullptr);
  return box;
}

void create_effect_page(GtkWidget *notebook, const char *tab_label)
{
  GtkWidget *box = column_box_new();
  gtk_widget_show(box);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new(_(tab_label)));
}

void create_effect_pages(GtkWidget *notebook)
{
  for (int n = 0; n < catalogue::page_count; ++n)
    create_effect_page(notebook, catalogue::page(n).tab_label);
  g_signal_connect(notebook, "switch-page", G_CALLBACK(effects_switch_page), nullptr);
  effects_switch_page(GTK_NOTEBOOK(notebook), nullptr, 0, nullptr);
}

// A cell of the browser over the effect's label, whose thumbnail comes
// later (thumbnails.h).  An effect the image cannot take gets no
// thumbnail: its cell is insensitive and says why.
GtkWidget *effect_icon_new(gint32 effect, std::vector<thumbnails::Cell> &cells)
{
  const bool workable = effects::works_on(session::image(), effect);
  GtkWidget *icon = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  GtkWidget *event_box = gtk_event_box_new();
  GtkWidget *image = gtk_image_new();
  if (workable) {
    gint w = 0, h = 0;
    thumbnails::fitted_size(session::width(), session::height(), w, h);
    gtk_widget_set_size_request(image, w, h);
    cells.push_back({image, effect});
  } else {
    gtk_widget_set_size_request(image, ui::thumbnail_size, ui::thumbnail_size);
  }
  gtk_container_add(GTK_CONTAINER(event_box), image);
  gtk_widget_show(image);
  pack(icon, event_box, FALSE);
  GtkWidget *text = gtk_label_new(_(catalogue::label(effect)));
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  pack(icon, text, FALSE);
  g_signal_connect(event_box, "button_press_event", G_CALLBACK(select_effect), GINT_TO_POINTER(effect));
  if (!workable) {
    gtk_widget_set_sensitive(icon, FALSE);
    gtk_widget_set_tooltip_text(icon, _("This effect works on colour. Convert the image with Image > Mode > RGB "
                                        "first."));
  }
  return icon;
}

void copy_look(GtkButton *, gpointer)
{
  GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, gtk_entry_get_text(GTK_ENTRY(widgets.look)), -1);
  // The plug-in ends with the dialog: a clipboard manager keeps the text.
  gtk_clipboard_store(clipboard);
}

// The session as a look, selectable, with a button that copies it: what a
// script or prettle-batch takes.
GtkWidget *look_field_new()
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  pack(box, gtk_label_new(_("Look:")), FALSE);
  keep(widgets.look, gtk_entry_new());
  gtk_editable_set_editable(GTK_EDITABLE(widgets.look), FALSE);
  gtk_entry_set_width_chars(GTK_ENTRY(widgets.look), 1);
  pack(box, widgets.look, TRUE);
  keep(widgets.look_copy, gtk_button_new_with_label(_("Copy")));
  gtk_widget_set_tooltip_text(widgets.look_copy, _("Copy the look to the clipboard, for a script or prettle-batch"));
  g_signal_connect(widgets.look_copy, "clicked", G_CALLBACK(copy_look), nullptr);
  pack(box, widgets.look_copy, FALSE);
  return box;
}

void set_slider(SliderField field, double value)
{
  if (GtkWidget *slider = adjustment_slider(field))
    gtk_range_set_value(GTK_RANGE(slider), value);
}

// The current effect's layer made again from the photo's fine detail, read
// a band per idle call; the plain effect shows until then.  A click, Reset
// or closing the dialog drops the read.  Ahead of the look's pieces, so that
// the next of them lands on the finished layer, and of the thumbnails.
guint fine_detail_source = 0;

gboolean fine_detail_piece(gpointer)
{
  if (!session::fine_detail_pending()) {
    fine_detail_source = 0;
    return G_SOURCE_REMOVE;
  }
  if (!session::fine_detail_step())
    return G_SOURCE_CONTINUE;
  fine_detail_source = 0;
  // The layer was made again where the passes start from.
  if (session::saved_image())
    adjustment_update();
  else
    preview_update(widgets.preview);
  return G_SOURCE_REMOVE;
}

void read_fine_detail_after_click()
{
  if (session::fine_detail_pending() && fine_detail_source == 0)
    fine_detail_source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE - 11, fine_detail_piece, nullptr, nullptr);
}

void stop_fine_detail()
{
  if (fine_detail_source)
    g_source_remove(fine_detail_source);
  fine_detail_source = 0;
  session::drop_fine_detail();
}

// The look the dialog opened with (Re-show), played once the copies exist,
// a piece per idle call: the first frame shows the run's picture, and the
// look's result follows stage by stage.  A piece is an effect's click with
// its opacity, or a slider pass (after merging the effect below it).
struct StartPiece {
  replay::Stage stage;
  bool first;      // the photo's own stage: nothing to merge before its pass
  bool pass;       // the stage's slider pass, not its effect's click
};
std::optional<std::vector<StartPiece>> pending_start;
std::size_t next_start_piece = 0;
// A piece is being played: the handlers it drives must not play the rest.
bool playing_start = false;

std::vector<StartPiece> start_pieces(const replay::History &stages)
{
  std::vector<StartPiece> pieces;
  bool first = true;
  for (const replay::Stage &stage : stages) {
    if (stage.effect != 0)
      pieces.push_back({stage, first, false});
    if ((stage.effect == 0 && !first) || sliders::any_moved(stage.values))
      pieces.push_back({stage, first, true});
    first = false;
  }
  return pieces;
}

bool is_the_photo(const replay::History &stages)
{
  return stages.size() == 1 && stages.front().effect == 0 && !sliders::any_moved(stages.front().values);
}

// A click on the stage's effect with its opacity, or the stage's sliders
// set and their pass run.
void play_piece(const StartPiece &piece)
{
  const replay::Stage &stage = piece.stage;
  if (!piece.pass) {
    select_effect(nullptr, nullptr, GINT_TO_POINTER(stage.effect));
    gtk_range_set_value(GTK_RANGE(widgets.effect_opacity), stage.opacity);
    return;
  }
  if (stage.effect == 0 && !piece.first) {
    // The sliders that follow adjust the picture with the effect merged.
    adjustment_flush();
    reset_adjustment();
    apply_effect();
  }
  for (const sliders::Slider &slider : sliders::table)
    if (const double value = sliders::value(stage.values, slider); value != slider.default_value)
      set_slider(slider.field, value);
  adjustment_flush();
}

// Plays the dialog's next start piece; false once the whole look is shown
// (the Look field then says it, and the pages viewed so far start from it).
bool play_next_start_piece()
{
  if (!pending_start)
    return false;
  playing_start = true;
  if (next_start_piece < pending_start->size())
    play_piece((*pending_start)[next_start_piece++]);
  playing_start = false;
  if (next_start_piece < pending_start->size())
    return true;
  pending_start.reset();
  next_start_piece = 0;
  preview_update(widgets.preview);
  // The pages viewed so far were queued with the photo as it opened.
  thumbnails::record_session();
  return false;
}

// The preview's reduced copies, made a piece per idle call once the first
// frame is painted, and then the start's pieces: ahead of the thumbnails,
// behind the user's input and GTK's drawing.
bool copies_made = false;

bool make_preview_copies()
{
  if (!copies_made) {
    copies_made = session::make_copies_step();
    if (!copies_made)
      return true;
    session::preview_image();
    return bool(pending_start);
  }
  return play_next_start_piece();
}

void make_copies_after_first_frame(GtkWidget *dialog)
{
  ui::pieces_after_first_frame(dialog, make_preview_copies);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer) {
                     copies_made = false;
                     pending_start.reset();
                     stop_fine_detail();
                   }),
                   nullptr);
}

}  // namespace

const DialogWidgets &dialog_widgets()
{
  return widgets;
}

void preview_update(GtkWidget *widget)
{
  session::refresh_display_image();
  ui::preview_update(widget, session::display_image(), session::width(), session::height());
  // The field names the look the dialog opened with until all of it is
  // played, and then follows the session.
  if (widgets.look && !pending_start)
    gtk_entry_set_text(GTK_ENTRY(widgets.look), look::to_text(session::history()).c_str());
}

void play_history(const replay::History &history)
{
  const replay::History stages = look::normalized(history);
  if (is_the_photo(stages))
    return;
  for (const StartPiece &piece : start_pieces(stages))
    play_piece(piece);
  preview_update(widgets.preview);
}

void reset_pressed(GtkButton *, gpointer)
{
  start_drop();
  adjustment_drop();
  reset_adjustment();
  cancel_effect();
  session::restart_from_run_image();
  preview_update(widgets.preview);
}

void start_flush()
{
  if (!pending_start || playing_start)
    return;
  while (play_next_start_piece()) {
  }
}

bool start_pending()
{
  return pending_start.has_value();
}

void start_drop()
{
  if (!pending_start || playing_start)
    return;
  pending_start.reset();
  next_start_piece = 0;
  thumbnails::record_session();
}

void effects_switch_page(GtkNotebook *notebook, GtkWidget *, guint page_num, gpointer)
{
  if (page_num >= guint(catalogue::page_count) || widgets.effects_timestamp[page_num] > 0)
    return;
  GtkWidget *box = gtk_notebook_get_nth_page(notebook, gint(page_num));
  GtkWidget *table = ui::scrolled_thumbnail_page(box);
  ui::GridCursor cursor;
  std::vector<thumbnails::Cell> cells;
  for (gint32 effect : catalogue::page(int(page_num)).effects) {
    GtkWidget *icon = effect_icon_new(effect, cells);
    ui::grid_attach(table, icon, cursor);
    gtk_widget_show(icon);
  }
  thumbnails::queue(std::move(cells));
  // At least 1, so that a clock at the epoch still marks the page built.
  widgets.effects_timestamp[page_num] = std::max<gint64>(1, g_get_real_time() / G_USEC_PER_SEC);
}

gboolean select_effect(GtkWidget *, GdkEventButton *event, gpointer effect)
{
  // A double click arrives as press, press, double press: one effect per
  // click.
  if (event && event->type != GDK_BUTTON_PRESS)
    return TRUE;
  // The click lands on the look the dialog opened with, and commits the
  // picture as the sliders last set it.
  start_flush();
  adjustment_flush();
  reset_adjustment();
  session::choose_effect(GPOINTER_TO_INT(effect));
  GtkWidget *opacity = widgets.effect_opacity;
  g_signal_handlers_block_by_func(opacity, reinterpret_cast<gpointer>(effect_opacity_update), nullptr);
  gtk_range_set_value(GTK_RANGE(opacity), 100);
  g_signal_handlers_unblock_by_func(opacity, reinterpret_cast<gpointer>(effect_opacity_update), nullptr);
  preview_update(widgets.preview);
  gtk_widget_show(widgets.effect_option);
  read_fine_detail_after_click();
  return TRUE;
}

void effect_opacity_update(GtkRange *range, gpointer)
{
  start_flush();
  if (session::set_effect_opacity(gtk_range_get_value(range)))
    preview_update(widgets.preview);
}

void apply_effect()
{
  session::commit_effect();
}

void cancel_effect()
{
  session::cancel_effect();
}

GtkWidget *prettle_dialog_new(const replay::History &start)
{
  widgets = {};
  gimp_ui_init("prettle");
  GtkWidget *dialog = ui::dialog_new("Prettle", "gimp-prettle", prettle_procedure_name);
  make_copies_after_first_frame(dialog);
  thumbnails::start_after_first_frame(dialog);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer) { adjustment_drop(); }), nullptr);
  GtkWidget *main_box = ui::columns_new(dialog);
  GtkWidget *adjustment_column = ui::column_new(main_box);
  GtkWidget *preview_column = ui::column_new(main_box);
  GtkWidget *effect_column = ui::column_new(main_box);

  GtkWidget *adjustment_notebook = gtk_notebook_new();
  pack(adjustment_column, adjustment_notebook, FALSE);
  create_adjustment_pages(adjustment_notebook, {start_flush, [] { preview_update(widgets.preview); }});

  GtkWidget *reset_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  pack(preview_column, reset_box, FALSE);
  keep(widgets.reset, gtk_button_new_with_label(_("Reset")));
  pack(reset_box, widgets.reset, FALSE);
  g_signal_connect(widgets.reset, "clicked", G_CALLBACK(reset_pressed), nullptr);
  keep(widgets.preview, ui::preview_new());
  // The first frame shows the run's image as it stands, which is what the
  // display image starts as: one core call, where the dialog's reduced
  // copies cost a full-size duplicate each.  They are made after that
  // frame, or by whatever needs them first.
  ui::show_run_picture(widgets.preview, session::drawable());
  pack(preview_column, widgets.preview, FALSE);
  keep(widgets.effect_option, effect_option_new());
  gtk_box_pack_start(GTK_BOX(preview_column), widgets.effect_option, FALSE, FALSE, 0);
  GtkWidget *look_field = look_field_new();
  pack(preview_column, look_field, FALSE);
  // After the first frame, which shows the photo at once; the effect pages
  // queued before it re-record the session when it has been played.
  pending_start.reset();
  next_start_piece = 0;
  copies_made = false;
  const replay::History stages = look::normalized(start);
  if (!is_the_photo(stages))
    pending_start = start_pieces(stages);
  gtk_entry_set_text(GTK_ENTRY(widgets.look), look::to_text(pending_start ? stages : session::history()).c_str());

  keep(widgets.effect_notebook, gtk_notebook_new());
  pack(effect_column, widgets.effect_notebook, FALSE);
  create_effect_pages(widgets.effect_notebook);
  return dialog;
}

gboolean prettle_dialog(GimpImage *, GimpDrawable *, const replay::History &start)
{
  GtkWidget *dialog = prettle_dialog_new(start);
  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  if (response == GTK_RESPONSE_OK)
    start_flush();
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK;
}
