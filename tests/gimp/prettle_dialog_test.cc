// The prettle dialog inside a real GIMP on an X display: built through
// PrettleDialog and driven through its own handlers, the way GTK calls
// them; the pixels of the preview image show what OK would write.
#include "area_compare.h"
#include "gimp_test_support.h"
#include "prettle_dialog_support.h"

#include "adjustments.h"
#include "catalogue.h"
#include "dialog.h"
#include "effects/engine.h"
#include "pick_cell.h"
#include "values.h"
#include "session.h"
#include "thumbnails.h"
#include "ui_support.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <variant>

namespace {

using namespace gimp_test;

constexpr gint32 invert = 10;
constexpr gint32 black_and_white = 9;

GimpImage *preview_image(PrettleDialog &dialog)
{
  return dialog.run.preview_image();
}

GtkWidget *effect_opacity(const PrettleDialog &dialog)
{
  return dialog.widgets.effect_opacity;
}

PrettleValues &pvals(PrettleDialog &dialog)
{
  return dialog.run.pvals();
}

GtkWidget *slider(const PrettleDialog &dialog, SliderField field)
{
  return adjustment_slider(dialog.sliders, field);
}

struct NamedField {
  const char *name;
  SliderField field;
};
const NamedField slider_fields[] = {
    {"brightness", &PrettleValues::brightness},       {"contrast", &PrettleValues::contrast},
    {"saturation", &PrettleValues::saturation},       {"definition", &PrettleValues::definition},
    {"hue", &PrettleValues::hue},                     {"cyan_red", &PrettleValues::cyan_red},
    {"magenta_green", &PrettleValues::magenta_green}, {"yellow_blue", &PrettleValues::yellow_blue},
};

// What the preview image shows, all layers composited.
std::vector<Pixel> picture(GimpImage *image)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  GimpLayer *merged = gimp_image_merge_visible_layers(copy.get(), GIMP_CLIP_TO_IMAGE);
  return pixels(GIMP_DRAWABLE(merged));
}

std::vector<Pixel> selected_layer_pixels(PrettleDialog &dialog)
{
  return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(preview_image(dialog))));
}

std::vector<Pixel> inverted(std::vector<Pixel> p)
{
  for (Pixel &q : p)
    for (int c = 0; c < 3; ++c)
      q[c] = 255 - q[c];
  return p;
}

void click(PrettleDialog &dialog, gint32 effect)
{
  select_effect(dialog, effect);
}

// A slider moved and its pass run, as the main loop runs it after the move.
void move(PrettleDialog &dialog, GtkWidget *slider, double value)
{
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(slider), value);
  adjustment_flush(dialog.sliders);
}

double mean_value(const std::vector<Pixel> &p)
{
  double sum = 0;
  for (const Pixel &q : p)
    sum += q[0] + q[1] + q[2];
  return sum / (3.0 * p.size());
}

// Runs the main loop until the dialog's window has painted a frame after
// now: GTK has laid it out anew by then.
void next_frame(const PrettleDialog &dialog)
{
  static int frames = 0;
  const auto count = +[](GtkWidget *, cairo_t *, gpointer) {
    ++frames;
    return FALSE;
  };
  const gulong handler = g_signal_connect_after(dialog.window, "draw", G_CALLBACK(count), nullptr);
  gtk_widget_queue_draw(dialog.window);
  for (const int before = frames; frames == before;)
    gtk_main_iteration();
  g_signal_handler_disconnect(dialog.window, handler);
}

// Where a widget sits in its window, and its size.
struct Place {
  int x, y, width, height;
  bool operator==(const Place &) const = default;
};

void PrintTo(const Place &p, std::ostream *out)
{
  *out << p.width << " x " << p.height << " at (" << p.x << ", " << p.y << ")";
}

Place place(GtkWidget *widget)
{
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
  return {x, y, allocation.width, allocation.height};
}

// The first GtkImage inside `widget`: a cell's thumbnail.
GtkWidget *thumbnail_of(GtkWidget *widget)
{
  if (GTK_IS_IMAGE(widget))
    return widget;
  GtkWidget *found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child && !found; child = child->next)
      found = thumbnail_of(GTK_WIDGET(child->data));
    g_list_free(children);
  }
  return found;
}

// A slider's value typed into its entry and taken with Enter, and its pass
// run.
void type(PrettleDialog &dialog, GtkWidget *slider, const char *text)
{
  gtk_entry_set_text(GTK_ENTRY(slider), text);
  gtk_widget_activate(slider);
  adjustment_flush(dialog.sliders);
}

GtkWidget *page_table(const PrettleDialog &dialog, int page)
{
  GtkWidget *box = gtk_notebook_get_nth_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
  GList *children = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget *table = nullptr;
  if (children) {
    GtkWidget *viewport = gtk_bin_get_child(GTK_BIN(children->data));
    table = gtk_bin_get_child(GTK_BIN(viewport));
  }
  g_list_free(children);
  return table;
}

int icon_count(const PrettleDialog &dialog, int page)
{
  GtkWidget *table = page_table(dialog, page);
  if (!table)
    return 0;
  GList *children = gtk_container_get_children(GTK_CONTAINER(table));
  const int count = int(g_list_length(children));
  g_list_free(children);
  return count;
}

