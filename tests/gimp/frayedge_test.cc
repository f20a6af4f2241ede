// frayedge inside a real GIMP: the ripped edge on real pixels, the user's
// texture folder as the dialog reads it, and the run with its arguments.
#include "gimp_test_support.h"
#include "odd_inputs.h"
#include "dialog_opening.h"
#include "area_compare.h"

#include "dialog.h"
#include "run_state.h"
#include "masks.h"
#include "ripped_edge.h"
#include "work_copy.h"
#include "ui_support.h"
#include "user_textures.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace gimp_test;

constexpr char frayedge_name[] = "plug-in-frayedge";

// A grey mask picture written to a file: `grey(x, y)` in 0..255.
std::string write_mask(const std::string &name, int w, int h, const std::function<int(int, int)> &grey)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h)};
  guint8 *pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        pixels[y * stride + 3 * x + c] = guint8(grey(x, y));
  // In this GIMP's own profile: test groups run side by side.
  plugin::GFreePtr<gchar> dir{g_build_filename(gimp_directory(), "masks", nullptr)};
  g_mkdir_with_parents(dir.get(), 0755);
  plugin::GFreePtr<gchar> path{g_build_filename(dir.get(), name.c_str(), nullptr)};
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf.get(), path.get(), "png", nullptr, nullptr));
  return path.get();
}

// Black along a quarter of each side, white inside.
std::string framed_mask(int w, int h)
{
  return write_mask("framed.png", w, h, [w, h](int x, int y) {
    return x < w / 4 || y < h / 4 || x >= w - w / 4 || y >= h - h / 4 ? 0 : 255;
  });
}

Result run_frayedge(GimpImage *image, GimpDrawable *drawable, const std::string &file, int position,
                    const char *colour, double opacity)
{
  return run_image_procedure(frayedge_name, GIMP_RUN_NONINTERACTIVE, image, {drawable}, [&](GimpProcedureConfig *c) {
    plugin::ObjectPtr<GeglColor> color{gegl_color_new(colour)};
    g_object_set(c, "texture", position, "texture-file", file.c_str(), "color", color.get(), "opacity", opacity,
                 nullptr);
  });
}

TEST(FrayedgeEdge, OpacityZeroKeepsThePhotoFullOpacityPaintsTheBorderOnly)
{
  const std::string mask = framed_mask(40, 40);  // square mask on a 3:2 photo: stretched
  for (double opacity : {0.0, 100.0}) {
    SCOPED_TRACE(opacity);
    Image image = photo(90, 60);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), mask, 0, "#ff0000", opacity);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    ASSERT_EQ(layer_count(image.image.get()), 1);
    GimpDrawable *after = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
    const std::vector<Pixel> now = pixels(after);
    if (opacity == 0.0) {
      EXPECT_EQ(max_difference(now, before), 0);
      continue;
    }
    // The mask's quarter bands, stretched to 90 x 60, cover x < 22.5 and
    // x >= 67.5, y < 15 and y >= 45; their edges are blended by the stretch.
    for (auto [x, y] : {std::pair{2, 30}, {15, 30}, {45, 2}, {45, 9}, {88, 58}, {76, 30}, {45, 52}}) {
      const Pixel p = now[y * 90 + x];
      EXPECT_EQ(p[0], 255) << x << "," << y;
      EXPECT_EQ(p[1], 0) << x << "," << y;
      EXPECT_EQ(p[2], 0) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{30, 22}, {45, 30}, {60, 38}})
      EXPECT_EQ(now[y * 90 + x], before[y * 90 + x]) << x << "," << y;
  }
}

TEST(FrayedgeEdge, GreysAreInvertedInLinearLight)
{
  // sRGB 128 is 0.216 in linear light; inverted, 0.784 of the colour shows.
  const std::string mask = write_mask("grey.png", 8, 8, [](int, int) { return 128; });
  Image image = photo(20, 20);
  fill(GIMP_DRAWABLE(image.layer), {0, 0, 0, 255});
  ASSERT_EQ(run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), mask, 0, "white", 100.0).status,
            GIMP_PDB_SUCCESS);
  const Pixel p = pixel(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())), 10, 10);
  // A perceptual inversion would give about 127.
  EXPECT_GT(p[0], 200);
  EXPECT_EQ(p[0], p[1]);
}

TEST(FrayedgeEdge, ASmallerOffsetLayerClipsTheColour)
{
  const std::string mask = write_mask("black.png", 8, 8, [](int, int) { return 0; });
  Image image = photo(60, 40);
  GimpLayer *small = add_layer(image.image.get(), 20, 10, 30, 25);
  ASSERT_EQ(run_frayedge(image.image.get(), GIMP_DRAWABLE(small), mask, 0, "#00ff00", 100.0).status,
            GIMP_PDB_SUCCESS);
  EXPECT_EQ(layer_count(image.image.get()), 2);
  GimpDrawable *after = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(after, &x, &y);
  EXPECT_EQ(gimp_drawable_get_width(after), 20);
  EXPECT_EQ(gimp_drawable_get_height(after), 10);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(pixel(after, 5, 5)[1], 255);
}

// The edge goes into the layer's own pixels and nothing else of the layer
// changes: its mode, opacity, name, place and size stay, a selection limits
// the change and survives, and the layer passed is the one changed, whatever
// layer is selected.
TEST(FrayedgeEdge, TheLayerKeepsAllButItsPixels)
{
  const std::string mask = write_mask("black.png", 8, 8, [](int, int) { return 0; });
  struct Case {
    const char *what;
    bool selection;
    bool other_selected;
  };
  for (const Case c : {Case{"Multiply at 60 %", false, false}, Case{"a selection", true, false},
                       Case{"another layer selected", false, true}}) {
    SCOPED_TRACE(c.what);
    Image image = photo(60, 40);
    GimpLayer *layer = add_layer(image.image.get(), 30, 20, 20, 15);
    gimp_layer_set_mode(layer, GIMP_LAYER_MODE_MULTIPLY);
    gimp_layer_set_opacity(layer, 60.0);
    gimp_item_set_name(GIMP_ITEM(layer), "portrait");
    if (c.selection)
      gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 10, 10, 20, 10);
    if (c.other_selected) {
      const GimpLayer *selected[] = {image.layer, nullptr};
      gimp_image_set_selected_layers(image.image.get(), selected);
      gimp_item_set_lock_position(GIMP_ITEM(image.layer), TRUE);
    }
    const std::vector<Pixel> bottom = pixels(GIMP_DRAWABLE(image.layer));
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(layer));
    ASSERT_EQ(run_frayedge(image.image.get(), GIMP_DRAWABLE(layer), mask, 0, "#00ff00", 100.0).status,
              GIMP_PDB_SUCCESS);
    EXPECT_EQ(layer_count(image.image.get()), 2);
    EXPECT_EQ(pixels(GIMP_DRAWABLE(image.layer)), bottom) << "the other layer is untouched";
    EXPECT_EQ(gimp_item_get_lock_position(GIMP_ITEM(image.layer)), c.other_selected) << "its lock is its own";
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
    EXPECT_EQ((std::array{x, y, gimp_drawable_get_width(GIMP_DRAWABLE(layer)),
                          gimp_drawable_get_height(GIMP_DRAWABLE(layer))}),
              (std::array{20, 15, 30, 20}));
    EXPECT_EQ(gimp_layer_get_mode(layer), GIMP_LAYER_MODE_MULTIPLY);
    EXPECT_EQ(gimp_layer_get_opacity(layer), 60.0);
    EXPECT_STREQ(gimp_item_get_name(GIMP_ITEM(layer)), "portrait");
    EXPECT_EQ(gimp_selection_is_empty(image.image.get()), !c.selection);
    const std::vector<Pixel> now = pixels(GIMP_DRAWABLE(layer));
    int wrong = 0;
    for (int py = 0; py < 20; ++py)
      for (int px = 0; px < 30; ++px) {
        const bool selected = !c.selection || (px + 20 < 30 && py + 15 < 20);
        wrong += now[py * 30 + px] != (selected ? Pixel{0, 255, 0, 255} : before[py * 30 + px]);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Each built-in mask keeps the centre of the photo and colours its edges.
TEST(FrayedgeEdge, EveryBuiltInMaskFramesThePhoto)
{
  for (int position = 1; position <= top_texture_count; ++position) {
    SCOPED_TRACE(position);
    Image image = photo(120, 90);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    ASSERT_EQ(run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), "", position, "#ff00ff", 100.0).status,
              GIMP_PDB_SUCCESS);
    const std::vector<Pixel> now = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    int centre_changed = 0, edge_changed = 0, edge = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool changed = now[y * 120 + x] != before[y * 120 + x];
        if (x >= 42 && x < 78 && y >= 32 && y < 58)
          centre_changed += changed;
        if (x < 12 || x >= 108 || y < 9 || y >= 81) {
          ++edge;
          edge_changed += changed;
        }
      }
    EXPECT_EQ(centre_changed, 0) << "the centre stays";
    EXPECT_GT(edge_changed, edge / 50) << "the edge shows the colour";
  }
}

