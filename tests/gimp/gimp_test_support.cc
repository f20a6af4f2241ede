#include "gimp_test_support.h"

#include <glib/gstdio.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace gimp_test {

namespace {

const Babl *u8_format(GimpDrawable *drawable)
{
  return babl_format_with_space("R'G'B'A u8", gimp_drawable_get_format(drawable));
}

int pattern_channel(int x, int y, int w, int h, int c)
{
  const double fx = w > 1 ? double(x) / (w - 1) : 0.5;
  const double fy = h > 1 ? double(y) / (h - 1) : 0.5;
  const double dx = fx - 0.6, dy = fy - 0.4;
  const bool disc = dx * dx + dy * dy < 0.04;
  const bool stripe = (x / 4) % 5 == 0;
  double v;
  switch (c) {
    case 0: v = 30 + 190 * fx; break;
    case 1: v = 40 + 170 * fy; break;
    default: v = 200 - 150 * fx * fy; break;
  }
  if (disc)
    v = std::min(255.0, v + 60);
  if (stripe)
    v *= 0.45;
  return std::clamp(int(std::lround(v)), 0, 255);
}

void set_pixels(GimpDrawable *drawable, const std::vector<guint8> &data)
{
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
  const int w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  const GeglRectangle rect{0, 0, w, h};
  gegl_buffer_set(buffer, &rect, 0, u8_format(drawable), data.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(buffer);
  g_object_unref(buffer);
  gimp_drawable_update(drawable, 0, 0, w, h);
}

}  // namespace

void fill_pattern(GimpDrawable *drawable)
{
  const int w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  std::vector<guint8> data(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        data[(std::size_t(y) * w + x) * 4 + c] = guint8(c == 3 ? 255 : pattern_channel(x, y, w, h, c));
  set_pixels(drawable, data);
}

void fill(GimpDrawable *drawable, Pixel pixel)
{
  const int w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  std::vector<guint8> data(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = guint8(pixel[i % 4]);
  set_pixels(drawable, data);
}

void put(GimpDrawable *drawable, const std::vector<Pixel> &pixels)
{
  std::vector<guint8> data;
  data.reserve(pixels.size() * 4);
  for (const Pixel &p : pixels)
    data.insert(data.end(), p.begin(), p.end());
  set_pixels(drawable, data);
}

Image photo(int w, int h, GimpImageBaseType base, GimpPrecision precision, bool alpha)
{
  GimpImage *image = gimp_image_new_with_precision(w, h, base, precision);
  GimpImageType type = base == GIMP_GRAY ? (alpha ? GIMP_GRAYA_IMAGE : GIMP_GRAY_IMAGE)
                                         : (alpha ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE);
  GimpLayer *layer = gimp_layer_new(image, "photo", w, h, type, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, nullptr, 0);
  fill_pattern(GIMP_DRAWABLE(layer));
  return {plugin::ScratchImage{image}, layer};
}

GimpLayer *add_layer(GimpImage *image, int w, int h, int x, int y)
{
  const bool gray = gimp_image_get_base_type(image) == GIMP_GRAY;
  GimpLayer *layer =
      gimp_layer_new(image, "added", w, h, gray ? GIMP_GRAYA_IMAGE : GIMP_RGBA_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, nullptr, -1);
  gimp_layer_set_offsets(layer, x, y);
  fill_pattern(GIMP_DRAWABLE(layer));
  const GimpLayer *selected[] = {layer, nullptr};
  gimp_image_set_selected_layers(image, selected);
  return layer;
}

std::vector<Pixel> pixels(GimpDrawable *drawable)
{
  const int w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  std::vector<guint8> data(std::size_t(w) * h * 4);
  GeglBuffer *buffer = gimp_drawable_get_buffer(drawable);
  const GeglRectangle rect{0, 0, w, h};
  gegl_buffer_get(buffer, &rect, 1.0, u8_format(drawable), data.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  g_object_unref(buffer);
  std::vector<Pixel> out(std::size_t(w) * h);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = {data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
  return out;
}

Pixel pixel(GimpDrawable *drawable, int x, int y)
{
  return pixels(drawable).at(std::size_t(y) * gimp_drawable_get_width(drawable) + x);
}

int layer_count(GimpImage *image)
{
  plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  return int(gimp_core_object_array_get_length(reinterpret_cast<GObject **>(layers.get())));
}

int image_count()
{
  plugin::GFreePtr<GimpImage *> images{gimp_get_images()};
  return int(gimp_core_object_array_get_length(reinterpret_cast<GObject **>(images.get())));
}

Result run_image_procedure(const char *name, GimpRunMode mode, GimpImage *image,
                           std::vector<GimpDrawable *> drawables, const Arguments &arguments)
{
  GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), name);
  if (!procedure)
    return {GIMP_PDB_PASS_THROUGH, std::string{"no procedure "} + name};
  drawables.push_back(nullptr);
  plugin::ObjectPtr<GimpProcedureConfig> config{gimp_procedure_create_config(procedure)};
  g_object_set(config.get(), "run-mode", mode, "image", image, "drawables", drawables.data(), nullptr);
  arguments(config.get());
  plugin::ValueArrayPtr values{gimp_procedure_run_config(procedure, config.get())};
  Result result{GimpPDBStatusType(GIMP_VALUES_GET_ENUM(values.get(), 0)), ""};
  if (result.status != GIMP_PDB_SUCCESS && gimp_value_array_length(values.get()) > 1 &&
      G_VALUE_HOLDS_STRING(gimp_value_array_index(values.get(), 1)))
    result.message = GIMP_VALUES_GET_STRING(values.get(), 1) ? GIMP_VALUES_GET_STRING(values.get(), 1) : "";
  return result;
}

bool same_shot(const std::string &a, const std::string &b)
{
  plugin::GFreePtr<gchar> dir{g_build_filename(gimp_directory(), "shots", nullptr)};
  plugin::GFreePtr<gchar> path_a{g_build_filename(dir.get(), (a + ".png").c_str(), nullptr)};
  plugin::GFreePtr<gchar> path_b{g_build_filename(dir.get(), (b + ".png").c_str(), nullptr)};
  plugin::ObjectPtr<GdkPixbuf> first{gdk_pixbuf_new_from_file(path_a.get(), nullptr)};
  plugin::ObjectPtr<GdkPixbuf> second{gdk_pixbuf_new_from_file(path_b.get(), nullptr)};
  EXPECT_TRUE(first && second) << a << ", " << b;
  if (!first || !second)
    return false;
  GBytes *bytes_a = gdk_pixbuf_read_pixel_bytes(first.get());
  GBytes *bytes_b = gdk_pixbuf_read_pixel_bytes(second.get());
  const bool same = gdk_pixbuf_get_width(first.get()) == gdk_pixbuf_get_width(second.get()) &&
                    gdk_pixbuf_get_height(first.get()) == gdk_pixbuf_get_height(second.get()) &&
                    g_bytes_equal(bytes_a, bytes_b);
  g_bytes_unref(bytes_a);
  g_bytes_unref(bytes_b);
  return same;
}

std::string gimp_log()
{
  const char *path = g_getenv("PRETTLE_TEST_LOG");
  gchar *text = nullptr;
  if (!path || !g_file_get_contents(path, &text, nullptr, nullptr))
    return {};
  std::string log{text};
  g_free(text);
  return log;
}

Result run_image_procedure(const char *name, GimpRunMode mode, GimpImage *image,
                           std::vector<GimpDrawable *> drawables, int effect, double opacity)
{
  return run_image_procedure(name, mode, image, std::move(drawables), [&](GimpProcedureConfig *config) {
    g_object_set(config, "effect", effect, "opacity", opacity, nullptr);
  });
}

const std::vector<UnworkableDrawable> &unworkable_drawables()
{
  static const std::vector<UnworkableDrawable> cases = {
    {"indexed layer",
     [](GimpImage *image, GimpLayer *layer) {
       gimp_image_convert_indexed(image, GIMP_CONVERT_DITHER_NONE, GIMP_CONVERT_PALETTE_GENERATE, 16, FALSE,
                                  FALSE, "");
       return GIMP_DRAWABLE(layer);
     },
     "Image > Mode > RGB"},
    {"channel",
     [](GimpImage *image, GimpLayer *) {
       GeglColor *black = gegl_color_new("black");
       GimpChannel *channel = gimp_channel_new(image, "channel", 32, 24, 50.0, black);
       g_object_unref(black);
       gimp_image_insert_channel(image, channel, nullptr, 0);
       return GIMP_DRAWABLE(channel);
     },
     "Select a layer"},
    {"layer mask",
     [](GimpImage *, GimpLayer *layer) {
       GimpLayerMask *mask = gimp_layer_create_mask(layer, GIMP_ADD_MASK_WHITE);
       gimp_layer_add_mask(layer, mask);
       return GIMP_DRAWABLE(mask);
     },
     "Select the layer itself"},
    {"layer group",
     [](GimpImage *image, GimpLayer *) {
       GimpGroupLayer *group = gimp_group_layer_new(image, "group");
       gimp_image_insert_layer(image, GIMP_LAYER(group), nullptr, 0);
       GimpLayer *inner = gimp_layer_new(image, "inner", 8, 8, GIMP_RGBA_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
       gimp_image_insert_layer(image, inner, GIMP_LAYER(group), 0);
       return GIMP_DRAWABLE(group);
     },
     "Select one layer inside the group"},
  };
  return cases;
}

Result run_as_user(const char *procedure, const char *driver, GimpImage *image, GimpDrawable *drawable,
                   std::vector<std::string> actions, bool &driven)
{
  plugin::GFreePtr<gchar> shots{g_build_filename(gimp_directory(), "shots", nullptr)};
  std::vector<std::string> args{driver, shots.get()};
  args.insert(args.end(), actions.begin(), actions.end());
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  GPid child = 0;
  GError *error = nullptr;
  driven = false;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {GIMP_PDB_PASS_THROUGH, "no driver"};
  }
  const Result result =
      run_image_procedure(procedure, GIMP_RUN_INTERACTIVE, image, {drawable}, [](GimpProcedureConfig *) {});
  int status = 0;
  waitpid(child, &status, 0);
  g_spawn_close_pid(child);
  driven = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void forget_last_values(const char *procedure)
{
  plugin::GFreePtr<gchar> folder{g_build_filename(gimp_directory(), "plug-in-settings", nullptr)};
  GDir *dir = g_dir_open(folder.get(), 0, nullptr);
  if (!dir)
    return;
  const std::string ending = std::string(procedure) + ".last";
  while (const gchar *name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, ending.c_str())) {
      plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), name, nullptr)};
      g_remove(path.get());
    }
  g_dir_close(dir);
}

