// Where prettle's result lands in the user's image: only the pixels of the
// drawable passed change, in its own bounds, through the selection; the
// layer keeps its mode, opacity, name and place; the dialog writes what its
// preview showed, and a script the same; effects that need colour are
// refused on grayscale images.
#include "gimp_test_support.h"
#include "prettle_dialog_support.h"

#include "adjustments.h"
#include "thumbnails.h"
#include "catalogue.h"
#include "dialog.h"
#include "effects/engine.h"
#include "session.h"

#include <string>

namespace {

using namespace gimp_test;

constexpr char prettle[] = "plug-in-prettle";
constexpr gint32 invert = 10;

struct LayerState {
  int x, y, w, h;
  GimpLayerMode mode;
  double opacity;
  std::string name;
  guint tattoo;
  bool visible;
  bool operator==(const LayerState &) const = default;
};
std::ostream &operator<<(std::ostream &out, const LayerState &s)
{
  return out << s.w << " x " << s.h << " at (" << s.x << ", " << s.y << "), mode " << s.mode << ", opacity "
             << s.opacity << ", \"" << s.name << "\", tattoo " << s.tattoo << (s.visible ? "" : ", hidden");
}
LayerState layer_state(GimpLayer *layer)
{
  GimpDrawable *d = GIMP_DRAWABLE(layer);
  LayerState s{0, 0, gimp_drawable_get_width(d), gimp_drawable_get_height(d), gimp_layer_get_mode(layer),
               gimp_layer_get_opacity(layer), gimp_item_get_name(GIMP_ITEM(layer)),
               gimp_item_get_tattoo(GIMP_ITEM(layer)), bool(gimp_item_get_visible(GIMP_ITEM(layer)))};
  gimp_drawable_get_offsets(d, &s.x, &s.y);
  return s;
}

// What the image shows, all layers composited.
std::vector<Pixel> picture(GimpImage *image)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  return pixels(GIMP_DRAWABLE(gimp_image_merge_visible_layers(copy.get(), GIMP_CLIP_TO_IMAGE)));
}

std::vector<Pixel> inverted(std::vector<Pixel> p)
{
  for (Pixel &q : p)
    for (int c = 0; c < 3; ++c)
      q[c] = 255 - q[c];
  return p;
}

// A photo with a flat layer above it, selected: the layer the runs work on.
struct Stack {
  Image image;
  GimpLayer *top;
};
Stack flat_layer_over_a_photo(GimpLayerMode mode, double opacity)
{
  Image image = photo(40, 30);
  GimpLayer *top = add_layer(image.image.get(), 40, 30, 0, 0);
  fill(GIMP_DRAWABLE(top), {100, 150, 200, 255});
  gimp_layer_set_mode(top, mode);
  gimp_layer_set_opacity(top, opacity);
  gimp_item_set_name(GIMP_ITEM(top), "mine");
  gimp_image_clean_all(image.image.get());
  return {std::move(image), top};
}

TEST(PrettleWriteBack, TheLayerKeepsItsModeOpacityAndPlaceAndOnlyItsPixelsChange)
{
  struct Case {
    const char *what;
    GimpLayerMode mode;
    double opacity;
    gint32 effect;
  };
  const Case cases[] = {
      {"Multiply layer, no effect", GIMP_LAYER_MODE_MULTIPLY, 100.0, 0},
      {"Invert on a Multiply layer", GIMP_LAYER_MODE_MULTIPLY, 100.0, invert},
      {"Invert on a Normal layer at 50 %", GIMP_LAYER_MODE_NORMAL, 50.0, invert},
      {"Invert on a Multiply layer at 60 %", GIMP_LAYER_MODE_MULTIPLY, 60.0, invert},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Stack stack = flat_layer_over_a_photo(c.mode, c.opacity);
    GimpImage *image = stack.image.image.get();
    const LayerState before = layer_state(stack.top);
    const std::vector<Pixel> layer_before = pixels(GIMP_DRAWABLE(stack.top));
    const std::vector<Pixel> picture_before = picture(image);
    const Result result =
        run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image, {GIMP_DRAWABLE(stack.top)}, c.effect);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    ASSERT_EQ(layer_count(image), 2);
    EXPECT_EQ(layer_state(stack.top), before);
    EXPECT_EQ(plugin::first_selected_layer(image), stack.top);
    if (c.effect == 0) {
      EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(stack.top)), layer_before), 0);
      EXPECT_EQ(max_difference(picture(image), picture_before), 0);
      EXPECT_FALSE(gimp_image_is_dirty(image)) << "a run that changes nothing leaves no undo step";
    } else {
      // (155, 105, 55): the layer's own pixels inverted, as if Normal at 100 %.
      EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(stack.top)), inverted(layer_before)), 1);
      EXPECT_TRUE(gimp_image_is_dirty(image));
    }
  }
}

