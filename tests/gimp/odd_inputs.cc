#include "odd_inputs.h"

namespace gimp_test {

std::vector<OddImage> odd_images()
{
  struct Precision {
    const char *what;
    GimpPrecision precision;
  };
  const Precision precisions[] = {
      {"8-bit", GIMP_PRECISION_U8_NON_LINEAR},
      {"16-bit linear", GIMP_PRECISION_U16_LINEAR},
      {"16-bit", GIMP_PRECISION_U16_NON_LINEAR},
      {"32-bit float linear", GIMP_PRECISION_FLOAT_LINEAR},
      {"32-bit float", GIMP_PRECISION_FLOAT_NON_LINEAR},
  };
  std::vector<OddImage> out;
  for (const Precision &p : precisions)
    for (GimpImageBaseType base : {GIMP_RGB, GIMP_GRAY})
      for (bool alpha : {false, true})
        out.push_back({p.what, 48, 36, base, p.precision, alpha});
  return out;
}

namespace {

GimpLayer *select_rectangle(GimpImage *image, GimpLayer *layer)
{
  gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, 8, 6, 20, 12);
  return layer;
}

// A pasted piece of the layer, left floating.
GimpLayer *float_piece(GimpImage *image, GimpLayer *layer)
{
  select_rectangle(image, layer);
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(layer), nullptr};
  gimp_edit_copy(copied);
  plugin::GFreePtr<GimpDrawable *> pasted{gimp_edit_paste(GIMP_DRAWABLE(layer), FALSE)};
  return GIMP_LAYER(pasted.get()[0]);
}

}  // namespace

const std::vector<OddLayer> &odd_layers()
{
  using O = Outcome;
  static const std::vector<OddLayer> cases = {
      {"smaller layer, offset", [](GimpImage *i, GimpLayer *) { return GIMP_DRAWABLE(add_layer(i, 20, 12, 13, 9)); },
       O::changed, ""},
      {"layer larger than the canvas, offset outwards",
       [](GimpImage *i, GimpLayer *) { return GIMP_DRAWABLE(add_layer(i, 70, 50, -15, -10)); }, O::changed, ""},
      {"layer partly outside the canvas",
       [](GimpImage *i, GimpLayer *) { return GIMP_DRAWABLE(add_layer(i, 30, 20, 25, 20)); }, O::changed, ""},
      {"text layer",
       [](GimpImage *i, GimpLayer *) {
         GimpTextLayer *text =
             gimp_text_layer_new(i, "Prettle", gimp_font_get_by_name("Sans-serif"), 14.0, gimp_unit_pixel());
         gimp_image_insert_layer(i, GIMP_LAYER(text), nullptr, 0);
         return GIMP_DRAWABLE(text);
       },
       O::succeeded, ""},
      {"locked position",
       [](GimpImage *, GimpLayer *l) {
         gimp_item_set_lock_position(GIMP_ITEM(l), TRUE);
         return GIMP_DRAWABLE(l);
       },
       O::changed, ""},
      {"active selection", [](GimpImage *i, GimpLayer *l) { return GIMP_DRAWABLE(select_rectangle(i, l)); },
       O::changed, ""},
      {"locked pixels",
       [](GimpImage *, GimpLayer *l) {
         gimp_item_set_lock_content(GIMP_ITEM(l), TRUE);
         return GIMP_DRAWABLE(l);
       },
       O::refused, "pixels are locked"},
      {"in a group whose pixels are locked",
       [](GimpImage *i, GimpLayer *l) {
         GimpGroupLayer *group = gimp_group_layer_new(i, "locked group");
         gimp_image_insert_layer(i, GIMP_LAYER(group), nullptr, 0);
         gimp_image_reorder_item(i, GIMP_ITEM(l), GIMP_ITEM(group), 0);
         gimp_item_set_lock_content(GIMP_ITEM(group), TRUE);
         return GIMP_DRAWABLE(l);
       },
       O::refused, "pixels of its group are locked"},
      {"locked alpha",
       [](GimpImage *, GimpLayer *l) {
         gimp_layer_set_lock_alpha(l, TRUE);
         return GIMP_DRAWABLE(l);
       },
       O::refused, "alpha channel is locked"},
      {"hidden layer",
       [](GimpImage *, GimpLayer *l) {
         gimp_item_set_visible(GIMP_ITEM(l), FALSE);
         return GIMP_DRAWABLE(l);
       },
       O::refused, "Show the layer"},
      {"layer with a mask",
       [](GimpImage *, GimpLayer *l) {
         gimp_layer_add_mask(l, gimp_layer_create_mask(l, GIMP_ADD_MASK_WHITE));
         return GIMP_DRAWABLE(l);
       },
       O::refused, "Apply or delete the mask"},
      {"a floating selection in the image",
       [](GimpImage *i, GimpLayer *l) {
         float_piece(i, l);
         return GIMP_DRAWABLE(l);
       },
       O::refused, "floating selection"},
      {"the floating selection itself", [](GimpImage *i, GimpLayer *l) { return GIMP_DRAWABLE(float_piece(i, l)); },
       O::refused, "floating selection"},
  };
  return cases;
}

