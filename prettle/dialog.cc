#include "dialog.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "adjustments.h"
#include "effects/engine.h"
#include "look.h"
#include "pick_cell.h"
#include "plugin_support.h"
#include "session.h"
#include "thumbnails.h"
#include "ui_support.h"
#include "values.h"

namespace {

using ui::pack;

constexpr char dialog_key[] = "prettle-dialog";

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

// Effect Opacity's handler: the current effect layer at the slider's value.
void effect_opacity_update(GtkSpinButton *opacity, gpointer data)
{
  PrettleDialog &dialog = *static_cast<PrettleDialog *>(data);
  start_flush(dialog);
  if (dialog.run.set_effect_opacity(gtk_spin_button_get_value(opacity)))
    preview_update(dialog);
}

// Always in its place, so that nothing under it moves when the first effect
// comes; insensitive while no effect is current (effect_state_update).
GtkWidget *effect_option_new(PrettleDialog &dialog)
{
  GtkWidget *opacity = slider_scale_new(_("Effect Opacity"), 0, 100, 100, dialog.sliders.frame_width);
  keep(dialog.widgets.effect_opacity, opacity);
  gtk_widget_set_sensitive(opacity, FALSE);
  g_signal_connect(opacity, "value-changed", G_CALLBACK(effect_opacity_update), &dialog);
  return opacity;
}

// Under the sliders: what they adjust.  Its text follows the session
// (effect_state_update).
GtkWidget *slider_hint_new()
{
  GtkWidget *hint = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(hint), TRUE);
  // The column's width, not the text's, sets the lines.
  gtk_label_set_max_width_chars(GTK_LABEL(hint), 1);
  gtk_label_set_xalign(GTK_LABEL(hint), 0.0);
  return hint;
}

// A pass on a current effect adjusts its layer alone (replay.h), which then
// shows at Effect Opacity: the hint says so, as the effect's strength is
// what the sliders' change shows at.
std::string slider_hint_text(const session::Run &run, double opacity)
{
  if (const gint32 effect = run.current_effect()) {
    const std::string name = catalogue::one_line(_(catalogue::label(effect)));
    const plugin::GFreePtr<gchar> text{
        g_strdup_printf(_("The sliders adjust the effect %s, which shows at %.0f%% opacity."), name.c_str(), opacity)};
    return text.get();
  }
  if (run.history().size() > 1)
    return _("The sliders adjust the picture with its effects merged.");
  return _("The sliders adjust the photo.");
}

// Effect Opacity and the sliders' hint as the session stands.
void effect_state_update(PrettleDialog &dialog)
{
  const DialogWidgets &widgets = dialog.widgets;
  if (!widgets.effect_opacity || !widgets.slider_hint)
    return;
  const bool effect = dialog.run.current_effect() != 0;
  gtk_widget_set_sensitive(widgets.effect_opacity, effect);
  const double opacity = gtk_spin_button_get_value(GTK_SPIN_BUTTON(widgets.effect_opacity));
  gtk_label_set_text(GTK_LABEL(widgets.slider_hint), slider_hint_text(dialog.run, opacity).c_str());
}

void create_effect_page(GtkWidget *notebook, const char *tab_label)
{
  GtkWidget *box = column_box_new();
  gtk_widget_show(box);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new(_(tab_label)));
}

// A pick of an effect's cell (a click, Enter or Space), which holds the
// dialog under dialog_key.
void effect_pressed(GtkWidget *cell, gpointer effect)
{
  select_effect(*static_cast<PrettleDialog *>(g_object_get_data(G_OBJECT(cell), dialog_key)),
                GPOINTER_TO_INT(effect));
}

// The current effect, if any, marked on its cell; no other is.
void mark_current_effect(PrettleDialog &dialog)
{
  if (!dialog.widgets.effect_notebook)
    return;
  const gint32 current = dialog.run.current_effect();
  ui::mark_current(dialog.widgets.effect_notebook,
                   [current](gpointer effect) { return current != 0 && GPOINTER_TO_INT(effect) == current; });
}