// The run works on the drawable it is given, whichever layer is selected
// and whatever that one's locks are.
TEST(PrettleWriteBack, TheDrawablePassedChangesNotTheSelectedLayer)
{
  for (bool locked : {false, true})
    for (gint32 effect : {invert, gint32(22)}) {
      SCOPED_TRACE(testing::Message() << (locked ? "A's pixels locked" : "A unlocked") << ", effect " << effect);
      Image image = photo(40, 30);
      GimpLayer *b = image.layer;
      GimpLayer *a = add_layer(image.image.get(), 40, 30, 0, 0);
      gimp_item_set_lock_content(GIMP_ITEM(a), locked);
      const std::vector<Pixel> a_before = pixels(GIMP_DRAWABLE(a)), b_before = pixels(GIMP_DRAWABLE(b));
      const int images = image_count();
      const Result result =
          run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(b)}, effect);
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      EXPECT_EQ(layer_count(image.image.get()), 2) << "no stray layers";
      EXPECT_EQ(image_count(), images);
      EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(a)), a_before), 0) << "A untouched";
      EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(b)), b_before), 8) << "B changed";
      EXPECT_EQ(plugin::first_selected_layer(image.image.get()), a) << "the selection stays";
    }
}

// On a grayscale image an effect that grades red, green and blue (or goes
// through Lab) would do nothing: it is refused with the way out, the image
// untouched; every other effect changes the photo.
TEST(PrettleWriteBack, EffectsThatNeedColourAreRefusedOnGrayscaleImages)
{
  // The effects whose curves GIMP refuses on grey layers.
  const std::vector<gint32> need_colour = {2,  6,  7,  9,  14, 15, 16, 17, 25, 26, 27, 28, 33, 34,
                                           35, 36, 37, 38, 39, 41, 42, 47, 48, 49, 50, 51, 52};
  std::vector<gint32> refused;
  for (int page = 0; page < catalogue::page_count; ++page)
    for (gint32 effect : catalogue::page(page).effects) {
      SCOPED_TRACE(testing::Message() << "effect " << effect);
      Image image = photo(40, 30, GIMP_GRAY);
      gimp_image_clean_all(image.image.get());
      const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
      const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                                {GIMP_DRAWABLE(image.layer)}, effect);
      EXPECT_EQ(layer_count(image.image.get()), 1);
      if (result.status == GIMP_PDB_EXECUTION_ERROR) {
        refused.push_back(effect);
        EXPECT_NE(result.message.find("Image > Mode > RGB"), std::string::npos) << result.message;
        EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 0);
        EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
        continue;
      }
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 8) << "the effect shows";
    }
  EXPECT_EQ(refused, need_colour);

  // Those effects indeed leave a grey layer as it was (Meiru Color fails in
  // its decompose instead and says so).
  for (gint32 effect : need_colour) {
    if (effect == 38)
      continue;
    SCOPED_TRACE(testing::Message() << "effect " << effect << " through the engine");
    Image image = photo(40, 30, GIMP_GRAY);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    effects::run_effect(image.image.get(), effect);
    EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()))), before), 1);
  }
}

// --- the dialog, driven through its handlers --------------------------------

// The layer set-ups of the write-back table, on a 120 x 80 photo.
struct Placement {
  const char *what;
  bool small_offset_layer;
  bool selection;
  GimpLayerMode mode;
  double opacity;
};
const Placement placements[] = {
    {"offset smaller layer", true, false, GIMP_LAYER_MODE_NORMAL, 100.0},
    {"selection", false, true, GIMP_LAYER_MODE_NORMAL, 100.0},
    {"Multiply layer at 60 %", true, false, GIMP_LAYER_MODE_MULTIPLY, 60.0},
};