namespace {

std::string colour_text(GeglColor *colour)
{
  double rgba[4] = {};
  gegl_color_get_pixel(colour, babl_format("R'G'B'A double"), rgba);
  g_object_unref(colour);
  return testing::PrintToString(std::vector<double>(rgba, rgba + 4));
}

std::string resource_name(gpointer resource)
{
  if (!resource)
    return "(none)";
  plugin::GFreePtr<gchar> name{gimp_resource_get_name(GIMP_RESOURCE(resource))};
  return name.get();
}

// The second of the resources GIMP lists, or none.
template <class Resource>
Resource *second(Resource **list)
{
  plugin::GFreePtr<Resource *> held{list};
  return list && list[0] && list[1] ? list[1] : nullptr;
}

}  // namespace

void PrintTo(const Surroundings &s, std::ostream *out)
{
  *out << "clipboard " << s.clipboard_w << " x " << s.clipboard_h << " (" << s.clipboard.size() << " pixels), "
       << "buffers " << testing::PrintToString(s.buffers) << ", " << s.patterns.size() << " patterns, context "
       << testing::PrintToString(s.context);
}

Surroundings surroundings()
{
  Surroundings s;
  if (plugin::ScratchImage pasted{gimp_edit_paste_as_new_image()}) {
    s.clipboard_w = gimp_image_get_width(pasted.get());
    s.clipboard_h = gimp_image_get_height(pasted.get());
    s.clipboard = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(pasted.get())));
  }
  if (gchar **names = gimp_buffers_get_name_list(nullptr)) {
    for (gchar **name = names; *name; ++name)
      s.buffers.push_back(*name);
    g_strfreev(names);
  }
  if (GimpPattern **patterns = gimp_patterns_get_list(nullptr)) {
    for (GimpPattern **pattern = patterns; *pattern; ++pattern)
      s.patterns.push_back(resource_name(*pattern));
    g_free(patterns);
  }
  s.context = {colour_text(gimp_context_get_foreground()),
               colour_text(gimp_context_get_background()),
               resource_name(gimp_context_get_pattern()),
               resource_name(gimp_context_get_gradient()),
               resource_name(gimp_context_get_brush()),
               std::to_string(gimp_context_get_opacity()),
               std::to_string(int(gimp_context_get_paint_mode())),
               std::to_string(int(gimp_context_get_interpolation()))};
  return s;
}