TEST(PrettleDialog, PreviewFitsTheSmallerOf480AndTheLongerSide)
{
  gimp_ui_init("prettle");
  struct Case {
    int w, h, preview_w, preview_h;
  };
  for (const Case c : {Case{300, 200, 300, 200}, Case{4000, 3000, 480, 360}, Case{200, 900, 107, 480}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    plugin::ScratchImage image{gimp_image_new(c.w, c.h, GIMP_RGB)};
    GimpLayer *layer = gimp_layer_new(image.get(), "photo", c.w, c.h, GIMP_RGB_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
    gimp_image_insert_layer(image.get(), layer, nullptr, 0);
    Dialog dialog{image.get()};
    preview_update(dialog);
    GdkPixbuf *shown = ui::preview_shown(dialog.widgets.preview);
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(gdk_pixbuf_get_width(shown), c.preview_w, 1);
    EXPECT_NEAR(gdk_pixbuf_get_height(shown), c.preview_h, 1);
  }
}

// The mean and the largest difference of two pixbufs of one size, over
// their red, green and blue.
std::pair<double, int> pixbuf_difference(GdkPixbuf *a, GdkPixbuf *b)
{
  const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
  const int na = gdk_pixbuf_get_n_channels(a), nb = gdk_pixbuf_get_n_channels(b);
  double sum = 0;
  int largest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(gdk_pixbuf_get_pixels(a)[y * gdk_pixbuf_get_rowstride(a) + x * na + c] -
                               gdk_pixbuf_get_pixels(b)[y * gdk_pixbuf_get_rowstride(b) + x * nb + c]);
        sum += d;
        largest = std::max(largest, d);
      }
  return {sum / (3.0 * w * h), largest};
}

// The dialog's first frame has the picture in its preview before any of
// its copies exists, and it is the picture the preview goes on to show: the
// whole image, the other layers and the layer's mode and opacity included.
TEST(PrettleDialog, TheFirstFrameShowsThePictureBeforeAnyCopyIsMade)
{
  struct Case {
    const char *what;
    bool layer_on_top;  // a flat Multiply layer at 60 % over the photo, the one worked on
    int x, y, w, h;     // its place and size
  };
  const Case cases[] = {
      {"one-layer photo", false, 0, 0, 0, 0},
      {"Multiply layer over the photo", true, 0, 0, 640, 480},
      {"smaller offset layer over the photo", true, 100, 60, 300, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(640, 480);
    GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
    if (c.layer_on_top) {
      GimpLayer *top = add_layer(image.image.get(), c.w, c.h, c.x, c.y);
      fill(GIMP_DRAWABLE(top), {100, 150, 200, 255});
      gimp_layer_set_mode(top, GIMP_LAYER_MODE_MULTIPLY);
      gimp_layer_set_opacity(top, 60.0);
      drawable = GIMP_DRAWABLE(top);
    }
    const int images = image_count();
    Dialog dialog{image.image.get(), drawable};
    EXPECT_EQ(image_count(), images) << "no copy before the first frame";
    GdkPixbuf *first = ui::preview_shown(dialog.widgets.preview);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(first), 480);
    EXPECT_EQ(gdk_pixbuf_get_height(first), 360);
    g_object_ref(first);
    preview_update(dialog);
    GdkPixbuf *later = ui::preview_shown(dialog.widgets.preview);
    ASSERT_EQ(gdk_pixbuf_get_width(later), 480);
    ASSERT_EQ(gdk_pixbuf_get_height(later), 360);
    const auto [mean, largest] = pixbuf_difference(first, later);
    // Both scale the same picture to 480 pixels, by different roads.
    EXPECT_LT(mean, 1.0) << "largest difference " << largest;
    g_object_unref(first);
  }
}

// A photo of layers with a selection, its copies made a piece per idle
// call after the first frame: the preview shows the picture a scale of the
// whole image shows, the worked-on layer in its place with its mode and
// opacity; closing the dialog half-way through the pieces leaves no image.
TEST(PrettleDialog, ALayeredPhotoWithASelectionIsPreviewedAsItsScale)
{
  Image image = photo(640, 480);
  GimpLayer *over = add_layer(image.image.get(), 640, 480, 0, 0);
  gimp_layer_set_mode(over, GIMP_LAYER_MODE_MULTIPLY);
  gimp_layer_set_opacity(over, 60.0);
  gimp_image_select_ellipse(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 100, 80, 400, 300);
  gimp_layer_add_mask(over, gimp_layer_create_mask(over, GIMP_ADD_MASK_SELECTION));
  GimpLayer *top = add_layer(image.image.get(), 300, 200, 100, 60);
  gimp_layer_set_mode(top, GIMP_LAYER_MODE_SCREEN);
  gimp_layer_set_opacity(top, 80.0);
  gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 150, 90, 200, 150);
  const int images = image_count();
  plugin::ScratchImage scaled{gimp_image_duplicate(image.image.get())};
  gimp_image_scale(scaled.get(), 480, 360);
  {
    Dialog dialog{image.image.get(), GIMP_DRAWABLE(top)};
    while (thumbnails::pending(dialog.thumbnails))
      gtk_main_iteration();
    GimpImage *shown = dialog.run.display_image();
    const auto a = picture(shown), b = picture(scaled.get());
    ASSERT_EQ(a.size(), b.size());
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(a[i][c] - b[i][c]);
    EXPECT_LT(sum / (3.0 * a.size()), 1.0) << "the preview's picture";
    GimpLayer *layer = dialog.run.display_layer();
    ASSERT_NE(layer, nullptr);
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
    EXPECT_EQ(std::make_tuple(x, y, gimp_drawable_get_width(GIMP_DRAWABLE(layer))), std::make_tuple(75, 45, 225));
    EXPECT_EQ(gimp_layer_get_mode(layer), GIMP_LAYER_MODE_SCREEN);
    EXPECT_DOUBLE_EQ(gimp_layer_get_opacity(layer), 80.0);
    const auto bounds = [](GimpImage *of) {
      gboolean selected = FALSE;
      gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      gimp_selection_bounds(of, &selected, &x1, &y1, &x2, &y2);
      return std::make_tuple(selected, x1, y1, x2, y2);
    };
    EXPECT_EQ(bounds(shown), bounds(scaled.get())) << "the selection";
  }
  {
    Dialog dialog{image.image.get(), GIMP_DRAWABLE(top)};
    for (int i = 0; i < 3; ++i)
      gtk_main_iteration_do(FALSE);
  }
  scaled.reset();
  EXPECT_EQ(image_count(), images);
}

TEST(PrettleDialog, EffectPagesAreBuiltOnceOnFirstView)
{
  Image image = photo(60, 40);
  const int images_before = image_count();
  Dialog dialog{image.image.get()};
  EXPECT_EQ(icon_count(dialog, 0), 8);
  for (int page = 1; page < catalogue::page_count; ++page) {
    EXPECT_EQ(dialog.widgets.effects_timestamp[page], 0) << page;
    EXPECT_EQ(icon_count(dialog, page), 0) << page;
  }
  gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), 1);
  EXPECT_EQ(icon_count(dialog, 1), 12);
  const gint64 built = dialog.widgets.effects_timestamp[1];
  EXPECT_GT(built, 0);
  for (int page : {0, 1, 0, 1})
    gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
  EXPECT_EQ(icon_count(dialog, 0), 8);
  EXPECT_EQ(icon_count(dialog, 1), 12);
  EXPECT_EQ(dialog.widgets.effects_timestamp[1], built);
  EXPECT_EQ(icon_count(dialog, 2), 0);
  thumbnails::finish(dialog.thumbnails);
  EXPECT_EQ(image_count(), images_before + 4)
      << "only the work and display images and the two small copies they start from outlive the thumbnails";
}