namespace {

struct Whole {
  int images, w, h;
  std::vector<std::vector<Pixel>> layers;
  bool operator==(const Whole &) const = default;
};

struct Placement {
  int x, y, w, h;
  GimpLayerMode mode;
  double opacity;
  bool operator==(const Placement &) const = default;
};
Placement placement(GimpDrawable *drawable)
{
  Placement p{0, 0, gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable), GIMP_LAYER_MODE_NORMAL,
              100.0};
  gimp_drawable_get_offsets(drawable, &p.x, &p.y);
  if (GIMP_IS_LAYER(drawable)) {
    p.mode = gimp_layer_get_mode(GIMP_LAYER(drawable));
    p.opacity = gimp_layer_get_opacity(GIMP_LAYER(drawable));
  }
  return p;
}

// Which pixels of the drawable the image's selection holds (all of them
// when there is none).
std::vector<bool> selected_pixels(GimpImage *image, GimpDrawable *drawable)
{
  const Placement p = placement(drawable);
  std::vector<bool> out(std::size_t(p.w) * p.h, true);
  gboolean non_empty = FALSE;
  gint x1, y1, x2, y2;
  gimp_selection_bounds(image, &non_empty, &x1, &y1, &x2, &y2);
  if (!non_empty)
    return out;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      out[std::size_t(y) * p.w + x] = gimp_selection_value(image, p.x + x, p.y + y) > 127;
  return out;
}

Whole whole(GimpImage *image)
{
  Whole out{image_count(), gimp_image_get_width(image), gimp_image_get_height(image), {}};
  plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  for (GimpLayer **l = layers.get(); *l; ++l)
    out.layers.push_back(pixels(GIMP_DRAWABLE(*l)));
  return out;
}

}  // namespace

void expect_outcome(const char *name, GimpImage *image, GimpDrawable *drawable, const Arguments &arguments,
                    Outcome outcome, const char *advice)
{
  const Whole before = whole(image);
  const bool layer = GIMP_IS_LAYER(drawable) && !gimp_layer_is_floating_sel(GIMP_LAYER(drawable));
  const std::vector<Pixel> drawable_before = pixels(drawable);
  const gboolean lock_position = gimp_item_get_lock_position(GIMP_ITEM(drawable));
  const Placement placement_before = placement(drawable);
  const Result result = run_image_procedure(name, GIMP_RUN_NONINTERACTIVE, image, {drawable}, arguments);
  const Whole after = whole(image);
  EXPECT_EQ(after.images, before.images) << "an image was left behind";
  if (outcome == Outcome::refused) {
    EXPECT_NE(result.status, GIMP_PDB_SUCCESS);
    EXPECT_NE(result.message.find(name), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(advice), std::string::npos) << result.message;
    EXPECT_TRUE(after == before) << "the image changed after a refusal";
    return;
  }
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  EXPECT_EQ(after.layers.size(), before.layers.size()) << "a layer was left behind or lost";
  GimpLayer *now = plugin::first_selected_layer(image);
  ASSERT_NE(now, nullptr);
  if (layer) {
    EXPECT_EQ(gimp_item_get_lock_position(GIMP_ITEM(now)), lock_position) << "the position lock was dropped";
  }
  if (outcome == Outcome::changed) {
    const std::vector<Pixel> after_pixels = pixels(GIMP_DRAWABLE(now));
    EXPECT_TRUE(after_pixels.size() != drawable_before.size() || max_difference(after_pixels, drawable_before) > 0)
        << "nothing was done";
  }
  if (outcome == Outcome::changed_in_place) {
    ASSERT_EQ(placement(drawable), placement_before) << "the drawable moved, changed size, mode or opacity";
    const std::vector<Pixel> after_pixels = pixels(drawable);
    const std::vector<bool> selected = selected_pixels(image, drawable);
    int changed_inside = 0, changed_outside = 0;
    for (std::size_t i = 0; i < after_pixels.size(); ++i)
      if (after_pixels[i] != drawable_before[i])
        ++(selected[i] ? changed_inside : changed_outside);
    EXPECT_GT(changed_inside, 0) << "nothing was done";
    EXPECT_EQ(changed_outside, 0) << "pixels outside the selection changed";
  }
}

}  // namespace gimp_test
