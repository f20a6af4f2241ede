#include "adjustments.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "plugin_support.h"
#include "replay.h"
#include "session.h"

namespace {

using sliders::Group;
using sliders::Slider;

// One coalesced pass in the slider lane: the moves that come before it
// runs all land in it, so that a drag's stale values are dropped.
void schedule_pass(Sliders &sliders)
{
  if (!sliders.scheduler.pending(ui::Lane::slider_pass))
    sliders.scheduler.add(ui::Lane::slider_pass, "slider pass", ui::PieceCall([&sliders] {
                            adjustment_update(sliders);
                            return ui::Left::nothing;
                          }));
}

// Each slider's "value-changed" handler: stores the slider's value into
// its field and queues a pass.
void value_update(GtkSpinButton *spin, gpointer data)
{
  Sliders &sliders = *static_cast<Sliders *>(data);
  const auto row = std::find(sliders.scales.begin(), sliders.scales.end(), GTK_WIDGET(spin));
  if (row == sliders.scales.end())
    return;
  const std::size_t index = std::size_t(row - sliders.scales.begin());
  // A move while the look the dialog opened with is still being played
  // lands on all of it; that look's own values for this slider give way.
  const double moved = gtk_spin_button_get_value(spin);
  if (sliders.host.before_move)
    sliders.host.before_move();
  if (gtk_spin_button_get_value(spin) != moved) {
    gtk_spin_button_set_value(spin, moved);
    return;
  }
  session::Run &run = sliders.run;
  sliders::set(run.pvals(), sliders::table[index], moved);
  run.record_values(run.pvals());
  schedule_pass(sliders);
}

// The widest trough a slider asks for: a pixel per level of 0..255.
constexpr int widest_trough = 256;

struct Swatch {
  const char *letter;
  guint16 red, green, blue;
};

// The two ends of a balance row.
struct BalanceEnds {
  SliderField field;
  Swatch first;
  Swatch second;
};
constexpr BalanceEnds balance_ends[] = {
    {&PrettleValues::cyan_red, {"C", 0, 65535, 65535}, {"R", 65535, 0, 0}},
    {&PrettleValues::magenta_green, {"M", 65535, 0, 65535}, {"G", 0, 65535, 0}},
    {&PrettleValues::yellow_blue, {"Y", 65535, 65535, 0}, {"B", 0, 0, 65535}},
};

constexpr const BalanceEnds *ends_of(const Slider &slider)
{
  for (const BalanceEnds &ends : balance_ends)
    if (ends.field == slider.field)
      return &ends;
  return nullptr;
}

constexpr bool every_balance_row_has_ends()
{
  for (const Slider &slider : sliders::table)
    if (slider.group == Group::balance && !ends_of(slider))
      return false;
  return true;
}
static_assert(every_balance_row_has_ends());

// Sets a slider without running its handler.
void set_quietly(Sliders &sliders, std::size_t index, double value)
{
  GtkWidget *scale = sliders.scales[index];
  if (!scale)
    return;
  const gpointer handler = reinterpret_cast<gpointer>(value_update);
  g_signal_handlers_block_by_func(scale, handler, &sliders);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(scale), value);
  g_signal_handlers_unblock_by_func(scale, handler, &sliders);
}

// GTK 3 marks the table and the colour override deprecated; the dialog is
// laid out with them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget *slider_new(Sliders &sliders, std::size_t index)
{
  const Slider &slider = sliders::table[index];
  GtkWidget *scale = slider_scale_new(_(slider.label), slider.min, slider.max,
                                        sliders::value(sliders.run.pvals(), slider), sliders.frame_width);
  sliders.scales[index] = scale;
  g_signal_connect(scale, "value-changed", G_CALLBACK(value_update), &sliders);
  g_signal_connect(scale, "destroy", G_CALLBACK(gtk_widget_destroyed), &sliders.scales[index]);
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
  // White on red, magenta and blue, black on the light ends, whatever the
  // theme's text (a dark theme's light text cannot be read on yellow); and
  // the narrow letters need room so that they are not clipped at the
  // swatch edge.
  const bool dark = 0.3 * swatch.red + 0.59 * swatch.green + 0.11 * swatch.blue < 0.5 * 65535;
  const GdkColor text = dark ? GdkColor{0, 65535, 65535, 65535} : GdkColor{0, 0, 0, 0};
  gtk_widget_modify_fg(label, GTK_STATE_NORMAL, &text);
  gtk_widget_set_size_request(box, 20, -1);
  return box;
}