// The edge as GIMP's own layers lay it, on a duplicate of the image: the
// mask stretched by GIMP and inverted in linear light, laid into the white
// mask of a layer of the colour at the opacity, merged down onto the photo.
// The plug-in composes the edge in its own memory and must land on these
// pixels.
std::vector<Pixel> edge_by_gimp_layers(GimpImage *image, GimpLayer *layer, GdkPixbuf *mask, const char *colour,
                                       double opacity)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  gimp_image_undo_disable(copy.get());
  GimpLayer *photo_layer = plugin::counterpart(copy.get(), GIMP_DRAWABLE(layer));
  const gint W = gimp_image_get_width(copy.get()), H = gimp_image_get_height(copy.get());
  GimpLayer *texture = plugin::layer_from_pixbuf(copy.get(), "texture", mask, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(copy.get(), texture, nullptr, -1);
  EXPECT_TRUE(gimp_layer_scale(texture, W, H, FALSE));
  gimp_drawable_merge_new_filter(GIMP_DRAWABLE(texture), "gegl:invert-linear", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0,
                                 nullptr);
  GimpLayer *color = gimp_layer_new(copy.get(), "color", W, H, GIMP_RGBA_IMAGE, opacity, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(copy.get(), color, nullptr, gimp_image_get_item_position(copy.get(), GIMP_ITEM(photo_layer)));
  {
    plugin::ContextScope context;
    plugin::ObjectPtr<GeglColor> fill_colour{gegl_color_new(colour)};
    gimp_context_set_foreground(fill_colour.get());
    gimp_drawable_edit_fill(GIMP_DRAWABLE(color), GIMP_FILL_FOREGROUND);
  }
  gimp_selection_none(copy.get());
  GimpLayerMask *white = gimp_layer_create_mask(color, GIMP_ADD_MASK_WHITE);
  gimp_layer_add_mask(color, white);
  GimpDrawableFilter *filter = gimp_drawable_filter_new(GIMP_DRAWABLE(white), "gimp:replace", nullptr);
  gimp_drawable_filter_set_aux_input(filter, "aux", GIMP_DRAWABLE(texture));
  gimp_drawable_filter_set_blend_mode(filter, GIMP_LAYER_MODE_NORMAL);
  gimp_drawable_filter_set_opacity(filter, 1.0);
  gimp_drawable_merge_filter(GIMP_DRAWABLE(white), filter);
  gimp_image_remove_layer(copy.get(), texture);
  GimpLayer *merged = gimp_image_merge_down(copy.get(), color, GIMP_CLIP_TO_BOTTOM_LAYER);
  EXPECT_NE(merged, nullptr);
  return merged ? pixels(GIMP_DRAWABLE(merged)) : std::vector<Pixel>{};
}

// The plug-in's edge, composed in its memory a band of rows at a time with
// the flat parts of an enlarged mask taken as they are, against the edge of
// GIMP's own layers: in every precision, on a photo many bands high, through
// a selection whose edges fall inside bands, and with a mask that GIMP
// reduces.  Where the selection is, the pixels are GIMP's; elsewhere the
// photo's.
TEST(FrayedgeEdge, TheEdgeIsTheOneGimpsLayersLay)
{
  struct Case {
    const char *what;
    int w, h;
    GimpImageBaseType base;
    GimpPrecision precision;
    bool alpha;
    int mask_w, mask_h;
    const char *colour;
    double opacity;
    bool selected;
    bool exact;  // else within the project's tolerance for pictures (tests/assets/picture_tolerance.py)
  };
  // On a grey float image GIMP's colour layer is RGB, the composition's
  // grey: a few pixels (9 of 280 000 here) come out a level apart.
  const Case cases[] = {
      {"8-bit, enlarged mask, selection across bands", 1500, 1100, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, false, 150,
       110, "#804020", 70.0, true, true},
      {"16-bit linear", 700, 600, GIMP_RGB, GIMP_PRECISION_U16_LINEAR, false, 160, 120, "white", 100.0, false, true},
      {"32-bit perceptual grey with alpha", 500, 560, GIMP_GRAY, GIMP_PRECISION_FLOAT_NON_LINEAR, true, 120, 90,
       "black", 100.0, true, false},
      {"half linear, reduced mask", 200, 150, GIMP_RGB, GIMP_PRECISION_HALF_LINEAR, true, 640, 480, "#20a0ff", 55.0,
       false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Black and mid-grey bands along the sides, white inside, hard edges and
    // a ramp: flat parts and parts the interpolation mixes.
    const std::string file = write_mask("bands.png", c.mask_w, c.mask_h, [&c](int x, int y) {
      const int edge = std::min({x, y, c.mask_w - 1 - x, c.mask_h - 1 - y});
      return edge < c.mask_w / 10 ? 0 : edge < c.mask_w / 6 ? 128 : edge < c.mask_w / 5 ? 255 * edge / (c.mask_w / 5) : 255;
    });
    plugin::ObjectPtr<GdkPixbuf> mask{gdk_pixbuf_new_from_file(file.c_str(), nullptr)};
    ASSERT_NE(mask, nullptr);
    Image image = photo(c.w, c.h, c.base, c.precision, c.alpha);
    // The bands start at the selection's top; its bottom lies inside one.
    if (c.selected)
      gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 40, 300, c.w - 100, c.h / 2 - 60);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const std::vector<Pixel> want = edge_by_gimp_layers(image.image.get(), image.layer, mask.get(), c.colour, c.opacity);
    FrayedgeValues values{nullptr, plugin::ObjectPtr<GeglColor>{gegl_color_new(c.colour)}, c.opacity, nullptr,
                          plugin::ObjectPtr<GdkPixbuf>{GDK_PIXBUF(g_object_ref(mask.get()))}};
    ASSERT_EQ(frayedge(GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(image.layer), values).what,
              EdgeOutcome::What::written);
    const std::vector<Pixel> now = pixels(GIMP_DRAWABLE(image.layer));
    ASSERT_EQ(now.size(), want.size());
    int off = 0, worst = 0, changed = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside = !c.selected || (x >= 40 && x < c.w - 60 && y >= 300 && y < 300 + c.h / 2 - 60);
        const std::size_t i = std::size_t(y) * c.w + x;
        const int d = max_difference({now[i]}, {inside ? want[i] : before[i]});
        off += d != 0;
        worst = std::max(worst, d);
        changed += now[i] != before[i];
      }
    EXPECT_LE(worst, c.exact ? 0 : 1) << off << " pixels off";
    EXPECT_LE(off, c.exact ? 0 : c.w * c.h / 1000);
    EXPECT_GT(changed, c.w * c.h / 100) << "the edge shows";
  }
}

TEST(FrayedgeRun, ArgumentsAndTheirErrors)
{
  const std::string mask = framed_mask(16, 16);
  struct Case {
    const char *what;
    std::string file;
    int position;
    GimpPDBStatusType status;
    const char *message;
    bool changes;
  };
  const std::string text = write_mask("text.png", 2, 2, [](int, int) { return 0; });
  g_file_set_contents(text.c_str(), "not a picture", -1, nullptr);
  const Case cases[] = {
      {"defaults", "", 0, GIMP_PDB_SUCCESS, "", false},
      {"a built-in mask", "", 3, GIMP_PDB_SUCCESS, "", true},
      {"a picture file", mask, 0, GIMP_PDB_SUCCESS, "", true},
      {"both", mask, 2, GIMP_PDB_CALLING_ERROR, "either \"texture\" or \"texture-file\"", false},
      {"a text file named .png", text, 0, GIMP_PDB_CALLING_ERROR, "cannot read", false},
      {"a missing file", "/nonexistent/mask.png", 0, GIMP_PDB_CALLING_ERROR, "cannot read", false},
      {"a folder", g_get_tmp_dir(), 0, GIMP_PDB_CALLING_ERROR, "cannot read", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), c.file, c.position, "black", 100.0);
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    const std::vector<Pixel> now = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    EXPECT_EQ(max_difference(now, before) > 0, c.changes);
    EXPECT_EQ(layer_count(image.image.get()), 1);
  }
}

// A script that names only the mask gets the border in white, as the
// procedure's help and the dialog have it.
TEST(FrayedgeRun, TheColourDefaultsToWhite)
{
  const std::string black = write_mask("all-black.png", 4, 4, [](int, int) { return 0; });
  Image image = photo(40, 30);
  const Result result = run_image_procedure(
      frayedge_name, GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(image.layer)},
      [&](GimpProcedureConfig *c) { g_object_set(c, "texture-file", black.c_str(), nullptr); });
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  const Pixel corner = pixel(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())), 0, 0);
  EXPECT_EQ(corner, (Pixel{255, 255, 255, 255}));
}

// The file's bytes, written as they stand.
std::string write_file(const std::string &name, const std::string &bytes)
{
  plugin::GFreePtr<gchar> dir{g_build_filename(gimp_directory(), "masks", nullptr)};
  g_mkdir_with_parents(dir.get(), 0755);
  plugin::GFreePtr<gchar> path{g_build_filename(dir.get(), name.c_str(), nullptr)};
  EXPECT_TRUE(g_file_set_contents(path.get(), bytes.data(), gssize(bytes.size()), nullptr));
  return path.get();
}

std::string contents(const std::string &path)
{
  gchar *data = nullptr;
  gsize length = 0;
  EXPECT_TRUE(g_file_get_contents(path.c_str(), &data, &length, nullptr));
  std::string bytes{data, length};
  g_free(data);
  return bytes;
}

