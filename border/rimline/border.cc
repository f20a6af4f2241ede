#include "border.h"

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "plugin_support.h"
#include "work_copy.h"

namespace {

void select(GimpImage *image, gdouble x, gdouble y, gdouble w, gdouble h)
{
  gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, x, y, w, h);
}

void fill(GimpLayer *layer)
{
  gimp_drawable_edit_fill(GIMP_DRAWABLE(layer), GIMP_FILL_PATTERN);
}

bool copy_layer(GimpLayer *layer)
{
  const GimpDrawable *drawables[] = {GIMP_DRAWABLE(layer), nullptr};
  return gimp_edit_copy(drawables);
}

// GIMP centres the buffer on the selection; every buffer here has the size
// of the rectangle selected last, so the piece lands exactly on it.
void paste_onto(GimpLayer *layer)
{
  plugin::GFreePtr<GimpDrawable *> pasted{gimp_edit_paste(GIMP_DRAWABLE(layer), FALSE)};
  if (pasted && pasted.get()[0])
    gimp_floating_sel_anchor(GIMP_LAYER(pasted.get()[0]));
}

GimpLayer *new_layer(GimpImage *image, const char *name, gint w, gint h)
{
  GimpLayer *layer = gimp_layer_new(image, name, w, h, GIMP_RGBA_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, nullptr, -1);
  return layer;
}

// The fills tile GIMP's clipboard pattern, listed under its name translated
// in GIMP's own catalogue (not ours: hence no literal inside gettext()).
constexpr char clipboard_pattern[] = "Clipboard Image";

void use_clipboard_pattern()
{
  bindtextdomain("gimp30", gimp_locale_directory());
  bind_textdomain_codeset("gimp30", "UTF-8");
  textdomain("gimp30");
  if (GimpPattern *pattern = gimp_pattern_get_by_name(gettext(clipboard_pattern)))
    gimp_context_set_pattern(pattern);
}

// The frame picture in a scratch image of its own, with its one layer
// "texture", and the bands that fit that picture around a photo.
struct FramePicture {
  plugin::ScratchImage image;
  GimpLayer *layer;
  gint width, height;
  gint top, bottom, left, right, repeat;
};

// At a `scale` other than 1 the picture and its bands are scaled by it, as a
// reduced preview needs them.
std::optional<FramePicture> open_picture(const BorderTexture &texture, double scale)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  if (!pixbuf)
    return std::nullopt;
  gint w = gdk_pixbuf_get_width(pixbuf.get());
  gint h = gdk_pixbuf_get_height(pixbuf.get());
  plugin::ScratchImage image{gimp_image_new(w, h, GIMP_RGB)};
  GimpLayer *layer =
      gimp_layer_new_from_pixbuf(image.get(), "texture", pixbuf.get(), 100.0, GIMP_LAYER_MODE_NORMAL, 0.0, 0.0);
  gimp_image_insert_layer(image.get(), layer, nullptr, -1);
  if (scale == 1.0)
    return FramePicture{
        std::move(image), layer, w, h, texture.top, texture.bottom, texture.left, texture.right, texture.repeat};
  const auto scaled = [scale](gint n) { return gint(std::lround(n * scale)); };
  w = std::max(1, scaled(w));
  h = std::max(1, scaled(h));
  gimp_image_scale(image.get(), w, h);
  return FramePicture{std::move(image),      layer, w, h, scaled(texture.top), scaled(texture.bottom),
                      scaled(texture.left), scaled(texture.right), std::max(1, scaled(texture.repeat))};
}

struct Size {
  gint width, height;
};

// Grows the canvas by the bands, the photo and every layer moving by (left,
// top); a frame without bands lies over the photo and leaves the canvas.
// The layer grows to the canvas, to hold the frame, with an alpha channel
// for the frame's clear parts.
Size grow_canvas(GimpImage *image, GimpLayer *layer, const FramePicture &frame)
{
  Size canvas{gimp_image_get_width(image), gimp_image_get_height(image)};
  if (frame.top != 0 || frame.bottom != 0 || frame.left != 0 || frame.right != 0) {
    canvas.width += frame.left + frame.right;
    canvas.height += frame.top + frame.bottom;
    gimp_image_resize(image, canvas.width, canvas.height, frame.left, frame.top);
  }
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
  if (!gimp_drawable_has_alpha(GIMP_DRAWABLE(layer)))
    gimp_layer_add_alpha(layer);
  if (x != 0 || y != 0 || gimp_drawable_get_width(GIMP_DRAWABLE(layer)) != canvas.width ||
      gimp_drawable_get_height(GIMP_DRAWABLE(layer)) != canvas.height) {
    // A position lock keeps the user from moving the layer, not the frame
    // from growing it.
    const gboolean locked = gimp_item_get_lock_position(GIMP_ITEM(layer));
    gimp_item_set_lock_position(GIMP_ITEM(layer), FALSE);
    gimp_layer_resize_to_image_size(layer);
    gimp_item_set_lock_position(GIMP_ITEM(layer), locked);
  }
  return canvas;
}