// The effects whose cells are marked current, on the pages built so far,
// and the cell of `effect` (nullptr while its page is unbuilt).
std::vector<gint32> marked(const PrettleDialog &dialog)
{
  std::vector<gint32> out;
  for (GtkWidget *cell : ui::pick_cells_in(dialog.widgets.effect_notebook))
    if (ui::pick_cell_is_current(cell))
      out.push_back(GPOINTER_TO_INT(ui::pick_cell_pick(cell)));
  return out;
}

GtkWidget *cell_of(const PrettleDialog &dialog, gint32 effect)
{
  GtkWidget *found = nullptr;
  for (GtkWidget *cell : ui::pick_cells_in(dialog.widgets.effect_notebook))
    if (GPOINTER_TO_INT(ui::pick_cell_pick(cell)) == effect)
      found = cell;
  return found;
}

// The current effect, the one whose layer is not yet committed, is marked
// on its cell, on its page even when that page is built later; a pick by
// the keyboard moves the mark as a click does; after Reset nothing is
// marked.  Each cell is named for assistive technology by its effect.
TEST(PrettleDialog, TheCurrentEffectIsMarkedOnItsCell)
{
  constexpr gint32 gothic_style = 14;  // on the LOMO page
  Image image = photo(60, 40);
  Dialog dialog{image.image.get()};
  EXPECT_EQ(marked(dialog), std::vector<gint32>{});
  ASSERT_NE(cell_of(dialog, invert), nullptr);
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(cell_of(dialog, invert))), "Invert");
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(cell_of(dialog, black_and_white))), "Black and White")
      << "in one line";
  click(dialog, invert);
  EXPECT_EQ(marked(dialog), std::vector<gint32>{invert});
  click(dialog, gothic_style);
  EXPECT_EQ(marked(dialog), std::vector<gint32>{}) << "its page is not built yet";
  gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), 1);
  EXPECT_EQ(marked(dialog), std::vector<gint32>{gothic_style});

  GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
  event->key.keyval = GDK_KEY_Return;
  gboolean handled = FALSE;
  g_signal_emit_by_name(cell_of(dialog, black_and_white), "key-press-event", event, &handled);
  gdk_event_free(event);
  EXPECT_TRUE(handled);
  EXPECT_EQ(dialog.run.current_effect(), black_and_white) << "Enter on a cell picks its effect";
  EXPECT_EQ(marked(dialog), std::vector<gint32>{black_and_white});

  reset_pressed(dialog);
  EXPECT_EQ(marked(dialog), std::vector<gint32>{});
  thumbnails::finish(dialog.thumbnails);
}

// Sequences of clicks and Effect Opacity moves, then the commit that OK
// does: what the picture holds afterwards.
TEST(PrettleDialog, EffectsStackAtTheOpacityTheyHad)
{
  struct Step {
    gint32 click;    // 0: move Effect Opacity instead
    double opacity;
  };
  struct Case {
    const char *what;
    std::vector<Step> steps;
    bool result_inverted;
  };
  const Case cases[] = {
      {"Effect Opacity at 0 commits nothing visible", {{invert, 0}, {0, 0.0}}, false},
      {"same thumbnail twice: the first merged at 0, the second from that", {{invert, 0}, {0, 0.0}, {invert, 0}},
       true},
      {"same thumbnail twice at 100 inverts twice", {{invert, 0}, {invert, 0}}, false},
      {"opacity moved before the first click does nothing", {{0, 30.0}, {invert, 0}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    Dialog dialog{image.image.get()};
    for (const Step &step : c.steps) {
      if (step.click) {
        click(dialog, step.click);
        EXPECT_EQ(dialog.run.current_effect(), step.click);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(effect_opacity(dialog))), 100.0);
        EXPECT_TRUE(gtk_widget_is_sensitive(effect_opacity(dialog)));
        EXPECT_EQ(layer_count(preview_image(dialog)), 2) << "the photo with everything committed, and the effect layer";
      } else {
        move(dialog, effect_opacity(dialog), step.opacity);
      }
    }
    apply_effect(dialog);
    EXPECT_EQ(dialog.run.current_effect(), 0);
    EXPECT_EQ(layer_count(preview_image(dialog)), 1);
    EXPECT_LE(max_difference(selected_layer_pixels(dialog), c.result_inverted ? inverted(before) : before), 1);
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0) << "the run's image is untouched";
  }
}

// On the reduced preview a click commits the effect below into the picture
// it showed, without the merge's alpha, and the next effect (Invert, which
// would make GIMP build a table of 256 MB for 8-bit RGBA) works on that.
TEST(PrettleDialog, ACommitOnTheReducedPreviewKeepsThePictureWithoutAlpha)
{
  Image image = photo(1200, 800);
  Dialog dialog{image.image.get()};
  ASSERT_LT(dialog.run.preview_scale(), 1.0);
  click(dialog, 14);
  move(dialog, effect_opacity(dialog), 60);
  const std::vector<Pixel> shown = picture(preview_image(dialog));
  click(dialog, invert);
  plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(preview_image(dialog))};
  ASSERT_EQ(layer_count(preview_image(dialog)), 2);
  GimpDrawable *committed = GIMP_DRAWABLE(layers.get()[1]);
  EXPECT_FALSE(gimp_drawable_has_alpha(committed));
  EXPECT_FALSE(gimp_drawable_has_alpha(GIMP_DRAWABLE(layers.get()[0])));
  EXPECT_EQ(max_difference(pixels(committed), shown), 0);
  EXPECT_LE(max_difference(selected_layer_pixels(dialog), inverted(shown)), 1);
}