UsersSurroundings::UsersSurroundings()
{
  plugin::ObjectPtr<GeglColor> foreground{gegl_color_new("#1f6a3c")};
  plugin::ObjectPtr<GeglColor> background{gegl_color_new("#d2b04e")};
  gimp_context_set_foreground(foreground.get());
  gimp_context_set_background(background.get());
  if (GimpPattern *pattern = second(gimp_patterns_get_list(nullptr)))
    gimp_context_set_pattern(pattern);
  if (GimpGradient *gradient = second(gimp_gradients_get_list(nullptr)))
    gimp_context_set_gradient(gradient);
  if (GimpBrush *brush = second(gimp_brushes_get_list(nullptr)))
    gimp_context_set_brush(brush);
  gimp_context_set_opacity(37.0);
  gimp_context_set_paint_mode(GIMP_LAYER_MODE_MULTIPLY);
  gimp_context_set_interpolation(GIMP_INTERPOLATION_NOHALO);
  Image picture = photo(5, 3);
  fill(GIMP_DRAWABLE(picture.layer), Pixel{10, 20, 30, 255});
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(picture.layer), nullptr};
  EXPECT_TRUE(gimp_edit_copy(copied));
  buffer_.reset(gimp_edit_named_copy(copied, "the user's own"));
  before = surroundings();
  EXPECT_EQ(before.clipboard_w, 5) << "the clipboard holds the user's picture";
}

UsersSurroundings::~UsersSurroundings()
{
  if (buffer_)
    gimp_buffer_delete(buffer_.get());
}

int max_difference(const std::vector<Pixel> &a, const std::vector<Pixel> &b)
{
  if (a.size() != b.size()) {
    ADD_FAILURE() << "the pictures compared differ in size: " << a.size() << " and " << b.size() << " pixels";
    return 1000;
  }
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 4; ++c)
      most = std::max(most, std::abs(a[i][c] - b[i][c]));
  return most;
}

std::vector<std::string> menu_paths(GimpProcedure *procedure)
{
  std::vector<std::string> paths;
  for (GList *path = gimp_procedure_get_menu_paths(procedure); path != nullptr; path = path->next) {
    std::string text = static_cast<const char *>(path->data);
    if (text.size() > 1 && text.back() == '/')
      text.pop_back();
    paths.push_back(text);
  }
  return paths;
}

}  // namespace gimp_test