// A cell of the browser over the effect's label, whose thumbnail comes
// later (thumbnails.h).  An effect the image cannot take gets no
// thumbnail: its cell is insensitive and says why.
GtkWidget *effect_icon_new(PrettleDialog &dialog, gint32 effect, std::vector<thumbnails::Cell> &cells)
{
  const session::Run &run = dialog.run;
  const bool workable = effects::works_on(run.image(), effect);
  GtkWidget *image = gtk_image_new();
  gint w = 0, h = 0;
  thumbnails::fitted_size(run.width(), run.height(), w, h);
  // Every cell the same size, so that the grid keeps its places on an image
  // some effects cannot take.
  gtk_widget_set_size_request(image, w, h);
  if (workable)
    cells.push_back({image, effect});
  const char *name = _(catalogue::label(effect));
  GtkWidget *cell =
      ui::pick_cell_new(image, catalogue::one_line(name).c_str(), effect_pressed, GINT_TO_POINTER(effect));
  g_object_set_data(G_OBJECT(cell), dialog_key, &dialog);
  ui::pick_cell_set_current(cell, effect == run.current_effect());
  GtkWidget *icon = ui::captioned_cell_new(cell, name);
  if (!workable) {
    gtk_widget_set_sensitive(icon, FALSE);
    gtk_widget_set_tooltip_text(icon, _("This effect works on colour. Convert the image with Image > Mode > RGB "
                                        "first."));
  }
  return icon;
}

void copy_look(GtkButton *, gpointer data)
{
  const DialogWidgets &widgets = static_cast<PrettleDialog *>(data)->widgets;
  GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, gtk_entry_get_text(GTK_ENTRY(widgets.look)), -1);
  // The plug-in ends with the dialog: a clipboard manager keeps the text.
  gtk_clipboard_store(clipboard);
}

void look_changed(GtkEditable *, gpointer data);

// The dialog's own text in the Look field, which is no edit of the user's.
void show_look(PrettleDialog &dialog, const std::string &text)
{
  GtkWidget *field = dialog.widgets.look;
  if (!field)
    return;
  g_signal_handlers_block_by_func(field, reinterpret_cast<gpointer>(look_changed), &dialog);
  gtk_entry_set_text(GTK_ENTRY(field), text.c_str());
  g_signal_handlers_unblock_by_func(field, reinterpret_cast<gpointer>(look_changed), &dialog);
}

// The message under the Look field; an empty one hides it.
void show_look_error(PrettleDialog &dialog, const std::string &message)
{
  GtkWidget *label = dialog.widgets.look_error;
  if (!label)
    return;
  gtk_label_set_text(GTK_LABEL(label), message.c_str());
  gtk_widget_set_visible(gtk_widget_get_parent(label), !message.empty());
}

// The stages of the look the dialog opened with, from its pieces.
replay::History start_history(const std::vector<StartPiece> &pieces)
{
  replay::History stages;
  for (const StartPiece &piece : pieces)
    if (!piece.pass || piece.stage.effect == 0)
      stages.push_back(piece.stage);
  return look::normalized(stages);
}

// The session as the Look field names it: the look the dialog opened with
// while part of it is still to be played (every input before then plays
// the rest first), else what the clicks and sliders made.
replay::History shown_history(const PrettleDialog &dialog)
{
  return dialog.start_look ? start_history(*dialog.start_look) : look::normalized(dialog.run.history());
}

void look_changed(GtkEditable *, gpointer data)
{
  PrettleDialog &dialog = *static_cast<PrettleDialog *>(data);
  dialog.look_edited = true;
  show_look_error(dialog, {});
}

void look_activated(GtkEntry *, gpointer data)
{
  look_entered(*static_cast<PrettleDialog *>(data));
}

// Escape in the field with an edit of the user's takes the edit back; with
// none it cancels the dialog, as in GIMP's other dialogs.
gboolean look_key_pressed(GtkWidget *, GdkEventKey *event, gpointer data)
{
  PrettleDialog &dialog = *static_cast<PrettleDialog *>(data);
  if (event->keyval != GDK_KEY_Escape || !dialog.look_edited)
    return FALSE;
  dialog.look_edited = false;
  show_look_error(dialog, {});
  show_look(dialog, look::to_text(shown_history(dialog)));
  return TRUE;
}