TEST(PrettleDialog, ResetBringsBackTheUntouchedImage)
{
  Image image = photo(40, 30);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  Dialog dialog{image.image.get()};
  EXPECT_FALSE(gtk_widget_is_sensitive(effect_opacity(dialog))) << "no effect yet";
  click(dialog, invert);
  EXPECT_TRUE(gtk_widget_is_sensitive(effect_opacity(dialog)));
  move(dialog, slider(dialog, &PrettleValues::brightness), 40);
  click(dialog, black_and_white);
  move(dialog, slider(dialog, &PrettleValues::contrast), -20);
  move(dialog, slider(dialog, &PrettleValues::hue), 90);
  move(dialog, effect_opacity(dialog), 60);
  ASSERT_GT(max_difference(picture(preview_image(dialog)), before), 10);

  reset_pressed(dialog);
  EXPECT_EQ(dialog.run.current_effect(), 0);
  EXPECT_EQ(dialog.run.saved_image(), nullptr);
  EXPECT_EQ(layer_count(preview_image(dialog)), 1);
  EXPECT_EQ(max_difference(picture(preview_image(dialog)), before), 0);
  for (const auto &[name, field] : slider_fields)
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(slider(dialog, field))), 0.0) << name;
  EXPECT_EQ(pvals(dialog).brightness, 0);
  EXPECT_EQ(pvals(dialog).contrast, 0);
  EXPECT_EQ(pvals(dialog).hue, 0.0);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0);

  // Effect Opacity stays in its place, insensitive; with no effect chosen
  // a move changes nothing.
  EXPECT_TRUE(gtk_widget_get_visible(effect_opacity(dialog)));
  EXPECT_FALSE(gtk_widget_is_sensitive(effect_opacity(dialog)));
  const std::string look = gtk_entry_get_text(GTK_ENTRY(dialog.widgets.look));
  move(dialog, effect_opacity(dialog), 20);
  EXPECT_EQ(max_difference(picture(preview_image(dialog)), before), 0);
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(dialog.widgets.look)), look);
  click(dialog, invert);
  EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(effect_opacity(dialog))), 100.0);
  EXPECT_LE(max_difference(picture(preview_image(dialog)), inverted(before)), 1);
}

// Each run holds its own session and each dialog its own sliders and
// queue: a second dialog open beside the first starts from its own photo,
// and what either does leaves the other as it was.
TEST(PrettleDialog, TwoDialogsAtOnceKeepTheirOwnSessions)
{
  Image image = photo(40, 30), other = photo(60, 40);
  const std::vector<Pixel> other_photo = pixels(GIMP_DRAWABLE(other.layer));
  Dialog first{image.image.get()};
  click(first, invert);
  move(first, slider(first, &PrettleValues::brightness), 30);
  const std::vector<Pixel> first_shown = picture(preview_image(first));
  const std::string first_look = gtk_entry_get_text(GTK_ENTRY(first.widgets.look));

  Dialog second{other.image.get()};
  EXPECT_EQ(second.run.current_effect(), 0);
  EXPECT_TRUE(pvals(second) == PrettleValues{});
  EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(slider(second, &PrettleValues::brightness))), 0.0);
  EXPECT_EQ(max_difference(picture(preview_image(second)), other_photo), 0);
  click(second, black_and_white);
  move(second, slider(second, &PrettleValues::contrast), -20);
  thumbnails::finish(second.thumbnails);
  reset_pressed(second);

  EXPECT_EQ(first.run.current_effect(), invert);
  EXPECT_EQ(pvals(first).brightness, 30);
  EXPECT_EQ(pvals(first).contrast, 0);
  EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(slider(first, &PrettleValues::brightness))), 30.0);
  EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(first.widgets.look)), first_look);
  EXPECT_TRUE(thumbnails::pending(first.thumbnails)) << "the first dialog's Basic page is still queued";
  EXPECT_EQ(max_difference(picture(preview_image(first)), first_shown), 0);
}

// Each slider sets its own value and no other, and Reset clears it.
TEST(PrettleDialog, EachSliderSetsItsOwnValue)
{
  Image image = photo(20, 10);
  Dialog dialog{image.image.get()};
  for (const auto &[name, field] : slider_fields) {
    SCOPED_TRACE(name);
    ASSERT_NE(slider(dialog, field), nullptr);
    move(dialog, slider(dialog, field), -7);
    PrettleValues expected;
    std::visit([&](auto member) { expected.*member = -7; }, field);
    EXPECT_TRUE(pvals(dialog) == expected);
    reset_pressed(dialog);
    EXPECT_TRUE(pvals(dialog) == PrettleValues{});
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(slider(dialog, field))), 0.0);
  }
}

// Every slider back at 0 shows the picture without adjustments, with and
// without an effect chosen.
TEST(PrettleDialog, SlidersBackAtZeroUndoTheirAdjustment)
{
  for (bool with_effect : {false, true}) {
    SCOPED_TRACE(with_effect ? "effect chosen" : "no effect");
    Image image = photo(40, 30);
    Dialog dialog{image.image.get()};
    if (with_effect)
      click(dialog, invert);
    const std::vector<Pixel> unadjusted = picture(preview_image(dialog));
    move(dialog, slider(dialog, &PrettleValues::saturation), 40);
    move(dialog, slider(dialog, &PrettleValues::brightness), 60);
    ASSERT_GT(max_difference(picture(preview_image(dialog)), unadjusted), 10);
    move(dialog, slider(dialog, &PrettleValues::saturation), 0);
    move(dialog, slider(dialog, &PrettleValues::brightness), 0);
    EXPECT_EQ(max_difference(picture(preview_image(dialog)), unadjusted), 0);
    EXPECT_EQ(layer_count(preview_image(dialog)), with_effect ? 2 : 1);
  }
}