// The near and far corner pieces along one axis: a canvas side `length` for
// a picture side `size` with bands `near` and `far`.  A side long enough
// leaves the picture's middle exactly `repeat` long; a shorter one drops the
// middle and the corners meet.  Either may end in one half.
constexpr std::pair<gdouble, gdouble> corner_pieces(gint size, gint length, gint near, gint far, gint repeat)
{
  const gdouble half = length > size - repeat ? (size - near - far - repeat) / 2.0 : (length - near - far) / 2.0;
  return {half + near, half + far};
}
// Frame 15356 (200 wide, no bands, repeat 10) on sides of 200, 100 and 190,
// where the corners just meet; frame 21926 (1055 wide, bands 43 and 212,
// repeat 429) on a long side.
static_assert(corner_pieces(200, 200, 0, 0, 10) == std::pair{95.0, 95.0});
static_assert(corner_pieces(200, 100, 0, 0, 10) == std::pair{50.0, 50.0});
static_assert(corner_pieces(200, 190, 0, 0, 10) == std::pair{95.0, 95.0});
static_assert(corner_pieces(1055, 3255, 43, 212, 429) == std::pair{228.5, 397.5});

// Where the picture is cut and where its pieces go: the picture and the
// canvas with their sizes, and the widths of the left and right corner
// pieces and the heights of the top and bottom ones.
struct Layout {
  GimpImage *picture;
  gint tw, th;
  GimpImage *canvas;
  gint W, H;
  gdouble Lc, Rc, Tc, Bc;
};

Layout layout(const FramePicture &frame, GimpImage *image, Size canvas)
{
  const auto [Lc, Rc] = corner_pieces(frame.width, canvas.width, frame.left, frame.right, frame.repeat);
  const auto [Tc, Bc] = corner_pieces(frame.height, canvas.height, frame.top, frame.bottom, frame.repeat);
  return {frame.image.get(), frame.width, frame.height, image, canvas.width, canvas.height, Lc, Rc, Tc, Bc};
}

// The top edge repeats the picture's top middle band from the left corner on;
// the bottom band is tiled on "temp" from its origin and moved down, so that
// it starts with its first row at the bottom edge, in the top edge's phase.
void top_and_bottom_edges(const Layout &at, GimpLayer *border_layer, GimpLayer *temp)
{
  if (!(at.W > at.Lc + at.Rc))
    return;
  const gdouble Mt = at.tw - at.Lc - at.Rc, Mi = at.W - at.Lc - at.Rc;
  select(at.picture, at.Lc, 0, Mt, at.Tc);
  gimp_edit_copy_visible(at.picture);
  select(at.canvas, at.Lc, 0, 20.0, at.Tc);
  fill(border_layer);
  select(at.picture, at.Lc, 0, Mt, at.Tc);
  gimp_edit_copy_visible(at.picture);
  select(at.canvas, at.Lc, 0, Mi, at.Tc);
  fill(border_layer);
  select(at.picture, at.Lc, at.th - at.Bc, Mt, at.Bc);
  gimp_edit_copy_visible(at.picture);
  gimp_selection_none(at.canvas);
  fill(temp);
  select(at.canvas, at.Lc, 0, Mi, at.Bc);
  const bool copied = copy_layer(temp);
  select(at.canvas, at.Lc, at.H - at.Bc, Mi, at.Bc);
  if (copied)
    paste_onto(border_layer);
  gimp_drawable_edit_clear(GIMP_DRAWABLE(temp));
}