// A mask whose rows differ, so that its PNG is not a few bytes.
std::string noisy_mask(const std::string &name)
{
  return write_mask(name, 64, 64, [](int x, int y) { return (x * 37 + y * 91 + x * y) % 256; });
}

// A picture that is not all there is refused as a whole, with the reason,
// before anything touches the photo.
TEST(FrayedgeRun, MaskFilesThatCannotBeUsedAreRefused)
{
  // A BMP file header and info header claiming 14000 x 14000 pixels of
  // 24 bits, and not one pixel after them.
  std::string bmp(54, '\0');
  const auto put32 = [&bmp](std::size_t at, guint32 v) {
    for (int i = 0; i < 4; ++i)
      bmp[at + i] = char((v >> (8 * i)) & 0xff);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, 54 + 14000u * 14000u * 3u);
  put32(10, 54);
  put32(14, 40);
  put32(18, 14000);
  put32(22, 14000);
  bmp[26] = 1, bmp[28] = 24;
  const std::string header_only = write_file("header-only.bmp", bmp);

  const std::string whole = contents(noisy_mask("whole.png"));
  const std::string half = write_file("half.png", whole.substr(0, whole.size() / 2));

  // A good picture followed by 20 GB of zeros, as a sparse file.
  const std::string padded = write_file("padded.png", whole);
  ASSERT_EQ(truncate(padded.c_str(), gint64{20} << 30), 0);

  // GIMP 3.2's picture loaders (glycin) refuse the missing pixels
  // themselves, where 3.0's deliver what they have and our check finds it
  // incomplete.
  struct Case {
    const char *what;
    std::string file;
    std::vector<const char *> reasons;  // any of them
  };
  for (const Case &c : {Case{"a BMP header claiming 14000 x 14000", header_only, {"incomplete", "fill whole buffer"}},
                        Case{"half a PNG", half, {""}},
                        Case{"a PNG followed by 20 GB", padded, {"larger than 512 MiB"}}}) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), c.file, 0, "red", 100.0);
    EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
    EXPECT_NE(result.message.find("cannot read"), std::string::npos) << result.message;
    EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(),
                            [&](const char *reason) { return result.message.find(reason) != std::string::npos; }))
        << result.message;
    EXPECT_EQ(layer_count(image.image.get()), 1);
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()))), before), 0);
  }
  g_unlink(padded.c_str());
}

// The preview as the dialog keeps it: a reduced duplicate of the photo whose
// layer gets the edge made anew from a hidden copy of itself.
std::vector<Pixel> preview_pixels(GimpDrawable *photo_layer, GdkPixbuf *mask, const char *colour)
{
  plugin::PreviewCopy preview = plugin::preview_copy_new(photo_layer);
  GimpLayer *pristine = gimp_layer_copy(preview.layer);
  gimp_image_insert_layer(preview.image.get(), pristine, nullptr, 1);
  gimp_item_set_visible(GIMP_ITEM(pristine), FALSE);
  FrayedgeValues values{nullptr, plugin::ObjectPtr<GeglColor>{gegl_color_new(colour)}, 100.0, nullptr,
                        plugin::ObjectPtr<GdkPixbuf>{GDK_PIXBUF(g_object_ref(mask))}};
  StretchedTextures kept = stretched_textures_new(GIMP_DRAWABLE(pristine));
  EXPECT_TRUE(frayedge_preview(GIMP_DRAWABLE(pristine), GIMP_DRAWABLE(preview.layer), values, kept));
  return pixels(GIMP_DRAWABLE(preview.layer));
}

// Where a mask picture is transparent it holds nothing, and the photo stays:
// in the preview and in the result alike.
TEST(FrayedgeRun, TransparentPartsOfAMaskKeepThePhotoInPreviewAndResult)
{
  plugin::ObjectPtr<GdkPixbuf> picture{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 8, 8)};
  gdk_pixbuf_fill(picture.get(), 0x00000000);  // transparent black
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      gdk_pixbuf_get_pixels(picture.get())[y * gdk_pixbuf_get_rowstride(picture.get()) + 4 * x + 3] = 255;
  plugin::GFreePtr<gchar> path{g_build_filename(gimp_directory(), "masks", "half-clear.png", nullptr)};
  ASSERT_TRUE(gdk_pixbuf_save(picture.get(), path.get(), "png", nullptr, nullptr));

  Image image = photo(40, 20);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  plugin::ObjectPtr<GdkPixbuf> decoded{browser::decode_user_picture(path.get(), 0, nullptr, nullptr)};
  ASSERT_NE(decoded, nullptr);
  const std::vector<Pixel> preview = preview_pixels(GIMP_DRAWABLE(image.layer), decoded.get(), "#ff0000");
  ASSERT_EQ(run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), path.get(), 0, "#ff0000", 100.0).status,
            GIMP_PDB_SUCCESS);
  const std::vector<Pixel> result = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
  EXPECT_EQ(max_difference(result, preview), 0) << "OK gives what the preview showed";
  for (auto [x, y] : {std::pair{2, 10}, {8, 3}, {8, 17}})
    EXPECT_EQ(result[y * 40 + x], before[y * 40 + x]) << "transparent: the photo stays at " << x << "," << y;
  for (auto [x, y] : {std::pair{32, 10}, {38, 1}})
    EXPECT_EQ(result[y * 40 + x], (Pixel{255, 0, 0, 255})) << "black: the colour at " << x << "," << y;
}

// The preview keeps the masks it has stretched.  Whatever the order of
// picks, colours and opacities, every step shows what OK makes of the same
// choice; a picture picked again from the same file shows the file as it is
// now, also after more masks than are kept; and GIMP's clipboard keeps what
// the user put there.  The same with the built-in masks stretched ahead, as
// the dialog does once its reduced photo exists.
TEST(FrayedgeRun, ThePreviewKeepsItsMasksAndShowsNoStaleOne)
{
  Image clipped = photo(5, 3);
  fill(GIMP_DRAWABLE(clipped.layer), Pixel{10, 20, 30, 255});
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(clipped.layer), nullptr};
  ASSERT_TRUE(gimp_edit_copy(copied));

  // The file "mine.png" as it was at two picks: a frame, then a left half.
  auto picture = [](bool framed) {
    GdkPixbuf *p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 20, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        for (int c = 0; c < 3; ++c)
          gdk_pixbuf_get_pixels(p)[y * gdk_pixbuf_get_rowstride(p) + 3 * x + c] =
              (framed ? x < 5 || y < 5 || x >= 15 || y >= 15 : x < 10) ? 0 : 255;
    return p;
  };
  struct Step {
    const char *what;
    int mask;     // 0: the picture
    int picture;  // 1: the frame, 2: the left half
    const char *colour;
    double opacity;
  };
  std::vector<Step> steps = {
      {"mask 3", 3, 0, "#ff0000", 100.0},       {"a colour", 3, 0, "#0000ff", 100.0},
      {"an opacity", 3, 0, "#0000ff", 40.0},    {"mask 5", 5, 0, "#0000ff", 40.0},
      {"the picture", 0, 1, "#0000ff", 40.0},   {"mask 3 again", 3, 0, "#00ff00", 70.0},
      {"the picture changed", 0, 2, "#00ff00", 70.0},
  };
  for (int mask = 1; mask <= top_texture_count; ++mask)
    steps.push_back({"every mask", mask, 0, "white", 100.0});
  for (int file : {1, 2, 1, 2, 1})
    steps.push_back({"more pictures than are kept", 0, file, "#808080", 50.0});
  steps.push_back({"the first picture once more", 0, 1, "black", 100.0});
  steps.push_back({"mask 3 after all", 3, 0, "black", 100.0});

  struct Pick {
    FrayedgeValues values;
  };
  auto pick = [&](const Step &step) {
    return Pick{{step.mask ? top_textures[step.mask - 1] : nullptr,
                 plugin::ObjectPtr<GeglColor>{gegl_color_new(step.colour)}, step.opacity,
                 plugin::GFreePtr<gchar>{step.mask ? nullptr : g_strdup("mine.png")},
                 plugin::ObjectPtr<GdkPixbuf>{step.mask ? nullptr : picture(step.picture == 1)}}};
  };
  Image pristine = photo(60, 40);
  Image shown = photo(60, 40);
  std::vector<std::vector<Pixel>> previews[2];
  for (bool ahead : {false, true}) {
    StretchedTextures kept = stretched_textures_new(GIMP_DRAWABLE(pristine.layer));
    if (ahead) {
      for (int mask = 0; mask < top_texture_count; ++mask)
        EXPECT_TRUE(stretched_texture_ahead(top_textures[gsize(mask)], kept));
    }
    for (const Step &step : steps) {
      const Pick made = pick(step);
      ASSERT_TRUE(frayedge_preview(GIMP_DRAWABLE(pristine.layer), GIMP_DRAWABLE(shown.layer), made.values, kept));
      previews[ahead].push_back(pixels(GIMP_DRAWABLE(shown.layer)));
    }
  }
  {
    plugin::ScratchImage pasted{gimp_edit_paste_as_new_image()};
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(gimp_image_get_width(pasted.get()), 5) << "the clipboard holds what the user copied";
    EXPECT_EQ(pixel(GIMP_DRAWABLE(plugin::first_selected_layer(pasted.get())), 2, 1), (Pixel{10, 20, 30, 255}));
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << steps[i].what << ": mask " << steps[i].mask << ", picture "
                                    << steps[i].picture);
    const Pick made = pick(steps[i]);
    Image expected = photo(60, 40);
    ASSERT_EQ(frayedge(GIMP_DRAWABLE(expected.layer), GIMP_DRAWABLE(expected.layer), made.values).what,
              EdgeOutcome::What::written);
    for (bool ahead : {false, true})
      EXPECT_EQ(max_difference(previews[ahead][i], pixels(GIMP_DRAWABLE(expected.layer))), 0)
          << (ahead ? "masks stretched ahead" : "masks stretched at their picks");
  }
}