// A click keeps the preview as it was seen, adjustments included, and sets
// the sliders to 0; later passes, Effect Opacity and the commit work on
// the new effect layer.
TEST(PrettleDialog, ChoosingAnEffectKeepsTheAdjustedPicture)
{
  Image image = photo(40, 30);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  Dialog dialog{image.image.get()};
  move(dialog, slider(dialog, &PrettleValues::brightness), 40);
  move(dialog, slider(dialog, &PrettleValues::contrast), 20);
  move(dialog, slider(dialog, &PrettleValues::yellow_blue), 30);
  const std::vector<Pixel> adjusted = picture(preview_image(dialog));
  ASSERT_GT(max_difference(adjusted, before), 10);

  click(dialog, invert);
  EXPECT_EQ(dialog.run.saved_image(), nullptr);
  EXPECT_EQ(pvals(dialog).brightness, 0);
  EXPECT_EQ(pvals(dialog).yellow_blue, 0.0);
  EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(slider(dialog, &PrettleValues::contrast))), 0.0);
  EXPECT_LE(max_difference(picture(preview_image(dialog)), inverted(adjusted)), 1);

  move(dialog, effect_opacity(dialog), 40);
  const double effect_mean = mean_value(selected_layer_pixels(dialog));
  move(dialog, slider(dialog, &PrettleValues::brightness), 60);
  ASSERT_EQ(layer_count(preview_image(dialog)), 2) << "the pass keeps the effect layer";
  GimpLayer *layer = plugin::first_selected_layer(preview_image(dialog));
  EXPECT_EQ(gimp_image_get_item_position(preview_image(dialog), GIMP_ITEM(layer)), 0) << "the effect layer is on top";
  EXPECT_DOUBLE_EQ(gimp_layer_get_opacity(layer), 40.0) << "the slider still says 40";
  EXPECT_GT(mean_value(selected_layer_pixels(dialog)), effect_mean + 5) << "the effect layer is adjusted";

  move(dialog, effect_opacity(dialog), 0);
  apply_effect(dialog);
  EXPECT_EQ(layer_count(preview_image(dialog)), 1);
  EXPECT_LE(max_difference(selected_layer_pixels(dialog), adjusted), 1) << "the effect at 0 over the adjusted photo";
}

// Passes on a grey ramp 0..255: the levels reach GIMP as the sliders say,
// and a negative Definition adds no filter.
TEST(PrettleDialog, AdjustmentPassesOnAGreyRamp)
{
  Image image = photo(256, 1);
  {
    std::vector<guint8> ramp;
    GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(image.layer));
    for (int x = 0; x < 256; ++x)
      ramp.insert(ramp.end(), {guint8(x), guint8(x), guint8(x), 255});
    const GeglRectangle rect{0, 0, 256, 1};
    gegl_buffer_set(buffer, &rect, 0, babl_format("R'G'B'A u8"), ramp.data(), GEGL_AUTO_ROWSTRIDE);
    g_object_unref(buffer);
  }
  Dialog dialog{image.image.get()};
  // Levels in 0..255 as the sliders should set them, applied to perceptual
  // values as GIMP's Levels dialog does; the output is clamped.
  struct Case {
    gint32 brightness, contrast;
    int low_input, high_input, low_output, high_output;
  };
  const Case cases[] = {
      {127, 0, 0, 128, 0, 255},
      {-127, 0, 0, 255, 0, 128},
      {0, -50, 0, 255, 62, 193},
      {0, 1, 1, 254, 0, 255},
      {20, 25, 31, 204, 0, 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", contrast " << c.contrast);
    move(dialog, slider(dialog, &PrettleValues::brightness), c.brightness);
    move(dialog, slider(dialog, &PrettleValues::contrast), c.contrast);
    const std::vector<Pixel> p = selected_layer_pixels(dialog);
    for (int v = 0; v < 256; ++v) {
      const double in = double(v - c.low_input) / (c.high_input - c.low_input);
      const double out = c.low_output + in * (c.high_output - c.low_output);
      ASSERT_NEAR(p[v][0], std::clamp(out, 0.0, 255.0), 1) << "grey " << v;
    }
    reset_pressed(dialog);
  }

  // Definition below zero: the same pixels as without it.
  move(dialog, slider(dialog, &PrettleValues::brightness), 30);
  const std::vector<Pixel> brightened = selected_layer_pixels(dialog);
  move(dialog, slider(dialog, &PrettleValues::definition), -30);
  EXPECT_EQ(max_difference(selected_layer_pixels(dialog), brightened), 0);
}

// A drag across Brightness: the slider's moves arrive as the events that
// queued up while the last pass ran, each burst taken by the main loop
// before its idle work.  A pass runs once per burst, for the value as it
// stands, and the preview is then a single pass at the value where the
// drag ended.
TEST(PrettleDialog, ADragRunsAPassPerBurstAndEndsAtItsLastValue)
{
  Image image = photo(1800, 1200);
  Dialog dialog{image.image.get()};
  GtkWidget *brightness = slider(dialog, &PrettleValues::brightness);
  thumbnails::stop(dialog.thumbnails);
  const gint passes_before = dialog.sliders.passes;
  int value = -127, bursts = 0;
  while (value < 127) {
    for (int k = 0; k < 16 && value < 127; ++k)
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(brightness), ++value);
    ++bursts;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  EXPECT_EQ(dialog.sliders.passes - passes_before, bursts) << "254 values in " << bursts << " bursts";
  const std::vector<Pixel> dragged = picture(preview_image(dialog));

  reset_pressed(dialog);
  move(dialog, brightness, 127);
  EXPECT_EQ(max_difference(picture(preview_image(dialog)), dragged), 0);
}

// The sliders are GIMP's spin scales, as many pixels across as they have
// steps (up to the 256 levels of 0..255), so that the mouse reaches each
// value.
TEST(PrettleDialog, SlidersHaveAPixelPerStep)
{
  Image image = photo(600, 400);
  Dialog dialog{image.image.get()};
  next_frame(dialog);
  std::vector<std::pair<std::string, GtkWidget *>> scales;
  for (const sliders::Slider &s : sliders::table)
    scales.emplace_back(s.name, slider(dialog, s.field));
  scales.emplace_back("effect opacity", effect_opacity(dialog));
  // The Color page's sliders are laid out once it is shown.
  GtkWidget *hue = slider(dialog, &PrettleValues::hue);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(gtk_widget_get_ancestor(hue, GTK_TYPE_NOTEBOOK)), 1);
  next_frame(dialog);
  for (const auto &[name, scale] : scales) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(GIMP_IS_SPIN_SCALE(scale));
    double lower = 0, upper = 0;
    gtk_spin_button_get_range(GTK_SPIN_BUTTON(scale), &lower, &upper);
    GdkRectangle trough;
    gtk_entry_get_text_area(GTK_ENTRY(scale), &trough);
    EXPECT_GE(trough.width, std::min(upper - lower, 256.0)) << "steps " << upper - lower;
  }
}