// The session as a look, which the user may replace by typing or pasting
// one and pressing Enter, with a button that copies it: what a script or
// prettle-batch takes.  Under it, the message for a look it cannot play.
GtkWidget *look_field_new(PrettleDialog &dialog)
{
  DialogWidgets &widgets = dialog.widgets;
  GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  pack(column, box, FALSE);
  // Alt and the label's letter take the keyboard to the field.
  GtkWidget *title = gtk_label_new_with_mnemonic(_("_Look:"));
  pack(box, title, FALSE);
  keep(widgets.look, gtk_entry_new());
  gtk_label_set_mnemonic_widget(GTK_LABEL(title), widgets.look);
  gtk_entry_set_width_chars(GTK_ENTRY(widgets.look), 1);
  gtk_widget_set_tooltip_text(widgets.look, _("Type or paste a look and press Enter to play it"));
  g_signal_connect(widgets.look, "changed", G_CALLBACK(look_changed), &dialog);
  g_signal_connect(widgets.look, "activate", G_CALLBACK(look_activated), &dialog);
  g_signal_connect(widgets.look, "key-press-event", G_CALLBACK(look_key_pressed), &dialog);
  pack(box, widgets.look, TRUE);
  keep(widgets.look_copy, gtk_button_new_with_label(_("Copy")));
  gtk_widget_set_tooltip_text(widgets.look_copy, _("Copy the look to the clipboard, for a script or prettle-batch"));
  g_signal_connect(widgets.look_copy, "clicked", G_CALLBACK(copy_look), &dialog);
  pack(box, widgets.look_copy, FALSE);

  // Hidden until a look cannot be played; the label wraps within the
  // preview's width.
  GtkWidget *error = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(column), error, FALSE, FALSE, 0);
  GtkWidget *icon = gtk_image_new_from_icon_name("dialog-warning", GTK_ICON_SIZE_MENU);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  pack(error, icon, FALSE);
  keep(widgets.look_error, gtk_label_new(nullptr));
  GtkLabel *label = GTK_LABEL(widgets.look_error);
  gtk_label_set_line_wrap(label, TRUE);
  gtk_label_set_width_chars(label, 1);
  gtk_label_set_max_width_chars(label, 50);
  gtk_label_set_xalign(label, 0);
  gtk_label_set_selectable(label, TRUE);
  pack(error, widgets.look_error, TRUE);
  return column;
}

void set_slider(const PrettleDialog &dialog, SliderField field, double value)
{
  if (GtkWidget *slider = adjustment_slider(dialog.sliders, field))
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(slider), value);
}

// The current effect's layer made again from the photo's fine detail, read
// a band per piece; the plain effect shows until then.  A click, Reset or
// closing the dialog drops the read.  Ahead of the look's pieces, so that
// the next of them lands on the finished layer, and of the thumbnails.
void read_fine_detail_after_click(PrettleDialog &dialog)
{
  if (!dialog.run.fine_detail_pending() || dialog.scheduler.pending(ui::Lane::fine_detail))
    return;
  dialog.scheduler.add(ui::Lane::fine_detail, "fine detail", ui::PieceCall([&dialog] {
                         session::Run &run = dialog.run;
                         if (!run.fine_detail_pending())
                           return ui::Left::nothing;
                         if (!run.fine_detail_step())
                           return ui::Left::again;
                         // The layer was made again where the passes start from.
                         if (run.saved_image())
                           adjustment_update(dialog.sliders);
                         else
                           preview_update(dialog);
                         return ui::Left::nothing;
                       }));
}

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
void play_piece(PrettleDialog &dialog, const StartPiece &piece)
{
  const replay::Stage &stage = piece.stage;
  if (!piece.pass) {
    select_effect(dialog, stage.effect);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), stage.opacity);
    return;
  }
  if (stage.effect == 0 && !piece.first) {
    // The sliders that follow adjust the picture with the effect merged.
    adjustment_flush(dialog.sliders);
    reset_adjustment(dialog.sliders);
    apply_effect(dialog);
  }
  for (const sliders::Slider &slider : sliders::table)
    if (const double value = sliders::value(stage.values, slider); value != slider.default_value)
      set_slider(dialog, slider.field, value);
  adjustment_flush(dialog.sliders);
}

// Plays the dialog's next start piece; false once the whole look is shown
// (the Look field then says it, and the pages viewed so far start from it).
bool play_next_start_piece(PrettleDialog &dialog)
{
  if (!dialog.start_look)
    return false;
  dialog.playing_start = true;
  if (dialog.next_start_piece < dialog.start_look->size())
    play_piece(dialog, (*dialog.start_look)[dialog.next_start_piece++]);
  dialog.playing_start = false;
  if (dialog.next_start_piece < dialog.start_look->size())
    return true;
  dialog.start_look.reset();
  dialog.next_start_piece = 0;
  preview_update(dialog);
  return false;
}