void forget_last_values();

// The values GIMP keeps of the last OK'd dialog, written as GIMP writes them
// into the profile; `lines` stand between its header and its footer.
void store_last_values(const std::string &lines)
{
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "plug-in-settings", nullptr)};
  g_mkdir_with_parents(folder.get(), 0755);
  const std::string name = std::string{"GimpProcedureConfigRun-"} + frayedge_name + ".last";
  plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), name.c_str(), nullptr)};
  const std::string text = "# settings\n\n" + lines + "\n# end of settings\n";
  ASSERT_TRUE(g_file_set_contents(path.get(), text.data(), gssize(text.size()), nullptr));
}

constexpr char red_mask_3[] = "(texture 3)\n(texture-file \"\")\n(color (color-rgba 1.0 0.0 0.0 1.0))\n"
                              "(opacity 100)\n(texture-file-digest \"\")\n(from-dialog yes)\n";

Result repeat(GimpImage *image, GimpDrawable *drawable)
{
  return run_image_procedure(frayedge_name, GIMP_RUN_WITH_LAST_VALS, image, {drawable}, [](GimpProcedureConfig *) {});
}

// Nothing a run does shows outside the image: the clipboard keeps what the
// user copied, GIMP's buffers stay as they were, and so do the context's
// colours, pattern, gradient, brush, opacity and paint mode; for a script's
// run and for Repeat, with a built-in mask and with a picture.
TEST(FrayedgeRun, NothingOutsideTheImageChanges)
{
  const std::string mask = framed_mask(30, 20);
  UsersSurroundings users;
  for (const char *how : {"a script, mask 3", "a script, a picture", "Repeat"}) {
    SCOPED_TRACE(how);
    Image image = photo(90, 60);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    Result result{};
    if (std::string{how} == "Repeat") {
      store_last_values(red_mask_3);
      result = repeat(image.image.get(), GIMP_DRAWABLE(image.layer));
    } else {
      const bool picture = std::string{how}.find("picture") != std::string::npos;
      result = run_frayedge(image.image.get(), GIMP_DRAWABLE(image.layer), picture ? mask : "", picture ? 0 : 3,
                            "#ff0000", 80.0);
    }
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 100) << "the run did its work";
    EXPECT_EQ(surroundings(), users.before);
  }
  forget_last_values();
}

// A run that changes no pixel leaves no undo step: a clean image stays
// clean.  So when the layer lies where the mask keeps the photo, when the
// selection misses the layer (which keeps its size), at opacity 0, and
// without a mask.
TEST(FrayedgeRun, ARunThatChangesNothingLeavesTheImageClean)
{
  struct Case {
    const char *what;
    int mask;
    double opacity;
    bool selection_beside;
    bool layer_in_the_middle;
  };
  for (const Case c : {Case{"a layer in the middle of the canvas", 3, 100.0, false, true},
                       Case{"the selection beside the layer", 3, 100.0, true, false},
                       Case{"opacity 0", 3, 0.0, false, false}, Case{"no mask", 0, 100.0, false, false}}) {
    SCOPED_TRACE(c.what);
    Image image = photo(80, 60);
    GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
    if (c.layer_in_the_middle)
      drawable = GIMP_DRAWABLE(add_layer(image.image.get(), 20, 14, 30, 23));
    if (c.selection_beside) {
      drawable = GIMP_DRAWABLE(add_layer(image.image.get(), 20, 20, 0, 0));
      gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 50, 30, 20, 20);
    }
    const std::vector<Pixel> before = pixels(drawable);
    gimp_image_clean_all(image.image.get());
    const Result result = run_frayedge(image.image.get(), drawable, "", c.mask, "#ff0000", c.opacity);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    EXPECT_FALSE(gimp_image_is_dirty(image.image.get())) << "an undo step that changes nothing";
    EXPECT_EQ(gimp_drawable_get_width(drawable), c.layer_in_the_middle ? 20 : c.selection_beside ? 20 : 80);
    EXPECT_EQ(pixels(drawable), before);
  }
  // The same layer in the middle, a corner of it within reach of the mask:
  // that run is one step, and dirties the image.
  Image image = photo(80, 60);
  GimpDrawable *corner = GIMP_DRAWABLE(add_layer(image.image.get(), 20, 14, 0, 0));
  gimp_image_clean_all(image.image.get());
  ASSERT_EQ(run_frayedge(image.image.get(), corner, "", 3, "#ff0000", 100.0).status, GIMP_PDB_SUCCESS);
  EXPECT_TRUE(gimp_image_is_dirty(image.image.get()));
}

// Repeat with stored values that the dialog never keeps: a colour GIMP
// could not read (which it hands on as none) or a mask position out of
// range (which it leaves at 0) is an error that names the value, and the
// photo stays as it is.  What GIMP cannot parse at all it replaces by the
// defaults: Repeat then does nothing, as before any OK.
TEST(FrayedgeRun, RepeatRefusesStoredValuesItCannotUse)
{
  struct Case {
    const char *what;
    std::string lines;
    GimpPDBStatusType status;
    const char *message;
  };
  const std::string rest = "(texture-file \"\")\n(opacity 100)\n(texture-file-digest \"\")\n(from-dialog yes)\n";
  const std::string red = "(color (color-rgba 1.0 0.0 0.0 1.0))\n";
  // Doubles R'G'B'A: NaN three times, then 1.
  const std::string nan = "(color (color \"R'G'B'A double\" 32 \"" + std::string{R"(\000\000\000\000\000\000\370\177)"} +
                          R"(\000\000\000\000\000\000\370\177\000\000\000\000\000\000\370\177)" +
                          R"(\000\000\000\000\000\000\360\077)" + "\" 0))\n";
  const Case cases[] = {
      {"a colour stored as none", "(texture 3)\n(color null)\n" + rest, GIMP_PDB_EXECUTION_ERROR, "colour"},
      {"a colour GIMP read as none", "(texture 3)\n(color unreadable)\n" + rest, GIMP_PDB_EXECUTION_ERROR, "colour"},
      {"a colour of NaNs", "(texture 3)\n" + nan + rest, GIMP_PDB_EXECUTION_ERROR, "colour"},
      {"a transparent colour", "(texture 3)\n(color (color-rgba 1.0 0.0 0.0 0.0))\n" + rest, GIMP_PDB_EXECUTION_ERROR,
       "colour"},
      // GIMP's library reads a position outside 1 to 15 as 0, no mask, as
      // it reads a colour in a format babl does not know as the default.
      {"mask 99", "(texture 99)\n" + red + rest, GIMP_PDB_SUCCESS, ""},
      {"mask -1", "(texture -1)\n" + red + rest, GIMP_PDB_SUCCESS, ""},
      {"a colour in a format babl does not know",
       "(texture 3)\n(color (color \"No Such Format\" 4 \"abcd\" 0))\n" + rest, GIMP_PDB_SUCCESS, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    store_last_values(c.lines);
    Image image = photo(60, 40);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    gimp_image_clean_all(image.image.get());
    const Result result = repeat(image.image.get(), GIMP_DRAWABLE(image.layer));
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    EXPECT_EQ(pixels(GIMP_DRAWABLE(image.layer)), before);
    EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
  }
  // The same file with a colour and a position the dialog keeps.
  store_last_values(red_mask_3);
  Image image = photo(60, 40);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  ASSERT_EQ(repeat(image.image.get(), GIMP_DRAWABLE(image.layer)).status, GIMP_PDB_SUCCESS);
  EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(image.layer)), before), 100);
  forget_last_values();
}

TEST(FrayedgeRun, GuardsAndRegistration)
{
  Image image = photo(20, 20);
  GimpLayer *second = add_layer(image.image.get(), 20, 20, 0, 0);
  Result result = run_frayedge(image.image.get(), nullptr, "", 1, "black", 100.0);
  EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
  result = run_image_procedure(frayedge_name, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                           {GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(second)}, [](GimpProcedureConfig *) {});
  EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
  EXPECT_EQ(result.message, "Procedure 'plug-in-frayedge' only works with one drawable.");

  GimpGroupLayer *group = gimp_group_layer_new(image.image.get(), "group");
  gimp_image_insert_layer(image.image.get(), GIMP_LAYER(group), nullptr, 0);
  result = run_frayedge(image.image.get(), GIMP_DRAWABLE(group), "", 1, "black", 100.0);
  EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
  EXPECT_NE(result.message.find("layer groups"), std::string::npos) << result.message;

  GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), frayedge_name);
  ASSERT_NE(procedure, nullptr);
  EXPECT_STREQ(gimp_procedure_get_menu_label(procedure), "_Frayedge...");
  EXPECT_EQ(menu_paths(procedure), std::vector<std::string>{"<Image>/Filters/Prettle/Border"});
  EXPECT_STREQ(gimp_procedure_get_blurb(procedure), "Create an frayedge effect.");
  EXPECT_STREQ(gimp_procedure_get_date(procedure), "21 march 2012");
  EXPECT_STREQ(gimp_procedure_get_help_id(procedure), frayedge_name);
}