// A value typed into a slider's entry and taken with Enter gives the
// preview the same value gives when the mouse sets it, on the photo and on
// an effect; Effect Opacity takes a typed value too.
TEST(PrettleDialog, ATypedValueIsTheValueSet)
{
  struct Case {
    const char *what;
    gint32 effect;      // clicked first; 0 for none
    bool opacity;       // Effect Opacity, not a slider of the table
    SliderField field;  // the slider, unless `opacity`
    const char *typed;
    double value;
  };
  const Case cases[] = {
      {"Brightness on the photo", 0, false, &PrettleValues::brightness, "-40", -40},
      {"Hue on the photo", 0, false, &PrettleValues::hue, "25", 25},
      {"Yellow - Blue on Invert", invert, false, &PrettleValues::yellow_blue, "-30", -30},
      {"Effect Opacity of Invert", invert, true, {}, "35", 35},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(60, 40);
    std::vector<Pixel> shown[2];
    std::string looks[2];
    for (int typed = 0; typed < 2; ++typed) {
      Dialog dialog{image.image.get()};
      if (c.effect)
        click(dialog, c.effect);
      GtkWidget *target = c.opacity ? effect_opacity(dialog) : slider(dialog, c.field);
      const std::vector<Pixel> unmoved = picture(preview_image(dialog));
      if (typed)
        type(dialog, target, c.typed);
      else
        move(dialog, target, c.value);
      EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(target)), c.value);
      shown[typed] = picture(preview_image(dialog));
      looks[typed] = gtk_entry_get_text(GTK_ENTRY(dialog.widgets.look));
      EXPECT_GT(max_difference(shown[typed], unmoved), 5) << "the value changed the picture";
    }
    EXPECT_EQ(max_difference(shown[1], shown[0]), 0);
    EXPECT_EQ(looks[1], looks[0]);
  }
}

// The first click shows Effect Opacity where it always was: the Look field
// under it stays in its place, and so it does after Reset.
TEST(PrettleDialog, TheLayoutStaysAsEffectsComeAndGo)
{
  Image image = photo(600, 400);
  Dialog dialog{image.image.get()};
  next_frame(dialog);
  const Place look = place(dialog.widgets.look);
  const Place opacity = place(effect_opacity(dialog));
  EXPECT_TRUE(gtk_widget_get_visible(effect_opacity(dialog)));
  click(dialog, invert);
  next_frame(dialog);
  EXPECT_EQ(place(dialog.widgets.look), look);
  EXPECT_EQ(place(effect_opacity(dialog)), opacity);
  reset_pressed(dialog);
  next_frame(dialog);
  EXPECT_EQ(place(dialog.widgets.look), look);
}

// On a grayscale image the effects that need colour keep their cells: each
// cell of every page, and its thumbnail, has the place and size it has on
// an RGB image of that size.
TEST(PrettleDialog, OnAGrayscaleImageTheGridKeepsItsPlaces)
{
  std::vector<Place> cells[2], thumbs[2];
  int insensitive = 0;
  for (int gray = 0; gray < 2; ++gray) {
    Image image = photo(600, 400, gray ? GIMP_GRAY : GIMP_RGB);
    Dialog dialog{image.image.get()};
    for (int page = 0; page < catalogue::page_count; ++page) {
      gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
      thumbnails::stop(dialog.thumbnails);
      next_frame(dialog);
      GList *children = gtk_container_get_children(GTK_CONTAINER(page_table(dialog, page)));
      for (GList *child = children; child; child = child->next) {
        GtkWidget *cell = GTK_WIDGET(child->data);
        cells[gray].push_back(place(cell));
        thumbs[gray].push_back(place(thumbnail_of(cell)));
        insensitive += !gtk_widget_is_sensitive(cell);
      }
      g_list_free(children);
    }
  }
  ASSERT_GT(insensitive, 0) << "some effects need colour";
  ASSERT_EQ(cells[1].size(), cells[0].size());
  for (std::size_t i = 0; i < cells[0].size(); ++i) {
    EXPECT_EQ(cells[1][i], cells[0][i]) << "cell " << i;
    EXPECT_EQ(thumbs[1][i], thumbs[0][i]) << "thumbnail " << i;
  }
}

// While an effect is current the sliders adjust its layer, which shows at
// Effect Opacity: the line under them says so with the effect's name and
// opacity, and at 0 % a slider's move leaves the picture as it was.
TEST(PrettleDialog, TheSliderHintSaysWhatTheSlidersAdjust)
{
  constexpr gint32 warm = 2;
  Image image = photo(60, 40);
  Dialog dialog{image.image.get()};
  GtkWidget *hint = dialog.widgets.slider_hint;
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(hint));
  const std::string at_the_photo = gtk_label_get_text(GTK_LABEL(hint));
  EXPECT_FALSE(at_the_photo.empty());

  click(dialog, warm);
  move(dialog, effect_opacity(dialog), 28);
  std::string text = gtk_label_get_text(GTK_LABEL(hint));
  EXPECT_NE(text.find("Warm"), std::string::npos) << text;
  EXPECT_NE(text.find("28"), std::string::npos) << text;

  // What Brightness -111 shows grows with the effect's opacity.
  const std::vector<Pixel> before = picture(preview_image(dialog));
  move(dialog, slider(dialog, &PrettleValues::brightness), -111);
  const double darkened_at_28 = mean_value(before) - mean_value(picture(preview_image(dialog)));
  move(dialog, effect_opacity(dialog), 100);
  const std::vector<Pixel> full = picture(preview_image(dialog));
  move(dialog, slider(dialog, &PrettleValues::brightness), 0);
  const double darkened_at_100 = mean_value(picture(preview_image(dialog))) - mean_value(full);
  EXPECT_GT(darkened_at_28, 1.0);
  EXPECT_GT(darkened_at_100, 2.0 * darkened_at_28) << "at 28 %: " << darkened_at_28;

  move(dialog, effect_opacity(dialog), 0);
  text = gtk_label_get_text(GTK_LABEL(hint));
  EXPECT_NE(text.find('0'), std::string::npos) << text;
  const std::vector<Pixel> at_zero = picture(preview_image(dialog));
  move(dialog, slider(dialog, &PrettleValues::brightness), -111);
  EXPECT_EQ(max_difference(picture(preview_image(dialog)), at_zero), 0);

  // A name its cell shows on two lines reads on one.
  click(dialog, black_and_white);
  text = gtk_label_get_text(GTK_LABEL(hint));
  EXPECT_NE(text.find("Black and White"), std::string::npos) << text;

  reset_pressed(dialog);
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(hint)), at_the_photo);
}

}  // namespace