// The preview's reduced copies, made a piece at a time once the first frame
// is painted, and then the start's pieces, one each: ahead of the
// thumbnails, behind the user's input and GTK's drawing.
void queue_preview_pieces(PrettleDialog &dialog)
{
  dialog.scheduler.add(ui::Lane::preview, "reduced copies", [&run = dialog.run] {
    if (!run.make_copies_step())
      return true;
    run.preview_image();
    return false;
  });
  if (!dialog.start_look)
    return;
  for (const StartPiece &piece : *dialog.start_look)
    dialog.scheduler.add(ui::Lane::preview, piece.pass ? "start look: slider pass" : "start look: effect",
                         ui::PieceCall([&dialog] {
                           play_next_start_piece(dialog);
                           return ui::Left::nothing;
                         }));
}

void effects_switch_page(GtkNotebook *notebook, GtkWidget *, guint page_num, gpointer data)
{
  PrettleDialog &dialog = *static_cast<PrettleDialog *>(data);
  if (page_num >= guint(catalogue::page_count) || dialog.widgets.effects_timestamp[page_num] > 0)
    return;
  GtkWidget *box = gtk_notebook_get_nth_page(notebook, gint(page_num));
  GtkWidget *table = ui::scrolled_thumbnail_page(box);
  ui::GridCursor cursor;
  std::vector<thumbnails::Cell> cells;
  for (gint32 effect : catalogue::page(int(page_num)).effects) {
    GtkWidget *icon = effect_icon_new(dialog, effect, cells);
    ui::grid_attach(table, icon, cursor);
    gtk_widget_show(icon);
  }
  thumbnails::queue(dialog.thumbnails, std::move(cells));
  // At least 1, so that a clock at the epoch still marks the page built.
  dialog.widgets.effects_timestamp[page_num] = std::max<gint64>(1, g_get_real_time() / G_USEC_PER_SEC);
}

void create_effect_pages(PrettleDialog &dialog, GtkWidget *notebook)
{
  for (int n = 0; n < catalogue::page_count; ++n)
    create_effect_page(notebook, catalogue::page(n).tab_label);
  g_signal_connect(notebook, "switch-page", G_CALLBACK(effects_switch_page), &dialog);
  effects_switch_page(GTK_NOTEBOOK(notebook), nullptr, 0, &dialog);
}

// Undo beside Reset, by its icon, with Ctrl+Z in its tooltip.
GtkWidget *undo_button_new(PrettleDialog &dialog)
{
  GtkWidget *undo = gtk_button_new_from_icon_name("edit-undo", GTK_ICON_SIZE_BUTTON);
  plugin::GFreePtr<gchar> keys{gtk_accelerator_get_label(GDK_KEY_z, GDK_CONTROL_MASK)};
  plugin::GFreePtr<gchar> tip{g_strdup_printf(_("Undo the last effect (%s)"), keys.get())};
  gtk_widget_set_tooltip_text(undo, tip.get());
  atk_object_set_name(gtk_widget_get_accessible(undo), _("Undo"));
  g_signal_connect(undo, "clicked",
                   G_CALLBACK(+[](GtkButton *, gpointer data) { undo_pressed(*static_cast<PrettleDialog *>(data)); }),
                   &dialog);
  return undo;
}

// Ctrl+Z anywhere in the dialog but in a text field, where it is the
// field's, undoes the last effect.
gboolean dialog_key_pressed(GtkWidget *window, GdkEventKey *event, gpointer data)
{
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_z)
    return FALSE;
  GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (focus && GTK_IS_EDITABLE(focus))
    return FALSE;
  PrettleDialog &dialog = *static_cast<PrettleDialog *>(data);
  if (undo_possible(dialog))
    undo_pressed(dialog);
  return TRUE;
}

GtkWidget *window_new()
{
  gimp_ui_init("prettle");
  return ui::dialog_new("Prettle", "gimp-prettle", prettle_procedure_name);
}

}  // namespace

