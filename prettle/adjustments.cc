#include "adjustments.h"

#include <iterator>
#include <type_traits>

#include "dialog.h"
#include "effects/steps.h"
#include "look.h"
#include "plugin_support.h"
#include "replay.h"
#include "session.h"

namespace {

using Handler = void (*)(GtkRange *, gpointer);

// The pass waiting for the main loop, if any, and how many passes ran.
guint pending_pass = 0;
gint passes = 0;

gboolean run_pending_pass(gpointer)
{
  pending_pass = 0;
  adjustment_update();
  return G_SOURCE_REMOVE;
}

// A pass runs once the main loop has taken every event that came while the
// last one ran: a drag's values that a newer one made stale are dropped.
// Below GTK's drawing, above the thumbnails.
void schedule_pass()
{
  if (pending_pass == 0)
    pending_pass = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 30, run_pending_pass, nullptr, nullptr);
}

// Each slider's "value-changed" handler: stores the slider's value into its
// field (the integer fields truncate towards zero) and runs a pass.
template <auto field>
void value_update(GtkRange *range, gpointer)
{
  // A move while the look the dialog opened with is still being played
  // lands on all of it; that look's own values for this slider give way.
  const double moved = gtk_range_get_value(range);
  start_flush();
  if (gtk_range_get_value(range) != moved) {
    gtk_range_set_value(range, moved);
    return;
  }
  auto &value = session::pvals().*field;
  value = std::remove_reference_t<decltype(value)>(gtk_range_get_value(range));
  session::record_values(session::pvals());
  schedule_pass();
}

constexpr Handler brightness_update = value_update<&PrettleValues::brightness>;
constexpr Handler contrast_update = value_update<&PrettleValues::contrast>;
constexpr Handler saturation_update = value_update<&PrettleValues::saturation>;
constexpr Handler definition_update = value_update<&PrettleValues::definition>;
constexpr Handler hue_update = value_update<&PrettleValues::hue>;
constexpr Handler cyan_red_update = value_update<&PrettleValues::cyan_red>;
constexpr Handler magenta_green_update = value_update<&PrettleValues::magenta_green>;
constexpr Handler yellow_blue_update = value_update<&PrettleValues::yellow_blue>;

struct Swatch {
  const char *letter;
  guint16 red, green, blue;
};

// Where a slider sits: under its label on the "Basic" or the "Color" page,
// or in a row of the Color page's balance table between two swatches.
enum class Place { basic, color, balance };

struct Slider {
  Place place;
  const char *label;  // nullptr for the balance rows, labelled by their swatches
  double min;
  double max;
  SliderField field;
  Handler handler;
  Swatch first = {};
  Swatch second = {};
};

// The sliders in the order their values are reset.
constexpr Slider slider_table[] = {
    {Place::basic, "Brightness", -127, 127, &PrettleValues::brightness, brightness_update},
    {Place::basic, "Contrast", -50, 50, &PrettleValues::contrast, contrast_update},
    {Place::basic, "Saturation", -50, 50, &PrettleValues::saturation, saturation_update},
    {Place::basic, "Definition", -50, 50, &PrettleValues::definition, definition_update},
    {Place::color, "Hue", -180, 180, &PrettleValues::hue, hue_update},
    {Place::balance, nullptr, -50, 50, &PrettleValues::cyan_red, cyan_red_update, {"C", 0, 65535, 65535},
     {"R", 65535, 0, 0}},
    {Place::balance, nullptr, -50, 50, &PrettleValues::magenta_green, magenta_green_update, {"M", 65535, 0, 65535},
     {"G", 0, 65535, 0}},
    {Place::balance, nullptr, -50, 50, &PrettleValues::yellow_blue, yellow_blue_update, {"Y", 65535, 65535, 0},
     {"B", 0, 0, 65535}},
};
constexpr std::size_t slider_count = std::size(slider_table);

// A look names these sliders and checks their ranges.
constexpr bool same_as_looks()
{
  if (slider_count != std::size(look::sliders))
    return false;
  for (std::size_t i = 0; i < slider_count; ++i)
    if (slider_table[i].min != look::sliders[i].min || slider_table[i].max != look::sliders[i].max ||
        slider_table[i].field != look::sliders[i].field)
      return false;
  return true;
}
static_assert(same_as_looks());

// The widgets of the table's rows in the open dialog.
GtkWidget *scales[slider_count] = {};

double value_of(const Slider &slider)
{
  return std::visit([](auto field) { return double(session::pvals().*field); }, slider.field);
}

void clear_value(const Slider &slider)
{
  std::visit([](auto field) { session::pvals().*field = 0; }, slider.field);
}

// Sets a slider without running its handler.
void set_quietly(std::size_t index, double value)
{
  GtkWidget *scale = scales[index];
  if (!scale)
    return;
  const gpointer handler = reinterpret_cast<gpointer>(slider_table[index].handler);
  g_signal_handlers_block_by_func(scale, handler, nullptr);
  gtk_range_set_value(GTK_RANGE(scale), value);
  g_signal_handlers_unblock_by_func(scale, handler, nullptr);
}