struct Scene {
  Image image;
  GimpLayer *layer;  // the one the run works on
};
Scene scene(const Placement &p)
{
  Image image = photo(120, 80);
  GimpLayer *layer = image.layer;
  if (p.small_offset_layer) {
    layer = add_layer(image.image.get(), 60, 40, 50, 36);
    gimp_layer_set_mode(layer, p.mode);
    gimp_layer_set_opacity(layer, p.opacity);
  }
  if (p.selection)
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 20, 15, 50, 30);
  return {std::move(image), layer};
}

bool selected(GimpImage *image, int x, int y)
{
  return gimp_selection_value(image, x, y) > 127;
}

// A grade (Gothic Style), a texture merged clipped to the image (TV Lines,
// Color Pencil) and Relief, through the dialog and through a script: the
// same pixels in the layer's own bounds, exactly what the preview showed,
// only the selected pixels changed, the selection kept.
TEST(PrettleDialog, OkWritesWhatThePreviewShowedAsAScriptDoes)
{
  for (const Placement &p : placements)
    for (gint32 effect : {14, 70, 69, 72}) {
      SCOPED_TRACE(testing::Message() << p.what << ", effect " << effect);
      Scene dialog_run = scene(p);
      GimpImage *image = dialog_run.image.image.get();
      const LayerState before = layer_state(dialog_run.layer);
      const std::vector<Pixel> original = pixels(GIMP_DRAWABLE(dialog_run.layer));
      std::vector<Pixel> shown, written;
      {
        Dialog dialog{image, GIMP_DRAWABLE(dialog_run.layer)};
        select_effect(dialog, effect);
        ASSERT_NE(dialog.run.display_layer(), nullptr);
        shown = pixels(GIMP_DRAWABLE(dialog.run.display_layer()));
        EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(dialog_run.layer)), original), 0) << "untouched before OK";
        ASSERT_TRUE(dialog.run.write_result());
      }
      written = pixels(GIMP_DRAWABLE(dialog_run.layer));
      EXPECT_EQ(layer_state(dialog_run.layer), before);
      EXPECT_LE(max_difference(written, shown), 1) << "OK writes what the preview showed";

      int changed_inside = 0, changed_outside = 0;
      for (int y = 0; y < before.h; ++y)
        for (int x = 0; x < before.w; ++x) {
          const std::size_t i = std::size_t(y) * before.w + x;
          if (written[i] != original[i])
            ++(!p.selection || selected(image, before.x + x, before.y + y) ? changed_inside : changed_outside);
        }
      EXPECT_GT(changed_inside, 0);
      EXPECT_EQ(changed_outside, 0) << "pixels outside the selection changed";
      if (p.selection) {
        gboolean non_empty = FALSE;
        gint x1, y1, x2, y2;
        gimp_selection_bounds(image, &non_empty, &x1, &y1, &x2, &y2);
        EXPECT_TRUE(non_empty && x1 == 20 && y1 == 15 && x2 == 70 && y2 == 45) << "the selection stays";
      }

      Scene script_run = scene(p);
      const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, script_run.image.image.get(),
                                                {GIMP_DRAWABLE(script_run.layer)}, effect);
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      EXPECT_EQ(layer_state(script_run.layer).w, before.w);
      EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(script_run.layer)), written), 1) << "a script writes the same";
    }
}

// The preview shows the whole picture: the other layers and the layer's own
// mode and opacity, with the effect in the layer.
TEST(PrettleDialog, PreviewShowsTheLayerInItsImage)
{
  Stack stack = flat_layer_over_a_photo(GIMP_LAYER_MODE_MULTIPLY, 60.0);
  GimpImage *image = stack.image.image.get();
  Dialog dialog{image, GIMP_DRAWABLE(stack.top)};
  EXPECT_EQ(max_difference(picture(dialog.run.display_image()), picture(image)), 0) << "before any effect";
  select_effect(dialog, invert);
  GimpLayer *shown = dialog.run.display_layer();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(gimp_layer_get_mode(shown), GIMP_LAYER_MODE_MULTIPLY);
  EXPECT_DOUBLE_EQ(gimp_layer_get_opacity(shown), 60.0);
  EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(shown)), inverted(pixels(GIMP_DRAWABLE(stack.top)))), 1);
  EXPECT_EQ(layer_count(dialog.run.display_image()), 2);
}