namespace {

constexpr gint32 warm = 2;
constexpr int basic_page = 0, lomo_page = 1;

// The first descendant of `widget` (itself included) of `type`.
GtkWidget *descendant(GtkWidget *widget, GType type)
{
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
    return widget;
  if (!GTK_IS_CONTAINER(widget))
    return nullptr;
  GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget *found = nullptr;
  for (GList *child = children; child && !found; child = child->next)
    found = descendant(GTK_WIDGET(child->data), type);
  g_list_free(children);
  return found;
}

// The image of the cell of `effect` on a built page.
GtkImage *cell_image(const PrettleDialog &dialog, int page, gint32 effect)
{
  GtkWidget *table = page_table(dialog, page);
  if (!table)
    return nullptr;
  GList *icons = gtk_container_get_children(GTK_CONTAINER(table));
  GtkImage *found = nullptr;
  for (GList *icon = icons; icon && !found; icon = icon->next) {
    GtkWidget *label = descendant(GTK_WIDGET(icon->data), GTK_TYPE_LABEL);
    if (label && g_strcmp0(gtk_label_get_text(GTK_LABEL(label)), catalogue::label(effect)) == 0)
      found = GTK_IMAGE(descendant(GTK_WIDGET(icon->data), GTK_TYPE_IMAGE));
  }
  g_list_free(icons);
  return found;
}

GdkPixbuf *cell_thumbnail(const PrettleDialog &dialog, int page, gint32 effect)
{
  GtkImage *image = cell_image(dialog, page, effect);
  return image && gtk_image_get_storage_type(image) == GTK_IMAGE_PIXBUF ? gtk_image_get_pixbuf(image) : nullptr;
}

std::vector<Pixel> pixbuf_pixels(GdkPixbuf *pixbuf)
{
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::vector<Pixel> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar *q = gdk_pixbuf_get_pixels(pixbuf) + y * stride + x * channels;
      p.push_back({q[0], q[1], q[2], 255});
    }
  return p;
}

// What a click on `effect` would show, as its thumbnail: the effect on the
// picture the preview shows, everything in it merged as the click commits
// it.
std::vector<Pixel> what_a_click_shows(PrettleDialog &dialog, gint32 effect)
{
  plugin::ScratchImage copy{gimp_image_duplicate(preview_image(dialog))};
  gimp_image_undo_disable(copy.get());
  GimpLayer *merged = gimp_image_merge_visible_layers(copy.get(), GIMP_CLIP_TO_IMAGE);
  plugin::drop_opaque_alpha(merged);
  const GimpLayer *selection[] = {merged, nullptr};
  gimp_image_set_selected_layers(copy.get(), selection);
  effects::run_effect(copy.get(), effect, dialog.run.preview_scale());
  gimp_image_merge_down(copy.get(), plugin::first_selected_layer(copy.get()), GIMP_EXPAND_AS_NECESSARY);
  plugin::ObjectPtr<GdkPixbuf> thumbnail{
      gimp_image_get_thumbnail(copy.get(), ui::thumbnail_size, ui::thumbnail_size, GIMP_PIXBUF_SMALL_CHECKS)};
  return pixbuf_pixels(thumbnail.get());
}

// The main loop until the look the dialog opened with is played and every
// thumbnail is made.
void settle(PrettleDialog &dialog)
{
  while (thumbnails::pending(dialog.thumbnails) || start_pending(dialog))
    gtk_main_iteration();
}

void view_page(PrettleDialog &dialog, int page)
{
  gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
}

}  // namespace

// Whatever changed the picture a click starts from, once the main loop has
// had its idle time every cell of the pages built, shown or not, shows its
// effect on that picture.  The photo is smaller than the thumbnails' copy,
// so that preview and thumbnails work on the same pixels.
TEST(PrettleDialog, EveryThumbnailShowsItsEffectOnWhatAClickStartsFrom)
{
  const replay::History reshown{replay::Stage{}, replay::Stage{warm, 70.0, {.contrast = 20}}};
  struct Case {
    const char *what;
    replay::History opened_with;
    std::function<void(PrettleDialog &)> change;  // once Basic has its first thumbnails
  };
  // LOMO built on the state before the change, then Basic shown again.
  const auto lomo_then = [](std::function<void(PrettleDialog &)> change) {
    return [change](PrettleDialog &d) {
      view_page(d, lomo_page);
      settle(d);
      view_page(d, basic_page);
      change(d);
    };
  };
  // The same after a click on `effect`.
  const auto clicked_then = [lomo_then](gint32 effect, std::function<void(PrettleDialog &)> change) {
    return [lomo_then, effect, change](PrettleDialog &d) {
      click(d, effect);
      lomo_then(change)(d);
    };
  };
  const Case cases[] = {
      {"Reset after a click", {}, clicked_then(warm, reset_pressed)},
      {"Reset of the look Re-show opened with", reshown, lomo_then(reset_pressed)},
      {"two stacked clicks", {}, clicked_then(warm, [](PrettleDialog &d) { click(d, invert); })},
      {"Effect Opacity of the current effect", {},
       clicked_then(warm, [](PrettleDialog &d) { move(d, effect_opacity(d), 40); })},
      {"a slider before any click", {},
       lomo_then([](PrettleDialog &d) { move(d, slider(d, &PrettleValues::hue), 90); })},
      {"a slider on the current effect", {},
       clicked_then(invert, [](PrettleDialog &d) { move(d, slider(d, &PrettleValues::brightness), 50); })},
      {"a drag while the thumbnails are being made again", {},
       clicked_then(invert,
                    [](PrettleDialog &d) {
                      for (int value = 5; value <= 60; value += 5) {
                        gtk_spin_button_set_value(GTK_SPIN_BUTTON(slider(d, &PrettleValues::brightness)), value);
                        for (int i = 0; i < 3; ++i)
                          g_main_context_iteration(nullptr, FALSE);
                      }
                    })},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(240, 160);
    Dialog dialog{image.image.get(), nullptr, c.opened_with};
    settle(dialog);
    c.change(dialog);
    view_page(dialog, lomo_page);
    view_page(dialog, basic_page);
    settle(dialog);
    ASSERT_EQ(dialog.run.preview_scale(), 1.0);
    for (int page : {basic_page, lomo_page})
      for (gint32 effect : catalogue::page(page).effects) {
        SCOPED_TRACE(testing::Message() << "effect " << effect);
        GdkPixbuf *shown = cell_thumbnail(dialog, page, effect);
        ASSERT_TRUE(shown);
        EXPECT_LE(max_difference(pixbuf_pixels(shown), what_a_click_shows(dialog, effect)), 1);
      }
  }
}