GtkWidget *balance_table_new(Sliders &sliders)
{
  guint rows = 0;
  for (const Slider &slider : sliders::table)
    rows += slider.group == Group::balance;
  GtkWidget *table = gtk_table_new(rows, 3, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  guint row = 0;
  for (std::size_t i = 0; i < slider_count; ++i) {
    const Slider &slider = sliders::table[i];
    if (slider.group != Group::balance)
      continue;
    const BalanceEnds &ends = *ends_of(slider);
    GtkWidget *cells[] = {swatch_new(ends.first), slider_new(sliders, i), swatch_new(ends.second)};
    for (guint column = 0; column < 3; ++column) {
      // Only the slider takes the room the swatches leave.
      const GtkAttachOptions fill = column == 1 ? GtkAttachOptions(GTK_EXPAND | GTK_FILL) : GTK_FILL;
      gtk_table_attach(GTK_TABLE(table), cells[column], column, column + 1, row, row + 1, fill, fill, 0, 0);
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

// Each slider of `group`, its label inside it.
void pack_sliders(Sliders &sliders, GtkWidget *box, Group group)
{
  for (std::size_t i = 0; i < slider_count; ++i) {
    if (sliders::table[i].group != group)
      continue;
    GtkWidget *scale = slider_new(sliders, i);
    gtk_box_pack_start(GTK_BOX(box), scale, FALSE, FALSE, 0);
    gtk_widget_show(scale);
  }
}

}  // namespace

int slider_frame_width()
{
  GtkWidget *window = gtk_offscreen_window_new();
  GtkWidget *scale = gimp_spin_scale_new(gtk_adjustment_new(0, 0, 100, 1, 10, 0), "", 0);
  gtk_container_add(GTK_CONTAINER(window), scale);
  gtk_widget_show_all(window);
  GtkRequisition natural;
  gtk_widget_get_preferred_size(window, nullptr, &natural);
  GtkAllocation allocation{0, 0, natural.width + widest_trough, natural.height};
  gtk_widget_size_allocate(window, &allocation);
  GdkRectangle trough;
  gtk_entry_get_text_area(GTK_ENTRY(scale), &trough);
  const int frame = std::max(0, gtk_widget_get_allocated_width(scale) - trough.width);
  gtk_widget_destroy(window);
  return frame;
}

GtkWidget *slider_scale_new(const char *label, double min, double max, double value, int frame_width)
{
  GtkAdjustment *adjustment = gtk_adjustment_new(value, min, max, 1, 10, 0);
  GtkWidget *scale = gimp_spin_scale_new(adjustment, label, 0);
  // Whole numbers from the mouse, as before: a level is one.
  gimp_spin_scale_set_constrain_drag(GIMP_SPIN_SCALE(scale), TRUE);
  const int steps = int(std::ceil(max - min));
  gtk_widget_set_size_request(scale, std::min(steps, widest_trough) + frame_width, -1);
  return scale;
}

GtkWidget *adjustment_slider(const Sliders &sliders, SliderField field)
{
  for (std::size_t i = 0; i < slider_count; ++i)
    if (sliders::table[i].field == field)
      return sliders.scales[i];
  return nullptr;
}

void create_adjustment_pages(Sliders &sliders, GtkWidget *notebook, SliderHost host)
{
  sliders.host = std::move(host);
  sliders.frame_width = slider_frame_width();
  GtkWidget *basic = page_box_new();
  pack_sliders(sliders, basic, Group::basic);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), basic, gtk_label_new(_("Basic")));

  GtkWidget *color = page_box_new();
  pack_sliders(sliders, color, Group::color);
  GtkWidget *table = balance_table_new(sliders);
  gtk_box_pack_start(GTK_BOX(color), table, FALSE, FALSE, 0);
  gtk_widget_show(table);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), color, gtk_label_new(_("Color")));
}

// A pass always restarts from the saved image, so with every value back at
// zero the preview shows the picture without adjustments.
void adjustment(session::Run &run, GimpImage *image)
{
  const bool adjusting = sliders::any_moved(run.pvals());
  if (image == run.preview_image()) {
    run.record_values(run.pvals());
    if (!run.saved_image() && !adjusting)
      return;
    image = run.restart_from_saved_image();
  }
  if (!adjusting)
    return;
  GimpLayer *layer = plugin::first_selected_layer(image);
  if (layer)
    replay::adjust_layer(GIMP_DRAWABLE(layer), run.pvals(), run.preview_scale());
}

void adjustment_flush(Sliders &sliders)
{
  sliders.scheduler.flush(ui::Lane::slider_pass);
}

void adjustment_drop(Sliders &sliders)
{
  sliders.scheduler.drop(ui::Lane::slider_pass);
}

void adjustment_update(Sliders &sliders)
{
  ++sliders.passes;
  adjustment(sliders.run, sliders.run.preview_image());
  if (sliders.host.show)
    sliders.host.show();
}

void reset_adjustment(Sliders &sliders)
{
  for (std::size_t i = 0; i < slider_count; ++i) {
    const Slider &slider = sliders::table[i];
    sliders::set(sliders.run.pvals(), slider, slider.default_value);
    set_quietly(sliders, i, slider.default_value);
  }
}