// --- a user at the dialog -------------------------------------------------------

// GIMP keeps the last values of an OK'd dialog in the profile's
// "plug-in-settings" folder; a case that starts from none removes them.
void forget_last_values()
{
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "plug-in-settings", nullptr)};
  GDir *dir = g_dir_open(folder.get(), 0, nullptr);
  if (!dir)
    return;
  while (const gchar *name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, std::string{frayedge_name}.append(".last").c_str())) {
      plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), name, nullptr)};
      EXPECT_EQ(g_unlink(path.get()), 0) << path.get();
    }
  g_dir_close(dir);
}

// What OK applies is what a script gets with the same mask, colour and
// opacity; without a pick nothing changes, and Cancel leaves the image alone
// (both leave a clean image clean).  Nothing shows outside the image: the
// clipboard, GIMP's buffers and the context stay as the user left them.
TEST(FrayedgeDialogAsAUser, OkAppliesWhatThePreviewShowed)
{
  UsersSurroundings users;
  struct Case {
    const char *what;
    std::vector<std::string> actions;
    GimpPDBStatusType status;
    int same_as_mask;  // 0: the image stays as it was
    double opacity;
  };
  const Case cases[] = {
      {"opacity moved before any pick, OK", {"opacity-half", "ok"}, GIMP_PDB_SUCCESS, 0, 0},
      {"mask 1, OK", {"pick:1", "shot:picked", "ok"}, GIMP_PDB_SUCCESS, 1, 100.0},
      {"mask 4 after mask 2, OK", {"pick:2", "pick:4", "shot:second-pick", "ok"}, GIMP_PDB_SUCCESS, 4, 100.0},
      {"mask 7, Cancel", {"pick:7", "cancel"}, GIMP_PDB_CANCEL, 0, 0},
      // Shift+Tab comes into the masks at the first, Right goes to mask 2,
      // Space picks it; Down goes to mask 5, Enter picks it; Alt+O is OK.
      {"mask 5 after mask 2 with keys alone, OK",
       {"keys:shift+Tab,Right,space", "keys:Down,Return", "shot:keys-picked", "ok-key"}, GIMP_PDB_SUCCESS, 5,
       100.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    forget_last_values();
    Image image = photo(600, 400);
    gimp_image_clean_all(image.image.get());
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const int images_before = image_count();
    bool driven = false;
    const Result result =
        run_as_user(frayedge_name, DRIVE_FRAYEDGE, image.image.get(), GIMP_DRAWABLE(image.layer), c.actions, driven);
    EXPECT_TRUE(driven) << "the driver could not play every action";
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_EQ(image_count(), images_before) << "the dialog left its preview image";
    ASSERT_EQ(layer_count(image.image.get()), 1);
    EXPECT_EQ(surroundings(), users.before);
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    if (c.same_as_mask == 0) {
      EXPECT_EQ(max_difference(after, before), 0);
      EXPECT_FALSE(gimp_image_is_dirty(image.image.get()));
      continue;
    }
    Image expected = photo(600, 400);
    ASSERT_EQ(run_frayedge(expected.image.get(), GIMP_DRAWABLE(expected.layer), "", c.same_as_mask, "white",
                           c.opacity)
                  .status,
              GIMP_PDB_SUCCESS);
    EXPECT_EQ(max_difference(after, pixels(GIMP_DRAWABLE(plugin::first_selected_layer(expected.image.get())))), 0);
    EXPECT_GT(max_difference(after, before), 100);
  }
}

// The run uses the pixels the pick decoded: a file replaced or deleted
// between the pick and OK changes nothing of what OK applies.
TEST(FrayedgeDialogAsAUser, OkAppliesThePickedPictureWhateverHappensToTheFile)
{
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "frayedge", "mine", nullptr)};
  g_mkdir_with_parents(folder.get(), 0755);
  const std::string framed = framed_mask(40, 40);
  const std::string black = write_mask("black.png", 8, 8, [](int, int) { return 0; });
  const std::string picked = std::string{folder.get()} + "/mask.png";
  struct Case {
    const char *what;
    std::string action;
  };
  for (const Case &c : {Case{"replaced", "copy:" + black + ":" + picked}, Case{"deleted", "remove:" + picked}}) {
    SCOPED_TRACE(c.what);
    forget_last_values();
    const std::string bytes = contents(framed);
    ASSERT_TRUE(g_file_set_contents(picked.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
    Image image = photo(600, 400);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    bool driven = false;
    const Result result = run_as_user(frayedge_name, DRIVE_FRAYEDGE, image.image.get(), GIMP_DRAWABLE(image.layer),
                                      {"user-page", "pick-user:1", std::string{"shot:user-"} + c.what, c.action, "ok"},
                                      driven);
    EXPECT_TRUE(driven) << "the driver could not play every action";
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    Image expected = photo(600, 400);
    ASSERT_EQ(run_frayedge(expected.image.get(), GIMP_DRAWABLE(expected.layer), framed, 0, "white", 100.0).status,
              GIMP_PDB_SUCCESS);
    EXPECT_EQ(max_difference(after, pixels(GIMP_DRAWABLE(plugin::first_selected_layer(expected.image.get())))), 0);
    EXPECT_EQ(after[200 * 600 + 300], before[200 * 600 + 300]) << "the centre of the picked mask keeps the photo";
  }
  const std::string command = std::string{"rm -rf '"} + folder.get() + "'";
  ASSERT_EQ(system(command.c_str()), 0);
}

// Repeat applies what the last OK'd dialog applied, mask, colour and
// opacity, to another photo, and Re-show opens with it: OK at once gives the
// same pixels.  Before any OK Repeat changes nothing; a Cancel keeps the last
// values.  Held down, the preview shows the photo as the dialog opened on it.
TEST(FrayedgeDialogAsAUser, RepeatAndReshowTakeTheLastChoice)
{
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "frayedge", "mine", nullptr)};
  g_mkdir_with_parents(folder.get(), 0755);
  const std::string picked = std::string{folder.get()} + "/mask.png";
  const std::string framed = contents(framed_mask(40, 40));
  ASSERT_TRUE(g_file_set_contents(picked.c_str(), framed.data(), gssize(framed.size()), nullptr));
  forget_last_values();
  const std::vector<Pixel> untouched = pixels(GIMP_DRAWABLE(photo(600, 400).layer));
  {
    Image image = photo(600, 400);
    const Result result =
        run_image_procedure(frayedge_name, GIMP_RUN_WITH_LAST_VALS, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                            [](GimpProcedureConfig *) {});
    EXPECT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), untouched), 0) << "Repeat before any OK";
  }
  struct Case {
    const char *what;
    std::vector<std::string> pick;
  };
  const Case cases[] = {
      {"built-in", {"preview-shot:built-in-opened", "pick:3", "opacity-half", "preview-shot:built-in-picked"}},
      {"picture", {"user-page", "pick-user:1", "opacity-half",
                   "preview-shot:picture-picked"}},
  };
  auto user_run = [](std::vector<std::string> actions, GimpPDBStatusType status) {
    Image image = photo(600, 400);
    bool driven = false;
    const Result result =
        run_as_user(frayedge_name, DRIVE_FRAYEDGE, image.image.get(), GIMP_DRAWABLE(image.layer), actions, driven);
    EXPECT_TRUE(driven) << "the driver could not play every action";
    EXPECT_EQ(result.status, status) << result.message;
    return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
  };
  auto repeat = [](GimpPDBStatusType status, const char *message) {
    Image image = photo(600, 400);
    const Result result =
        run_image_procedure(frayedge_name, GIMP_RUN_WITH_LAST_VALS, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                            [](GimpProcedureConfig *) {});
    EXPECT_EQ(result.status, status) << result.message;
    if (message) {
      EXPECT_NE(result.message.find(message), std::string::npos) << result.message;
    }
    return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.what;
    std::vector<std::string> actions = c.pick;
    actions.push_back("ok");
    const std::vector<Pixel> applied = user_run(actions, GIMP_PDB_SUCCESS);
    EXPECT_GT(max_difference(applied, untouched), 100);
    EXPECT_EQ(max_difference(repeat(GIMP_PDB_SUCCESS, nullptr), applied), 0) << "Repeat";
    user_run({"pick:7", "cancel"}, GIMP_PDB_CANCEL);
    EXPECT_EQ(max_difference(repeat(GIMP_PDB_SUCCESS, nullptr), applied), 0) << "Repeat after a Cancel";
    const std::vector<Pixel> reshown =
        user_run({"shot:" + name + "-reshown-dialog", "preview-shot-like:" + name + "-reshown:" + name + "-picked",
                  "press-preview",
                  "preview-shot:" + name + "-held", "release-preview", "preview-shot:" + name + "-released",
                  "hold-key", "preview-shot:" + name + "-key", "release-key",
                  "preview-shot:" + name + "-key-released", "ok"},
                 GIMP_PDB_SUCCESS);
    EXPECT_EQ(max_difference(reshown, applied), 0) << "Re-show and OK at once";
    EXPECT_TRUE(same_shot(name + "-reshown", name + "-picked")) << "Re-show opens with the last choice previewed";
    // The first dialog opened before anything was stored, on the photo as it is.
    EXPECT_TRUE(same_shot(name + "-held", "built-in-opened")) << "held down, the photo as it was";
    EXPECT_TRUE(same_shot(name + "-released", name + "-picked")) << "let go, the result";
    EXPECT_TRUE(same_shot(name + "-key", "built-in-opened")) << "the key held, the photo as it was";
    EXPECT_TRUE(same_shot(name + "-key-released", name + "-picked")) << "the key let go, the result";
  }
  // The picture last used has changed, then gone: Repeat says so and leaves
  // the photo alone; Re-show says so under the masks and picks nothing.
  const std::string black = contents(write_mask("black.png", 8, 8, [](int, int) { return 0; }));
  ASSERT_TRUE(g_file_set_contents(picked.c_str(), black.data(), gssize(black.size()), nullptr));
  EXPECT_EQ(max_difference(repeat(GIMP_PDB_EXECUTION_ERROR, "has changed since"), untouched), 0);
  ASSERT_EQ(g_unlink(picked.c_str()), 0);
  EXPECT_EQ(max_difference(repeat(GIMP_PDB_EXECUTION_ERROR, "has gone"), untouched), 0);
  EXPECT_EQ(max_difference(user_run({"shot:reshow-gone", "ok"}, GIMP_PDB_SUCCESS), untouched), 0);
  const std::string command = std::string{"rm -rf '"} + folder.get() + "'";
  ASSERT_EQ(system(command.c_str()), 0);
}