void preview_update(PrettleDialog &dialog)
{
  if (dialog.replaying)
    return;
  session::Run &run = dialog.run;
  run.refresh_display_image();
  ui::preview_update(dialog.widgets.preview, run.display_image(), run.width(), run.height());
  ui::preview_full_size_changed(dialog.widgets.preview);
  effect_state_update(dialog);
  // The field names the look the dialog opened with until all of it is
  // played, and then follows the session; an edit of the user's stays.
  if (!dialog.start_look && !dialog.look_edited)
    show_look(dialog, look::to_text(run.history()));
  if (dialog.widgets.undo)
    gtk_widget_set_sensitive(dialog.widgets.undo, undo_possible(dialog));
  // Every change of the session ends here; the thumbnails see whether it
  // changed what a click starts from.
  thumbnails::state_changed(dialog.thumbnails);
}

void play_history(PrettleDialog &dialog, const replay::History &history)
{
  const replay::History stages = look::normalized(history);
  if (is_the_photo(stages))
    return;
  const std::vector<StartPiece> pieces = start_pieces(stages);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    play_piece(dialog, pieces[i]);
    // The next piece lands on the finished layer, as when the pieces are
    // played between the user's events.
    if (i + 1 < pieces.size() && dialog.run.fine_detail_pending())
      dialog.scheduler.flush(ui::Lane::fine_detail);
  }
  preview_update(dialog);
}

void reset_pressed(PrettleDialog &dialog)
{
  start_drop(dialog);
  adjustment_drop(dialog.sliders);
  reset_adjustment(dialog.sliders);
  cancel_effect(dialog);
  dialog.run.restart_from_run_image();
  preview_update(dialog);
}

void replace_session(PrettleDialog &dialog, const replay::History &history)
{
  start_drop(dialog);
  adjustment_drop(dialog.sliders);
  reset_adjustment(dialog.sliders);
  cancel_effect(dialog);
  dialog.run.restart_from_run_image();
  // Each click and pass of the replay would refresh the display image.
  dialog.replaying = true;
  play_history(dialog, history);
  dialog.replaying = false;
  preview_update(dialog);
}

bool look_entered(PrettleDialog &dialog)
{
  // Enter on the session's own look plays nothing.
  if (!dialog.look_edited || !dialog.widgets.look)
    return false;
  const look::Parsed parsed = look::parse(gtk_entry_get_text(GTK_ENTRY(dialog.widgets.look)));
  std::string error = parsed.error;
  if (parsed.history)
    for (const replay::Stage &stage : *parsed.history)
      if (!effects::works_on(dialog.run.image(), stage.effect)) {
        const plugin::GFreePtr<gchar> message{g_strdup_printf(
            _("Effect %d of the look works on colour. Convert the image with Image > Mode > RGB first."),
            stage.effect)};
        error = message.get();
        break;
      }
  if (!error.empty()) {
    show_look_error(dialog, error);
    return false;
  }
  dialog.look_edited = false;
  show_look_error(dialog, {});
  replace_session(dialog, *parsed.history);
  return true;
}

bool undo_possible(const PrettleDialog &dialog)
{
  return shown_history(dialog).size() > 1;
}

void undo_pressed(PrettleDialog &dialog)
{
  // Includes the rest of the look the dialog opened with, which the replay
  // plays in its place.
  replay::History stages = shown_history(dialog);
  if (stages.size() < 2)
    return;
  stages.pop_back();
  replace_session(dialog, stages);
}

void start_flush(PrettleDialog &dialog)
{
  if (!dialog.start_look || dialog.playing_start)
    return;
  // The copies first, if they are still being made, then the look's pieces.
  dialog.scheduler.flush(ui::Lane::preview);
}

bool start_pending(const PrettleDialog &dialog)
{
  return dialog.start_look.has_value();
}

void start_drop(PrettleDialog &dialog)
{
  if (!dialog.start_look || dialog.playing_start)
    return;
  // The lane's copies piece goes with the look's: Reset makes the copies
  // at once.
  dialog.scheduler.drop(ui::Lane::preview);
  dialog.start_look.reset();
  dialog.next_start_piece = 0;
}

void select_effect(PrettleDialog &dialog, gint32 effect)
{
  // The click lands on the look the dialog opened with, and commits the
  // picture as the sliders last set it.
  start_flush(dialog);
  adjustment_flush(dialog.sliders);
  reset_adjustment(dialog.sliders);
  dialog.run.choose_effect(effect);
  mark_current_effect(dialog);
  GtkWidget *opacity = dialog.widgets.effect_opacity;
  g_signal_handlers_block_by_func(opacity, reinterpret_cast<gpointer>(effect_opacity_update), &dialog);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(opacity), 100);
  g_signal_handlers_unblock_by_func(opacity, reinterpret_cast<gpointer>(effect_opacity_update), &dialog);
  preview_update(dialog);
  read_fine_detail_after_click(dialog);
}