// The left edge repeats the picture's left middle band from the top corner
// down; the right band goes by way of "temp" as the bottom one does, so that
// it starts with its first column at the right edge.
void left_and_right_edges(const Layout &at, GimpLayer *border_layer, GimpLayer *temp)
{
  if (!(at.H > at.Tc + at.Bc))
    return;
  const gdouble Nt = at.th - at.Tc - at.Bc, Ni = at.H - at.Tc - at.Bc;
  select(at.picture, 0, at.Tc, at.Lc, Nt);
  gimp_edit_copy_visible(at.picture);
  select(at.canvas, 0, at.Tc, at.Lc, Ni);
  fill(border_layer);
  select(at.picture, at.tw - at.Rc, at.Tc, at.Rc, Nt);
  gimp_edit_copy_visible(at.picture);
  gimp_selection_none(at.canvas);
  fill(temp);
  select(at.canvas, 0, at.Tc, at.Rc, Ni);
  const bool copied = copy_layer(temp);
  select(at.canvas, at.W - at.Rc, at.Tc, at.Rc, Ni);
  if (copied)
    paste_onto(border_layer);
  gimp_drawable_edit_clear(GIMP_DRAWABLE(temp));
}

void print_border_layer(GimpLayer *border_layer)
{
  std::printf("layer:%x w:%d h:%d\n", static_cast<unsigned>(gimp_item_get_id(GIMP_ITEM(border_layer))),
              gimp_drawable_get_width(GIMP_DRAWABLE(border_layer)),
              gimp_drawable_get_height(GIMP_DRAWABLE(border_layer)));
}

// One corner piece: cut at (from_x, from_y) of the picture and put at (to_x,
// to_y) of the canvas, w x h in both.
struct Corner {
  gdouble from_x, from_y, to_x, to_y, w, h;
};

enum class Trace { quiet, printed };

// The copy of the top right corner is the one whose start and result go to
// standard output.
void paste_corner(const Layout &at, GimpLayer *texture_layer, GimpLayer *border_layer, const Corner &corner,
                  Trace trace = Trace::quiet)
{
  select(at.picture, corner.from_x, corner.from_y, corner.w, corner.h);
  if (trace == Trace::printed)
    std::printf("gimp_edit_copy start ...\n");
  const bool copied = copy_layer(texture_layer);
  if (trace == Trace::printed)
    std::printf("gimp_edit_copy %d\n", copied ? 1 : 0);
  select(at.canvas, corner.to_x, corner.to_y, corner.w, corner.h);
  if (copied)
    paste_onto(border_layer);
}

// The picture's own corner pieces in the canvas corners, the bottom right
// one last, so that GIMP's clipboard keeps it.
void corners(const Layout &at, GimpLayer *texture_layer, GimpLayer *border_layer)
{
  const gdouble right_from = at.tw - at.Rc, bottom_from = at.th - at.Bc;
  const gdouble right_to = at.W - at.Rc, bottom_to = at.H - at.Bc;
  paste_corner(at, texture_layer, border_layer, {0, 0, 0, 0, at.Lc, at.Tc});
  paste_corner(at, texture_layer, border_layer, {right_from, 0, right_to, 0, at.Rc, at.Tc}, Trace::printed);
  paste_corner(at, texture_layer, border_layer, {0, bottom_from, 0, bottom_to, at.Lc, at.Bc});
  paste_corner(at, texture_layer, border_layer, {right_from, bottom_from, right_to, bottom_to, at.Rc, at.Bc});
}

}  // namespace

bool border(GimpLayer *layer, const BorderTexture *texture, double scale)
{
  if (!texture)
    return false;
  std::optional<FramePicture> frame = open_picture(*texture, scale);
  if (!frame)
    return false;

  const Size canvas = grow_canvas(gimp_item_get_image(GIMP_ITEM(layer)), layer, *frame);
  plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(layer));
  GimpImage *image = work.image.get();
  GimpLayer *border_layer = new_layer(image, "border", canvas.width, canvas.height);
  const Layout at = layout(*frame, image, canvas);

  use_clipboard_pattern();
  GimpLayer *temp = new_layer(image, "temp", canvas.width, canvas.height);
  top_and_bottom_edges(at, border_layer, temp);
  left_and_right_edges(at, border_layer, temp);
  gimp_image_remove_layer(image, temp);
  print_border_layer(border_layer);

  corners(at, frame->layer, border_layer);
  std::fflush(stdout);

  GimpLayer *framed = gimp_image_merge_down(image, border_layer, GIMP_CLIP_TO_IMAGE);
  return framed && plugin::write_back(GIMP_DRAWABLE(framed), GIMP_DRAWABLE(layer), plugin::Through::everything);
}