// A change that leaves what a click starts from as it was makes no
// thumbnail again; one that changes it remakes the page shown before the
// other pages, and a page shown meanwhile goes first.
TEST(PrettleDialog, ThumbnailsAreMadeAgainForARealChangeThePageShownFirst)
{
  Image image = photo(240, 160);
  Dialog dialog{image.image.get()};
  view_page(dialog, lomo_page);
  view_page(dialog, basic_page);
  settle(dialog);
  using Pictures = std::vector<plugin::ObjectPtr<GdkPixbuf>>;
  const auto pictures = [&](int page) {
    Pictures shown;
    for (gint32 effect : catalogue::page(page).effects)
      if (GdkPixbuf *pixbuf = cell_thumbnail(dialog, page, effect))
        shown.emplace_back(GDK_PIXBUF(g_object_ref(pixbuf)));
    return shown;
  };
  // How many cells of `page` show another picture than `before`.
  const auto remade = [&](int page, const Pictures &before) {
    const Pictures now = pictures(page);
    int count = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
      count += i >= now.size() || now[i].get() != before[i].get();
    return count;
  };
  struct Case {
    const char *what;
    std::function<void()> before, change;
  };
  GtkWidget *brightness = slider(dialog, &PrettleValues::brightness);
  const Case unchanged[] = {
      {"Effect Opacity with no effect current", [] {}, [&] { move(dialog, effect_opacity(dialog), 30); }},
      {"Reset on the photo", [] {}, [&] { reset_pressed(dialog); }},
      {"a slider moved and back before its pass", [] {},
       [&] {
         gtk_spin_button_set_value(GTK_SPIN_BUTTON(brightness), 40);
         gtk_spin_button_set_value(GTK_SPIN_BUTTON(brightness), 0);
       }},
      {"a click's effect committed with nothing after it", [&] { click(dialog, invert); },
       [&] {
         apply_effect(dialog);
         preview_update(dialog);
       }},
  };
  for (const Case &c : unchanged) {
    SCOPED_TRACE(c.what);
    c.before();
    settle(dialog);
    const Pictures basic = pictures(basic_page), lomo = pictures(lomo_page);
    ASSERT_EQ(basic.size(), catalogue::page(basic_page).effects.size());
    ASSERT_EQ(lomo.size(), catalogue::page(lomo_page).effects.size());
    c.change();
    EXPECT_FALSE(thumbnails::pending(dialog.thumbnails));
    settle(dialog);
    EXPECT_EQ(remade(basic_page, basic), 0);
    EXPECT_EQ(remade(lomo_page, lomo), 0);
  }

  const Pictures basic = pictures(basic_page), lomo = pictures(lomo_page);
  click(dialog, warm);
  for (int i = 0; i < 100000 && remade(basic_page, basic) < int(basic.size()); ++i)
    g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(remade(basic_page, basic), int(basic.size())) << "Basic, the page shown, made again";
  EXPECT_EQ(remade(lomo_page, lomo), 0) << "LOMO still waits";
  settle(dialog);
  EXPECT_EQ(remade(lomo_page, lomo), int(lomo.size()));

  // A page shown while the others wait goes ahead of them.
  const Pictures basic_now = pictures(basic_page), lomo_now = pictures(lomo_page);
  click(dialog, invert);
  view_page(dialog, lomo_page);
  for (int i = 0; i < 100000 && remade(lomo_page, lomo_now) < int(lomo_now.size()); ++i)
    g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(remade(lomo_page, lomo_now), int(lomo_now.size())) << "LOMO, shown after the click, made again";
  EXPECT_EQ(remade(basic_page, basic_now), 0) << "Basic waits";
  settle(dialog);
  EXPECT_EQ(remade(basic_page, basic_now), int(basic_now.size()));
}

// Zoomed to 100 %, the preview shows the pixels OK writes where it looks: a
// look of three effects with sliders, the last one current at its opacity,
// in the photo's middle and at its bottom right corner; split, the photo as
// it was left of the divider and the result right of it.
TEST(PrettleDialog, ZoomedInThePreviewShowsWhatOKWritesThere)
{
  Image image = photo(1800, 1200);
  GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
  PrettleValues on_photo{}, on_first{}, on_last{};
  on_photo.brightness = 12;
  on_photo.contrast = 10;
  on_first.definition = 40;
  on_last.saturation = -25;
  const replay::History look{{0, 100.0, on_photo}, {1, 70.0, on_first}, {13, 55.0, {}}, {30, 80.0, on_last}};
  std::vector<ZoomedPreview> zoomed;
  std::vector<plugin::ObjectPtr<GdkPixbuf>> photo_parts;
  {
    Dialog dialog{image.image.get()};
    next_frame(dialog);
    play_history(dialog, look);
    for (const auto &[x, y] : {std::pair{700, 450}, std::pair{1800, 1200}}) {
      zoomed.push_back(zoom_in(dialog.widgets.preview, x, y));
      photo_parts.push_back(ui::area_pixbuf(drawable, zoomed.back().visible));
    }
    ASSERT_TRUE(dialog.run.write_result());
  }
  for (std::size_t i = 0; i < zoomed.size(); ++i) {
    SCOPED_TRACE("region at " + std::to_string(zoomed[i].visible.x) + ", " + std::to_string(zoomed[i].visible.y));
    EXPECT_GT(zoomed[i].visible.width, 200);
    plugin::ObjectPtr<GdkPixbuf> result = ui::area_pixbuf(drawable, zoomed[i].visible);
    expect_zoomed_as_ok(zoomed[i], result.get(), photo_parts[i].get());
  }
}