// GTK 3 marks the scale constructor, the table and the colour override
// deprecated; the dialog is laid out with them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget *slider_new(std::size_t index)
{
  const Slider &slider = slider_table[index];
  GtkWidget *scale = gtk_hscale_new_with_range(slider.min, slider.max, 1);
  gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_BOTTOM);
  gtk_range_set_value(GTK_RANGE(scale), value_of(slider));
  g_signal_connect(scale, "value-changed", G_CALLBACK(slider.handler), nullptr);
  scales[index] = scale;
  g_signal_connect(scale, "destroy", G_CALLBACK(gtk_widget_destroyed), &scales[index]);
  return scale;
}

GtkWidget *swatch_new(const Swatch &swatch)
{
  GtkWidget *box = gtk_event_box_new();
  GtkWidget *label = gtk_label_new(swatch.letter);
  gtk_container_add(GTK_CONTAINER(box), label);
  gtk_widget_show(label);
  const GdkColor color = {0, swatch.red, swatch.green, swatch.blue};
  gtk_widget_modify_bg(box, GTK_STATE_NORMAL, &color);
  // The theme's dark text cannot be read on red, magenta and blue; and the
  // narrow letters need room so that they are not clipped at the swatch edge.
  if (0.3 * swatch.red + 0.59 * swatch.green + 0.11 * swatch.blue < 0.5 * 65535) {
    const GdkColor white = {0, 65535, 65535, 65535};
    gtk_widget_modify_fg(label, GTK_STATE_NORMAL, &white);
  }
  gtk_widget_set_size_request(box, 20, -1);
  return box;
}

GtkWidget *balance_table_new()
{
  guint rows = 0;
  for (const Slider &slider : slider_table)
    rows += slider.place == Place::balance;
  GtkWidget *table = gtk_table_new(rows, 3, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  guint row = 0;
  for (std::size_t i = 0; i < slider_count; ++i) {
    const Slider &slider = slider_table[i];
    if (slider.place != Place::balance)
      continue;
    GtkWidget *cells[] = {swatch_new(slider.first), slider_new(i), swatch_new(slider.second)};
    gtk_widget_set_size_request(cells[1], 100, -1);
    for (guint column = 0; column < 3; ++column) {
      gtk_table_attach_defaults(GTK_TABLE(table), cells[column], column, column + 1, row, row + 1);
      gtk_widget_show(cells[column]);
    }
    ++row;
  }
  return table;
}

G_GNUC_END_IGNORE_DEPRECATIONS

GtkWidget *page_box_new()
{
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_widget_show(box);
  return box;
}

// Each slider of `place`, under its label.
void pack_labelled_sliders(GtkWidget *box, Place place)
{
  for (std::size_t i = 0; i < slider_count; ++i) {
    if (slider_table[i].place != place)
      continue;
    GtkWidget *label = gtk_label_new(slider_table[i].label);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    gtk_widget_show(label);
    GtkWidget *scale = slider_new(i);
    gtk_box_pack_start(GTK_BOX(box), scale, FALSE, FALSE, 0);
    gtk_widget_show(scale);
  }
}

}  // namespace

GtkWidget *adjustment_slider(SliderField field)
{
  for (std::size_t i = 0; i < slider_count; ++i)
    if (slider_table[i].field == field)
      return scales[i];
  return nullptr;
}

void create_base_page(GtkWidget *notebook)
{
  GtkWidget *box = page_box_new();
  pack_labelled_sliders(box, Place::basic);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new("Basic"));
}

void create_color_page(GtkWidget *notebook)
{
  GtkWidget *box = page_box_new();
  pack_labelled_sliders(box, Place::color);
  GtkWidget *table = balance_table_new();
  gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
  gtk_widget_show(table);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new("Color"));
}

// A pass always restarts from the saved image, so with every value back at
// zero the preview shows the picture without adjustments.
void adjustment(GimpImage *image)
{
  const bool adjusting = replay::any_adjustment(session::pvals());
  if (image == session::preview_image()) {
    session::record_values(session::pvals());
    if (!session::saved_image() && !adjusting)
      return;
    image = session::restart_from_saved_image();
  }
  if (!adjusting)
    return;
  GimpLayer *layer = plugin::first_selected_layer(image);
  if (layer)
    replay::adjust_layer(GIMP_DRAWABLE(layer), session::pvals(), session::preview_scale());
}

void adjustment_flush()
{
  if (pending_pass == 0)
    return;
  g_source_remove(pending_pass);
  run_pending_pass(nullptr);
}

void adjustment_drop()
{
  if (pending_pass != 0)
    g_source_remove(pending_pass);
  pending_pass = 0;
}

gint adjustment_pass_count()
{
  return passes;
}

void adjustment_update()
{
  ++passes;
  adjustment(session::preview_image());
  preview_update(dialog_widgets().preview);
}

void reset_adjustment()
{
  for (std::size_t i = 0; i < slider_count; ++i) {
    clear_value(slider_table[i]);
    set_quietly(i, 0);
  }
}

void reset_pressed(GtkButton *, gpointer)
{
  start_drop();
  adjustment_drop();
  reset_adjustment();
  cancel_effect();
  session::restart_from_run_image();
  preview_update(dialog_widgets().preview);
}
