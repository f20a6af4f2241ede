#include "adjustments.h"

#include "dialog.h"
#include "effects/steps.h"
#include "plugin_support.h"
#include "prettle.h"

AdjustmentSliders sliders = {};
GimpImage *saved_image = nullptr;

namespace {

void brightness_update(GtkRange *range, gpointer)
{
  pvals.brightness = gint32(gtk_range_get_value(range));
  adjustment_update();
}
void contrast_update(GtkRange *range, gpointer)
{
  pvals.contrast = gint32(gtk_range_get_value(range));
  adjustment_update();
}
void saturation_update(GtkRange *range, gpointer)
{
  pvals.saturation = gtk_range_get_value(range);
  adjustment_update();
}
void definition_update(GtkRange *range, gpointer)
{
  pvals.definition = gtk_range_get_value(range);
  adjustment_update();
}
void hue_update(GtkRange *range, gpointer)
{
  pvals.hue = gtk_range_get_value(range);
  adjustment_update();
}
void cyan_red_update(GtkRange *range, gpointer)
{
  pvals.cyan_red = gtk_range_get_value(range);
  adjustment_update();
}
void magenta_green_update(GtkRange *range, gpointer)
{
  pvals.magenta_green = gtk_range_get_value(range);
  adjustment_update();
}
void yellow_blue_update(GtkRange *range, gpointer)
{
  pvals.yellow_blue = gtk_range_get_value(range);
  adjustment_update();
}

using Handler = void (*)(GtkRange *, gpointer);

// One slider: its label (nullptr for the colour balance rows, which are
// labelled by their swatches), range, widget, handler and the value it
// starts at.
struct Slider {
  const char *label;
  double min;
  double max;
  GtkWidget *AdjustmentSliders::*widget;
  Handler handler;
  double (*value)();
};

constexpr Slider base_sliders[] = {
    {"Brightness", -127, 127, &AdjustmentSliders::brightness, brightness_update,
     [] { return double(pvals.brightness); }},
    {"Contrast", -50, 50, &AdjustmentSliders::contrast, contrast_update, [] { return double(pvals.contrast); }},
    {"Saturation", -50, 50, &AdjustmentSliders::saturation, saturation_update, [] { return pvals.saturation; }},
    {"Definition", -50, 50, &AdjustmentSliders::definition, definition_update, [] { return pvals.definition; }},
};
constexpr Slider hue_slider = {"Hue", -180, 180, &AdjustmentSliders::hue, hue_update, [] { return pvals.hue; }};

struct Swatch {
  const char *letter;
  guint16 red, green, blue;
};
struct BalanceRow {
  Swatch first;
  Slider slider;
  Swatch second;
};
constexpr BalanceRow balance_rows[] = {
    {{"C", 0, 65535, 65535},
     {nullptr, -50, 50, &AdjustmentSliders::cyan_red, cyan_red_update, [] { return pvals.cyan_red; }},
     {"R", 65535, 0, 0}},
    {{"M", 65535, 0, 65535},
     {nullptr, -50, 50, &AdjustmentSliders::magenta_green, magenta_green_update, [] { return pvals.magenta_green; }},
     {"G", 0, 65535, 0}},
    {{"Y", 65535, 65535, 0},
     {nullptr, -50, 50, &AdjustmentSliders::yellow_blue, yellow_blue_update, [] { return pvals.yellow_blue; }},
     {"B", 0, 0, 65535}},
};

// Sets a slider without running its handler.
void set_quietly(const Slider &slider, double value)
{
  GtkWidget *scale = sliders.*slider.widget;
  if (!scale)
    return;
  g_signal_handlers_block_by_func(scale, reinterpret_cast<gpointer>(slider.handler), nullptr);
  gtk_range_set_value(GTK_RANGE(scale), value);
  g_signal_handlers_unblock_by_func(scale, reinterpret_cast<gpointer>(slider.handler), nullptr);
}

// GTK 3 marks the scale constructor, the table and the colour override
// deprecated; the dialog is laid out with them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget *slider_new(const Slider &slider)
{
  GtkWidget *scale = gtk_hscale_new_with_range(slider.min, slider.max, 1);
  gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_BOTTOM);
  gtk_range_set_value(GTK_RANGE(scale), slider.value());
  g_signal_connect(scale, "value-changed", G_CALLBACK(slider.handler), nullptr);
  sliders.*slider.widget = scale;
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
  GtkWidget *table = gtk_table_new(3, 3, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  guint row = 0;
  for (const BalanceRow &balance : balance_rows) {
    GtkWidget *cells[] = {swatch_new(balance.first), slider_new(balance.slider), swatch_new(balance.second)};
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

void pack_labelled_slider(GtkWidget *box, const Slider &slider)
{
  GtkWidget *label = gtk_label_new(slider.label);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  gtk_widget_show(label);
  GtkWidget *scale = slider_new(slider);
  gtk_box_pack_start(GTK_BOX(box), scale, FALSE, FALSE, 0);
  gtk_widget_show(scale);
}

bool any_adjustment()
{
  return pvals.brightness != 0 || pvals.contrast != 0 || pvals.saturation != 0 || pvals.definition != 0 ||
         pvals.hue != 0 || pvals.cyan_red != 0 || pvals.magenta_green != 0 || pvals.yellow_blue != 0;
}

void adjust_layer(GimpDrawable *layer)
{
  if (pvals.brightness != 0 || pvals.contrast != 0) {
    const Levels levels = levels_for(pvals.brightness, pvals.contrast);
    effects::levels(layer, levels.low_input / 255.0, levels.high_input / 255.0, 1.0, levels.low_output / 255.0,
                    levels.high_output / 255.0);
  }
  if (pvals.saturation != 0 || pvals.hue != 0)
    gimp_drawable_hue_saturation(layer, GIMP_HUE_RANGE_ALL, pvals.hue, 0.0, pvals.saturation, 0.0);
  if (pvals.definition > 0)
    gimp_drawable_merge_new_filter(layer, "gegl:unsharp-mask", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0, "scale",
                                   pvals.definition / 50.0, nullptr);
  if (pvals.cyan_red != 0 || pvals.magenta_green != 0 || pvals.yellow_blue != 0)
    for (GimpTransferMode range : {GIMP_TRANSFER_SHADOWS, GIMP_TRANSFER_MIDTONES, GIMP_TRANSFER_HIGHLIGHTS})
      gimp_drawable_color_balance(layer, range, TRUE, pvals.cyan_red, pvals.magenta_green, pvals.yellow_blue);
}

}  // namespace

void create_base_page(GtkWidget *notebook)
{
  GtkWidget *box = page_box_new();
  for (const Slider &slider : base_sliders)
    pack_labelled_slider(box, slider);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new("Basic"));
}

void create_color_page(GtkWidget *notebook)
{
  GtkWidget *box = page_box_new();
  pack_labelled_slider(box, hue_slider);
  GtkWidget *table = balance_table_new();
  gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
  gtk_widget_show(table);
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new("Color"));
}