// --- the preview's look back, shared by the three dialogs ----------------------

// The top left pixel of what a preview shows.
Pixel shown_corner(GtkWidget *preview)
{
  GdkPixbuf *pixbuf = ui::preview_shown(preview);
  if (!pixbuf)
    return {-1, -1, -1, -1};
  const guint8 *p = gdk_pixbuf_read_pixels(pixbuf);
  return {p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255};
}

// The first picture stays the photo as it was: held down (button or key),
// the preview shows it whatever came since; let go, the latest.  The key is
// left to a text field that has the focus.
TEST(PreviewBeforeAfter, HoldingShowsTheFirstPictureLettingGoTheLatest)
{
  gtk_init(nullptr, nullptr);
  Image photo_image = photo(60, 40);
  auto filled = [](Pixel colour) {
    Image image = photo(60, 40);
    fill(GIMP_DRAWABLE(image.layer), colour);
    return image;
  };
  const Image black = filled({0, 0, 0, 255});
  const Image white = filled({255, 255, 255, 255});
  const Pixel photo_corner = pixel(GIMP_DRAWABLE(photo_image.layer), 0, 0);
  ASSERT_NE(photo_corner, (Pixel{0, 0, 0, 255}));

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkWidget *entry = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
  GtkWidget *preview = ui::preview_new();
  gtk_box_pack_start(GTK_BOX(box), preview, FALSE, FALSE, 0);
  EXPECT_NE(gtk_widget_get_tooltip_text(preview), nullptr);
  ui::preview_update(preview, photo_image.image.get(), 60, 40);
  ui::preview_update(preview, black.image.get(), 60, 40);
  EXPECT_EQ(shown_corner(preview), (Pixel{0, 0, 0, 255}));

  auto button = [&](GdkEventType type) {
    GdkEvent *event = gdk_event_new(type);
    event->button.button = 1;
    gboolean handled = FALSE;
    g_signal_emit_by_name(preview, type == GDK_BUTTON_PRESS ? "button-press-event" : "button-release-event",
                          &event->button, &handled);
    gdk_event_free(event);
  };
  auto key = [&](GdkEventType type) {
    GdkEvent *event = gdk_event_new(type);
    event->key.keyval = ui::before_key;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, type == GDK_KEY_PRESS ? "key-press-event" : "key-release-event", &event->key,
                          &handled);
    gdk_event_free(event);
    return handled;
  };
  button(GDK_BUTTON_PRESS);
  EXPECT_EQ(shown_corner(preview), photo_corner) << "held down";
  ui::preview_update(preview, white.image.get(), 60, 40);
  EXPECT_EQ(shown_corner(preview), photo_corner) << "a change while held waits";
  button(GDK_BUTTON_RELEASE);
  EXPECT_EQ(shown_corner(preview), (Pixel{255, 255, 255, 255})) << "let go: the latest";

  EXPECT_TRUE(key(GDK_KEY_PRESS));
  EXPECT_EQ(shown_corner(preview), photo_corner) << "the key held";
  EXPECT_TRUE(key(GDK_KEY_RELEASE));
  EXPECT_EQ(shown_corner(preview), (Pixel{255, 255, 255, 255})) << "the key let go";

  gtk_window_set_focus(GTK_WINDOW(window), entry);
  EXPECT_FALSE(key(GDK_KEY_PRESS)) << "typed into the text field";
  EXPECT_EQ(shown_corner(preview), (Pixel{255, 255, 255, 255}));
  gtk_widget_destroy(window);
}

// --- the user's texture folder ------------------------------------------------

std::string user_folder()
{
  plugin::GFreePtr<gchar> folder{browser::user_texture_folder()};
  return folder.get();
}

void clear_user_folder()
{
  const std::string command = "rm -rf '" + user_folder() + "'";
  ASSERT_EQ(system(command.c_str()), 0);
}

void make_folder(const std::string &relative)
{
  g_mkdir_with_parents((user_folder() + "/" + relative).c_str(), 0755);
}

void copy_picture(const std::string &from, const std::string &relative)
{
  gchar *data = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents(from.c_str(), &data, &length, nullptr));
  g_file_set_contents((user_folder() + "/" + relative).c_str(), data, gssize(length), nullptr);
  g_free(data);
}

void ignore_press(GtkWidget *, gpointer) {}

struct Notebook {
  GtkWidget *widget;
  gboolean user_pages;
  ~Notebook() { gtk_widget_destroy(widget); }
};

// The notebook as frayedge's dialog builds it.
Notebook build_notebook()
{
  GtkWidget *notebook = gtk_notebook_new();
  g_object_ref_sink(notebook);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", {top_textures.data(), top_texture_count},
                               ignore_press);
  const gboolean user_pages = browser::create_custom_texture_pages(GTK_NOTEBOOK(notebook), ignore_press);
  return {notebook, user_pages};
}

std::vector<std::string> tabs(GtkWidget *notebook)
{
  std::vector<std::string> out;
  for (int i = 0; i < gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)); ++i)
    out.push_back(gtk_notebook_get_tab_label_text(GTK_NOTEBOOK(notebook),
                                                  gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), i)));
  return out;
}

// The thumbnail cells of a page and how many of them show a picture.
struct Cells {
  int cells = 0;
  int pictures = 0;
};
void count_cells(GtkWidget *widget, Cells &cells)
{
  if (GTK_IS_EVENT_BOX(widget)) {
    ++cells.cells;
    GtkWidget *image = gtk_bin_get_child(GTK_BIN(widget));
    cells.pictures += GTK_IS_IMAGE(image) && gtk_image_get_pixbuf(GTK_IMAGE(image)) != nullptr;
    return;
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *c = children; c; c = c->next)
      count_cells(GTK_WIDGET(c->data), cells);
    g_list_free(children);
  }
}
// Shows a user page as GTK does, then lets the main loop put in the
// thumbnails as they are decoded.
void fill_page(GtkWidget *notebook, guint page, GArray *timestamps)
{
  browser::textures_switch_page(GTK_NOTEBOOK(notebook), nullptr, page, timestamps);
  while (browser::pending_thumbnails(GTK_NOTEBOOK(notebook)) > 0)
    g_main_context_iteration(nullptr, TRUE);
}

Cells cells_of_page(GtkWidget *notebook, int page)
{
  Cells cells;
  count_cells(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), page), cells);
  return cells;
}

class FrayedgeFolder : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }
  void SetUp() override { clear_user_folder(); }
  void TearDown() override { clear_user_folder(); }
};

TEST_F(FrayedgeFolder, TopPageHoldsFifteenMasksInFiveRows)
{
  Notebook notebook = build_notebook();
  const Cells cells = cells_of_page(notebook.widget, 0);
  EXPECT_EQ(cells.cells, 15);
  EXPECT_EQ(cells.pictures, 15);
  GList *children = nullptr;
  std::function<GtkWidget *(GtkWidget *)> find_table = [&](GtkWidget *w) -> GtkWidget * {
    if (GTK_IS_TABLE(w))
      return w;
    if (!GTK_IS_CONTAINER(w))
      return nullptr;
    children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList *c = children; c; c = c->next)
      if (GtkWidget *t = find_table(GTK_WIDGET(c->data)))
        return t;
    return nullptr;
  };
  GtkWidget *table = find_table(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook.widget), 0));
  ASSERT_NE(table, nullptr);
  guint rows = 0, columns = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_table_get_size(GTK_TABLE(table), &rows, &columns);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(columns, 3u);
}