void apply_effect(PrettleDialog &dialog)
{
  dialog.run.commit_effect();
  mark_current_effect(dialog);
}

void cancel_effect(PrettleDialog &dialog)
{
  dialog.run.cancel_effect();
  mark_current_effect(dialog);
}

PrettleDialog::PrettleDialog(session::Run &session_run, const replay::History &opened_with)
    : run{session_run},
      window{window_new()},
      scheduler{window},
      sliders{session_run, scheduler},
      thumbnails{session_run, scheduler}
{
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_widget_destroyed), &window);
  GtkWidget *main_box = ui::columns_new(window);
  GtkWidget *adjustment_column = ui::column_new(main_box);
  GtkWidget *preview_column = ui::column_new(main_box);
  GtkWidget *effect_column = ui::column_new(main_box);

  GtkWidget *adjustment_notebook = gtk_notebook_new();
  pack(adjustment_column, adjustment_notebook, FALSE);
  create_adjustment_pages(sliders, adjustment_notebook,
                          {[this] { start_flush(*this); }, [this] { preview_update(*this); }});
  keep(widgets.slider_hint, slider_hint_new());
  pack(adjustment_column, widgets.slider_hint, FALSE);

  GtkWidget *reset_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  pack(preview_column, reset_box, FALSE);
  keep(widgets.reset, gtk_button_new_with_label(_("Reset")));
  pack(reset_box, widgets.reset, FALSE);
  g_signal_connect(
      widgets.reset, "clicked",
      G_CALLBACK(+[](GtkButton *, gpointer dialog) { reset_pressed(*static_cast<PrettleDialog *>(dialog)); }), this);
  keep(widgets.undo, undo_button_new(*this));
  pack(reset_box, widgets.undo, FALSE);
  g_signal_connect(window, "key-press-event", G_CALLBACK(dialog_key_pressed), this);
  keep(widgets.preview, ui::preview_new());
  // The first frame shows the run's image as it stands, which is what the
  // display image starts as: one core call, where the dialog's reduced
  // copies cost a full-size duplicate each.  They are made after that
  // frame, or by whatever needs them first.
  ui::show_run_picture(widgets.preview, run.drawable());
  // Zoomed in, the preview shows the session replayed on the full-size
  // photo where it looks, as OK writes it there.
  ui::preview_set_full_size(widgets.preview, scheduler,
                            {run.width(), run.height(),
                             [this](const GeglRectangle &area) { return this->run.render_area(area); },
                             [this](const GeglRectangle &area) { return this->run.photo_area(area); },
                             // A region costs what GIMP's filters take on it:
                             // the view alone is rendered.
                             false});
  pack(preview_column, widgets.preview, TRUE);
  pack(preview_column, effect_option_new(*this), FALSE);
  GtkWidget *look_field = look_field_new(*this);
  pack(preview_column, look_field, FALSE);
  // After the first frame, which shows the photo at once; the effect pages
  // queued before it re-record the session when it has been played.
  const replay::History stages = look::normalized(opened_with);
  if (!is_the_photo(stages))
    start_look = start_pieces(stages);
  queue_preview_pieces(*this);
  show_look(*this, look::to_text(shown_history(*this)));
  gtk_widget_set_sensitive(widgets.undo, undo_possible(*this));
  effect_state_update(*this);

  keep(widgets.effect_notebook, gtk_notebook_new());
  pack(effect_column, widgets.effect_notebook, FALSE);
  create_effect_pages(*this, widgets.effect_notebook);
}

PrettleDialog::~PrettleDialog()
{
  if (window)
    gtk_widget_destroy(window);
  // The read is the open dialog's; OK or Cancel needs none of it.
  run.drop_fine_detail();
}

gboolean prettle_dialog(session::Run &run, const replay::History &start)
{
  PrettleDialog dialog{run, start};
  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog.window));
  if (response == GTK_RESPONSE_OK)
    start_flush(dialog);
  return response == GTK_RESPONSE_OK;
}