GtkWidget *effect_cell(const PrettleDialog &dialog, int page, gint32 effect)
{
  GtkWidget *box = gtk_notebook_get_nth_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
  GList *children = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget *table = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(children->data))));
  g_list_free(children);
  GtkWidget *found = nullptr;
  GList *cells = gtk_container_get_children(GTK_CONTAINER(table));
  for (GList *cell = cells; cell; cell = cell->next) {
    GList *parts = gtk_container_get_children(GTK_CONTAINER(cell->data));
    GtkWidget *label = GTK_WIDGET(g_list_last(parts)->data);
    if (g_strcmp0(gtk_label_get_text(GTK_LABEL(label)), catalogue::label(effect)) == 0)
      found = GTK_WIDGET(cell->data);
    g_list_free(parts);
  }
  g_list_free(cells);
  return found;
}

GtkWidget *event_box_of(GtkWidget *cell)
{
  GList *parts = gtk_container_get_children(GTK_CONTAINER(cell));
  GtkWidget *box = GTK_WIDGET(parts->data);
  g_list_free(parts);
  return box;
}

GdkPixbuf *thumbnail_of(GtkWidget *cell)
{
  return gtk_image_get_pixbuf(GTK_IMAGE(gtk_bin_get_child(GTK_BIN(event_box_of(cell)))));
}

TEST(PrettleDialog, EffectsThatNeedColourAreInsensitiveOnGrayscaleImages)
{
  Image image = photo(40, 30, GIMP_GRAY);
  Dialog dialog{image.image.get(), GIMP_DRAWABLE(image.layer)};
  thumbnails::finish(dialog.thumbnails);
  for (gint32 effect : catalogue::page(0).effects) {
    SCOPED_TRACE(effect);
    GtkWidget *cell = effect_cell(dialog, 0, effect);
    ASSERT_NE(cell, nullptr);
    const bool colour = effect == 2 || effect == 6 || effect == 7 || effect == 9;
    EXPECT_EQ(gtk_widget_is_sensitive(cell), !colour);
    EXPECT_EQ(thumbnail_of(cell) != nullptr, !colour) << "no thumbnail computed for a refused effect";
    plugin::GFreePtr<gchar> tip{gtk_widget_get_tooltip_text(cell)};
    EXPECT_EQ(tip && std::string{tip.get()}.find("Image > Mode > RGB") != std::string::npos, colour);
  }
}

// GTK delivers a double click as press, press, double press: two effects,
// not three.  Invert twice gives the photo back; three times inverts it.
TEST(PrettleDialog, ADoubleClickOnAThumbnailStacksTheEffectTwice)
{
  Image image = photo(40, 30);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  Dialog dialog{image.image.get(), GIMP_DRAWABLE(image.layer)};
  GtkWidget *box = event_box_of(effect_cell(dialog, 0, invert));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS}) {
    GdkEvent *event = gdk_event_new(type);
    event->button.button = 1;
    if (GdkWindow *window = gtk_widget_get_window(box))
      event->button.window = GDK_WINDOW(g_object_ref(window));
    gboolean handled = FALSE;
    g_signal_emit_by_name(box, "button-press-event", event, &handled);
    gdk_event_free(event);
  }
  ASSERT_TRUE(dialog.run.write_result());
  EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 1);
}

// Reset acts on a click (which Space and Enter make too), not on a press
// that may yet be dragged off the button.
TEST(PrettleDialog, ResetActsOnAClickNotOnAPress)
{
  Image image = photo(40, 30);
  Dialog dialog{image.image.get(), GIMP_DRAWABLE(image.layer)};
  select_effect(dialog, invert);
  ASSERT_EQ(dialog.run.current_effect(), invert);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_button_pressed(GTK_BUTTON(dialog.widgets.reset));
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(dialog.run.current_effect(), invert) << "a press alone resets nothing";
  gtk_button_clicked(GTK_BUTTON(dialog.widgets.reset));
  EXPECT_EQ(dialog.run.current_effect(), 0);
  EXPECT_EQ(layer_count(dialog.run.preview_image()), 1);
}

}  // namespace