TEST_F(FrayedgeFolder, NoSubFoldersMeansOnlyTheTopPage)
{
  const std::string mask = framed_mask(10, 10);
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    clear_user_folder();
    if (state >= 1)
      make_folder("");
    if (state == 2) {
      copy_picture(mask, "plain.png");
      make_folder(".hidden");
    }
    Notebook notebook = build_notebook();
    EXPECT_FALSE(notebook.user_pages);
    EXPECT_EQ(tabs(notebook.widget), std::vector<std::string>{"Top"});
  }
}

TEST_F(FrayedgeFolder, SubFoldersBecomePagesInListingOrderFilledOnce)
{
  const std::string mask = framed_mask(10, 10);
  for (const char *folder : {"paper", "snow", ".secret"})
    make_folder(folder);
  copy_picture(mask, "paper/a.png");
  copy_picture(mask, "paper/b.png");
  copy_picture(mask, "paper/.hidden.png");
  copy_picture(mask, "snow/c.png");

  std::vector<std::string> listed{"Top"};
  GDir *dir = g_dir_open(user_folder().c_str(), 0, nullptr);
  while (const gchar *name = g_dir_read_name(dir))
    if (name[0] != '.')
      listed.push_back(name);
  g_dir_close(dir);

  Notebook notebook = build_notebook();
  ASSERT_TRUE(notebook.user_pages);
  EXPECT_EQ(tabs(notebook.widget), listed);
  GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(timestamps, 3);
  const int paper = listed[1] == "paper" ? 1 : 2;
  EXPECT_EQ(cells_of_page(notebook.widget, paper).cells, 0) << "pages are filled when first shown";
  for (int round = 0; round < 2; ++round)
    fill_page(notebook.widget, guint(paper), timestamps);
  const Cells cells = cells_of_page(notebook.widget, paper);
  EXPECT_EQ(cells.cells, 2) << "hidden files never appear, and a second visit adds nothing";
  EXPECT_EQ(cells.pictures, 2);
  EXPECT_GT(g_array_index(timestamps, gint64, paper), 0);
  g_array_free(timestamps, TRUE);
}

// The notebook is as large before a user page is first shown as after it
// is filled, a long file name included: the dialog does not grow under the
// user's eyes.  Each picture's cell is captioned with its file name and
// named by it.
TEST_F(FrayedgeFolder, AUserPageFilledKeepsTheNotebooksSize)
{
  const std::string mask = framed_mask(10, 10);
  make_folder("mine");
  const std::string long_name = "a picture of the sea at dawn from the old harbour wall, kept for masks.png";
  copy_picture(mask, "mine/" + long_name);
  for (int i = 0; i < 20; ++i)
    copy_picture(mask, "mine/m" + std::to_string(i) + ".png");
  Notebook notebook = build_notebook();
  ASSERT_TRUE(notebook.user_pages);
  GtkRequisition before_min, before_natural, after_min, after_natural;
  gtk_widget_get_preferred_size(notebook.widget, &before_min, &before_natural);
  GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(timestamps, 2);
  fill_page(notebook.widget, 1, timestamps);
  g_array_free(timestamps, TRUE);
  ASSERT_EQ(cells_of_page(notebook.widget, 1).pictures, 21);
  gtk_widget_get_preferred_size(notebook.widget, &after_min, &after_natural);
  EXPECT_EQ(after_min.width, before_min.width);
  EXPECT_EQ(after_min.height, before_min.height);
  EXPECT_EQ(after_natural.width, before_natural.width);
  EXPECT_EQ(after_natural.height, before_natural.height);

  bool captioned = false;
  std::function<void(GtkWidget *)> find = [&](GtkWidget *widget) {
    if (GTK_IS_LABEL(widget) && gtk_label_get_text(GTK_LABEL(widget)) == long_name) {
      captioned = gtk_label_get_ellipsize(GTK_LABEL(widget)) == PANGO_ELLIPSIZE_END;
      GList *parts = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(widget)));
      EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(parts->data))), long_name.c_str());
      g_list_free(parts);
      gchar *tip = gtk_widget_get_tooltip_text(gtk_widget_get_parent(widget));
      EXPECT_STREQ(tip, long_name.c_str()) << "the tooltip names it in full";
      g_free(tip);
    }
    if (GTK_IS_CONTAINER(widget)) {
      GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList *c = children; c; c = c->next)
        find(GTK_WIDGET(c->data));
      g_list_free(children);
    }
  };
  find(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook.widget), 1));
  EXPECT_TRUE(captioned) << "the long name is the caption, ellipsized";
}

// Whatever lies in the folder, the page fills without hanging, every entry
// gets its cell, and only real pictures of sane size show.
TEST_F(FrayedgeFolder, HostileEntriesGetEmptyCells)
{
  const std::string mask = framed_mask(10, 10);
  make_folder("odd");
  const std::string odd = user_folder() + "/odd/";
  copy_picture(mask, "odd/good.png");
  ASSERT_EQ(mkfifo((odd + "fifo.png").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (odd + "device.png").c_str()), 0);
  ASSERT_EQ(symlink("loop.png", (odd + "loop.png").c_str()), 0);
  g_file_set_contents((odd + "text.png").c_str(), "hello", -1, nullptr);
  // A PNG signature and a header that claims 100000 x 100000 pixels.
  const guint8 huge[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                         0, 0x01, 0x86, 0xa0, 0, 0x01, 0x86, 0xa0, 8, 2, 0, 0, 0, 0x3b, 0x7c, 0x5e, 0x9d};
  g_file_set_contents((odd + "huge.png").c_str(), reinterpret_cast<const char *>(huge), sizeof huge, nullptr);
  gchar *whole = nullptr;
  gsize length = 0;
  g_file_get_contents(mask.c_str(), &whole, &length, nullptr);
  g_file_set_contents((odd + "truncated.png").c_str(), whole, gssize(length / 2), nullptr);
  g_free(whole);
  // A BMP header claiming 14000 x 14000 pixels, and none of them.
  guint8 bmp[54] = {'B', 'M'};
  const auto put32 = [&bmp](int at, guint32 v) {
    for (int i = 0; i < 4; ++i)
      bmp[at + i] = guint8(v >> (8 * i));
  };
  put32(10, 54), put32(14, 40), put32(18, 14000), put32(22, 14000), bmp[26] = 1, bmp[28] = 24;
  g_file_set_contents((odd + "header.bmp").c_str(), reinterpret_cast<const char *>(bmp), sizeof bmp, nullptr);
  // A picture followed by 20 GB of zeros (sparse).
  copy_picture(mask, "odd/padded.png");
  ASSERT_EQ(truncate((odd + "padded.png").c_str(), gint64{20} << 30), 0);
  make_folder("odd/nested");
  // A folder name that is not UTF-8.
  make_folder("caf\xe9");
  copy_picture(mask, "caf\xe9/x.png");

  Notebook notebook = build_notebook();
  const std::vector<std::string> names = tabs(notebook.widget);
  ASSERT_EQ(names.size(), 3u);
  GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(timestamps, 3);
  for (guint page = 1; page < 3; ++page) {
    browser::textures_switch_page(GTK_NOTEBOOK(notebook.widget), nullptr, page, timestamps);
    // The cells are there at once; their pictures come from worker threads.
    const int cells_at_once = cells_of_page(notebook.widget, int(page)).cells;
    while (browser::pending_thumbnails(GTK_NOTEBOOK(notebook.widget)) > 0)
      g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(cells_at_once, cells_of_page(notebook.widget, int(page)).cells);
    EXPECT_TRUE(g_utf8_validate(names[page].c_str(), -1, nullptr));
    const Cells cells = cells_of_page(notebook.widget, int(page));
    if (names[page] == "odd") {
      EXPECT_EQ(cells.cells, 10);
      EXPECT_EQ(cells.pictures, 1) << "only good.png is a picture";
    } else {
      EXPECT_EQ(cells.cells, 1) << "the folder with an odd name opens by its real name";
      EXPECT_EQ(cells.pictures, 1);
    }
  }
  g_array_free(timestamps, TRUE);
  for (const char *bad : {"fifo.png", "device.png", "loop.png", "text.png", "huge.png", "truncated.png", "header.bmp",
                          "padded.png", "nested"}) {
    plugin::ObjectPtr<GdkPixbuf> pixbuf{browser::load_user_picture((odd + bad).c_str(), 100, 100)};
    EXPECT_EQ(pixbuf, nullptr) << bad;
  }
}

// Closing the dialog while thumbnails are still being decoded stops that
// work: nothing arrives in the destroyed cells afterwards.
TEST_F(FrayedgeFolder, ClosingWhileThumbnailsArePendingLeavesNothingBehind)
{
  const std::string mask = noisy_mask("noisy.png");
  make_folder("many");
  for (int i = 0; i < 300; ++i)
    copy_picture(mask, "many/" + std::to_string(i) + ".png");
  GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(timestamps, 2);
  {
    Notebook notebook = build_notebook();
    browser::textures_switch_page(GTK_NOTEBOOK(notebook.widget), nullptr, 1, timestamps);
    EXPECT_EQ(cells_of_page(notebook.widget, 1).cells, 300);
    EXPECT_GT(browser::pending_thumbnails(GTK_NOTEBOOK(notebook.widget)), 0u);
  }
  // What the workers had finished would be delivered here, into freed cells.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_array_free(timestamps, TRUE);
}