void drop_saved_image()
{
  if (saved_image)
    gimp_image_delete(saved_image);
  saved_image = nullptr;
}

// A pass always restarts from the saved image, so with every value back at
// zero the preview shows the picture without adjustments.
void adjustment(GimpImage *image)
{
  const bool adjusting = any_adjustment();
  if (image == preview_image) {
    if (!saved_image && !adjusting)
      return;
    if (!saved_image)
      saved_image = gimp_image_duplicate(preview_image);
    gimp_image_delete(preview_image);
    preview_image = gimp_image_duplicate(saved_image);
    image = preview_image;
    // The copy's effect layer has the opacity it had when the saved image
    // was taken; the Effect Opacity slider may have moved since.
    if (current_effect != 0)
      gimp_layer_set_opacity(plugin::first_selected_layer(image), gtk_range_get_value(GTK_RANGE(effect_opacity)));
  }
  if (!adjusting)
    return;
  GimpLayer *layer = plugin::first_selected_layer(image);
  if (layer)
    adjust_layer(GIMP_DRAWABLE(layer));
}

void adjustment_update()
{
  adjustment(preview_image);
  preview_update(preview);
}

void reset_adjustment()
{
  pvals.brightness = 0;
  pvals.contrast = 0;
  pvals.saturation = 0;
  pvals.definition = 0;
  pvals.hue = 0;
  pvals.cyan_red = 0;
  pvals.magenta_green = 0;
  pvals.yellow_blue = 0;
  for (const Slider &slider : base_sliders)
    set_quietly(slider, 0);
  set_quietly(hue_slider, 0);
  for (const BalanceRow &row : balance_rows)
    set_quietly(row.slider, 0);
}

void reset_pressed(GtkButton *, gpointer)
{
  reset_adjustment();
  cancel_effect();
  drop_saved_image();
  gimp_image_delete(preview_image);
  preview_image = gimp_image_duplicate(image_ID);
  preview_update(preview);
}