TEST_F(FrayedgeFolder, TheNoteWithoutADownloadAddressTellsWhereToPutPictures)
{
  const std::string folder = user_folder();
  for (const char *address : {"", "https://example.org/prettle/textures", "http://www.example.com/"}) {
    plugin::GFreePtr<gchar> note{browser::texture_note_text(address)};
    EXPECT_NE(std::string{note.get()}.find(folder), std::string::npos) << address << ": " << note.get();
    EXPECT_EQ(std::string{note.get()}.find("example"), std::string::npos) << note.get();
  }
  plugin::GFreePtr<gchar> note{browser::texture_note_text("https://textures.prettle.net/")};
  EXPECT_STREQ(note.get(), "You can download more textures at https://textures.prettle.net/");
}

TEST_F(FrayedgeFolder, FiveHundredPictures)
{
  const std::string mask = framed_mask(64, 64);
  make_folder("many");
  for (int i = 0; i < 500; ++i)
    copy_picture(mask, "many/" + std::to_string(i) + ".png");
  Notebook notebook = build_notebook();
  GArray *timestamps = g_array_new(FALSE, TRUE, sizeof(gint64));
  g_array_set_size(timestamps, 2);
  fill_page(notebook.widget, 1, timestamps);
  const Cells cells = cells_of_page(notebook.widget, 1);
  EXPECT_EQ(cells.cells, 500);
  EXPECT_EQ(cells.pictures, 500);
  g_array_free(timestamps, TRUE);
}

// --- odd images, layers and sizes ----------------------------------------------

Arguments mask_argument(int position)
{
  return [position](GimpProcedureConfig *config) {
    plugin::ObjectPtr<GeglColor> color{gegl_color_new("#ff00ff")};
    g_object_set(config, "texture", position, "color", color.get(), "opacity", 100.0, nullptr);
  };
}

// The centre stays, the edge shows the colour, in every mode: a grayscale
// image once got no mask at all and came out filled with the colour.
TEST(FrayedgeOddInputs, EveryModeAndPrecision)
{
  for (const OddImage &o : odd_images()) {
    SCOPED_TRACE(testing::Message() << o.what << (o.base == GIMP_GRAY ? " gray" : " RGB")
                                    << (o.alpha ? " with alpha" : ""));
    Image image = photo(o.w, o.h, o.base, o.precision, o.alpha);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    expect_outcome(frayedge_name, image.image.get(), GIMP_DRAWABLE(image.layer), mask_argument(3), Outcome::changed);
    const std::vector<Pixel> now = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    const std::size_t centre = std::size_t(o.h / 2) * o.w + o.w / 2;
    EXPECT_LE(max_difference({now[centre]}, {before[centre]}), 1) << "the centre is kept";
    EXPECT_GT(max_difference({now[0]}, {before[0]}), 20) << "the corner shows the colour";
  }
}

TEST(FrayedgeOddInputs, TinyAndThinImagesTakeEveryMask)
{
  struct Size {
    int w, h;
    bool every;
  };
  for (const Size s : {Size{1, 1, true}, Size{3, 1, true}, Size{2, 2, false}, Size{1, 5000, false}})
    for (int position = 1; position <= top_texture_count; ++position) {
      if (!s.every && position != 1 && position != 3)
        continue;
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", mask " << position);
      Image image = photo(s.w, s.h);
      expect_outcome(frayedge_name, image.image.get(), GIMP_DRAWABLE(image.layer), mask_argument(position),
                     Outcome::succeeded);
      GimpDrawable *after = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
      EXPECT_EQ(gimp_drawable_get_width(after), s.w);
      EXPECT_EQ(gimp_drawable_get_height(after), s.h);
    }
}

TEST(FrayedgeOddInputs, OddLayersWithAnotherImageOpen)
{
  Image other = photo(30, 20);
  const std::vector<Pixel> other_before = pixels(GIMP_DRAWABLE(other.layer));
  for (const OddLayer &c : odd_layers()) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    GimpDrawable *drawable = c.make(image.image.get(), image.layer);
    // The edge lies on the canvas's border: a small layer in the middle keeps its pixels.
    const bool inside = std::string{c.what} == "smaller layer, offset";
    expect_outcome(frayedge_name, image.image.get(), drawable, mask_argument(3),
                   inside ? Outcome::succeeded : c.outcome, c.advice);
  }
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(other.layer)), other_before), 0);
}

TEST(FrayedgeOddInputs, TwentyFourMegapixels)
{
  Image image = photo(6000, 4000);
  expect_outcome(frayedge_name, image.image.get(), GIMP_DRAWABLE(image.layer), mask_argument(3), Outcome::changed);
}

// The dialog's first frame comes before any copy of the photo; its reduced
// photo (and the mask the dialog opened with, on Re-show) is made after it,
// and closing the dialog half-way or after leaves no image behind.  A 6 MP
// photo takes several pieces.
TEST(FrayedgeDialogOpens, ThePhotoFirstThenTheCopyAndClosingLeavesNoImage)
{
  struct Case {
    const char *what;
    bool layered;
    int mask;  // 0: none
  };
  const Case cases[] = {
      {"one layer", false, 0},
      {"one layer, Re-show", false, 3},
      {"layers and a selection, Re-show", true, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(3000, 2000);
    GimpDrawable *drawable =
        c.layered ? GIMP_DRAWABLE(make_layered(image.image.get(), 3000, 2000)) : GIMP_DRAWABLE(image.layer);
    image_ID = image.image.get();
    width = 3000;
    height = 2000;
    const int images = image_count();
    for (int pieces : {2, -1}) {
      fvals.texture = c.mask ? top_textures[gsize(c.mask - 1)] : nullptr;
      GtkWidget *dialog = nullptr;
      open_until_first_frame([&] { return frayedge_dialog_new(drawable, nullptr); }, dialog);
      EXPECT_EQ(image_count(), images) << "a copy made before the first frame";
      run_pending(pieces);
      if (pieces < 0) {
        EXPECT_GT(image_count(), images) << "the copy once its pieces are done";
      }
      gtk_widget_destroy(dialog);
      EXPECT_EQ(image_count(), images) << "closed after " << pieces << " pieces";
    }
  }
  fvals.texture = nullptr;
  fvals.color.reset();
}

// Zoomed to 100 %, the preview shows the edge as OK composes it on the
// full-size photo, at 70 % opacity: at the top left corner and in the
// middle of the right edge; split, the photo left of the divider.
TEST(FrayedgeDialogOpens, ZoomedInThePreviewShowsWhatOKGivesThere)
{
  Image image = photo(2400, 1600);
  GimpDrawable *drawable = GIMP_DRAWABLE(image.layer);
  image_ID = image.image.get();
  width = 2400;
  height = 1600;
  fvals.texture = top_textures[2];
  const double opacity = fvals.opacity;
  fvals.opacity = 70.0;
  GtkWidget *dialog = nullptr;
  open_until_first_frame([&] { return frayedge_dialog_new(drawable, nullptr); }, dialog);
  run_pending();
  GtkWidget *preview = ui::preview_in(dialog);
  ASSERT_NE(preview, nullptr);
  std::vector<ZoomedPreview> zoomed;
  std::vector<plugin::ObjectPtr<GdkPixbuf>> photo_parts;
  for (const auto &[x, y] : {std::pair{0, 0}, std::pair{2400, 700}}) {
    zoomed.push_back(zoom_in(preview, x, y));
    photo_parts.push_back(ui::area_pixbuf(drawable, zoomed.back().visible));
  }
  gtk_widget_destroy(dialog);
  EXPECT_EQ(frayedge(drawable, drawable, fvals).what, EdgeOutcome::What::written);
  for (std::size_t i = 0; i < zoomed.size(); ++i) {
    SCOPED_TRACE("region at " + std::to_string(zoomed[i].visible.x) + ", " + std::to_string(zoomed[i].visible.y));
    plugin::ObjectPtr<GdkPixbuf> result = ui::area_pixbuf(drawable, zoomed[i].visible);
    expect_zoomed_as_ok(zoomed[i], result.get(), photo_parts[i].get());
  }
  fvals.texture = nullptr;
  fvals.opacity = opacity;
}

// Two dialogs open at once each keep their own reduced photo and stretched
// masks: the second makes as many images as the first, and closing the
// first leaves the second's.
TEST(FrayedgeDialogOpens, TwoDialogsKeepTheirOwnCopies)
{
  Image first = photo(3000, 2000);
  Image second = photo(3000, 2000);
  image_ID = first.image.get();
  width = 3000;
  height = 2000;
  const int images = image_count();
  fvals.texture = top_textures[2];
  GtkWidget *dialogs[2] = {nullptr, nullptr};
  open_until_first_frame([&] { return frayedge_dialog_new(GIMP_DRAWABLE(first.layer), nullptr); }, dialogs[0]);
  run_pending();
  const int made = image_count() - images;
  ASSERT_GT(made, 0);
  open_until_first_frame([&] { return frayedge_dialog_new(GIMP_DRAWABLE(second.layer), nullptr); }, dialogs[1]);
  run_pending();
  EXPECT_EQ(image_count(), images + 2 * made) << "each dialog's own";
  gtk_widget_destroy(dialogs[0]);
  EXPECT_EQ(image_count(), images + made) << "the second dialog's, once the first is closed";
  gtk_widget_destroy(dialogs[1]);
  EXPECT_EQ(image_count(), images);
  fvals.texture = nullptr;
  fvals.color.reset();
}

}  // namespace
