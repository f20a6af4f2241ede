#include "border.h"

#include <libintl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "frame_pixels.h"
#include "plugin_support.h"
#include "work_copy.h"

namespace {

// With RIMLINE_PROFILE set, each step's wall time goes to standard error
// (standard output carries the three debug lines).  A cheap request first
// waits for GIMP to finish the step's work.
void step(const char *name)
{
  static const bool on = std::getenv("RIMLINE_PROFILE") != nullptr;
  if (!on)
    return;
  using clock = std::chrono::steady_clock;
  static clock::time_point last = clock::now();
  gimp_context_get_interpolation();
  const clock::time_point now = clock::now();
  std::fprintf(stderr, "rimline %-28s %8.1f ms\n", name, std::chrono::duration<double, std::milli>(now - last).count());
  last = now;
}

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

FramePicture picture_image(GdkPixbuf *pixbuf, const BorderTexture &texture)
{
  const gint w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  plugin::ScratchImage image{gimp_image_new(w, h, GIMP_RGB)};
  GimpLayer *layer = gimp_layer_new_from_pixbuf(image.get(), "texture", pixbuf, 100.0, GIMP_LAYER_MODE_NORMAL, 0.0, 0.0);
  gimp_image_insert_layer(image.get(), layer, nullptr, -1);
  return {std::move(image), layer, w, h, texture.top, texture.bottom, texture.left, texture.right, texture.repeat};
}

}  // namespace

namespace frame_scale {

Axis axis(gint size, gint near, gint far, gint repeat, gint n)
{
  // x n / repeat, rounded half up, in whole numbers.
  const auto scaled = [n, repeat](gint v) { return (2 * v * n + repeat) / (2 * repeat); };
  const auto scaled_up = [n, repeat](gint v) { return (v * n + repeat - 1) / repeat; };
  const gint lo = gint((size - near - far - repeat) / 2.0 + near);
  Axis a{};
  a.repeat = n;
  a.near_band = scaled(near);
  a.far_band = scaled(far);
  // The corner pieces reach past the band into the picture as far as its
  // corner art may lie over the photo, and further by the interpolation's
  // reach of two source pixels and three pixels more, so that the joins
  // rimline makes fall where the scaled canvas repeats exactly.  They reach
  // no further, to stay within GIMP's clipboard pattern.
  constexpr gint reach = 4;
  const gint inner = std::min(lo - near, corner_art);
  a.near_piece = a.near_band + scaled_up(inner + 2) + reach;
  a.far_piece = a.near_piece - a.near_band + a.far_band;
  // The clear photo: a multiple of the repeat, longer than the opening by
  // three repeats and the corner pieces' reach into the band on both sides,
  // and its canvas padded to a multiple of the repeat, so that both scale by
  // exactly n / repeat.
  const gint opening = std::max(0, size - near - far);
  const gint room = opening + 3 * repeat + 2 * (((reach + 2) * repeat + n - 1) / n) + 8;
  a.photo = repeat * ((room + repeat - 1) / repeat);
  a.canvas = repeat * ((a.photo + near + far + repeat - 1) / repeat);
  a.scaled_canvas = a.canvas / repeat * n;
  // The band is cut at a multiple of n past the near corner piece, the far
  // piece so that it ends at the scaled canvas's far edge (within half a
  // pixel) in the phase of a photo side that is a multiple of n.
  a.band_from = n * ((a.near_piece + n - 1) / n);
  a.far_from = a.photo / repeat * n + a.near_band + a.far_band - a.far_piece;
  return a;
}

gint scaled_repeat(const BorderTexture &texture, gint width, gint height, double scale)
{
  const gint S = texture.repeat;
  gint n = std::max(1, gint(std::lround(S * scale)));
  const auto fits = [&](gint m) {
    const Axis ax = axis(width, texture.left, texture.right, S, m);
    const Axis ay = axis(height, texture.top, texture.bottom, S, m);
    return m <= clipboard_limit && std::max({ax.near_piece, ax.far_piece, ay.near_piece, ay.far_piece}) <= clipboard_limit;
  };
  while (n > 1 && !fits(n))
    --n;
  return n;
}

}  // namespace frame_scale

namespace {

// One piece of the scaled picture: from (x, y) of the scaled canvas, w x h,
// to (to_x, to_y) of the picture, as a layer of the picture's image.  A
// piece is a copy of the canvas layer cropped, not a copy and paste of a
// selection: GIMP copies a selection of a layer by way of a whole new image
// of the layer, which for the canvas of a frame scaled up to a photo of
// tens of megapixels took about a second a piece.  What lies past the
// canvas's far edges is left out and the rest placed as a paste centres it.
void move_piece(GimpLayer *from_layer, GimpImage *to, gint x, gint y, gint to_x, gint to_y, gint w, gint h)
{
  const gint cw = std::min(w, gimp_drawable_get_width(GIMP_DRAWABLE(from_layer)) - x);
  const gint ch = std::min(h, gimp_drawable_get_height(GIMP_DRAWABLE(from_layer)) - y);
  if (cw <= 0 || ch <= 0)
    return;
  GimpLayer *piece = gimp_layer_new_from_drawable(GIMP_DRAWABLE(from_layer), to);
  gimp_image_insert_layer(to, piece, nullptr, -1);
  gimp_layer_resize(piece, cw, ch, -x, -y);
  gimp_layer_set_offsets(piece, to_x + (w - cw) / 2, to_y + (h - ch) / 2);
}

GimpLayer *lay_frame(const FramePicture &frame, GimpImage *image, gint W, gint H, bool traced);

// The picture `scale` times its size, for frames that keep their proportion
// to a larger photo (or to a reduced one in the preview).
//
// The repeat S must stay whole, and so must the period of every detail that
// repeats along an edge (perforations, sprocket holes, ruled lines: their
// periods divide S): the scale is rounded to n / S with n = round(S x scale)
// pixels, the scaled repeat, and lowered where a piece would not fit into
// GIMP's clipboard pattern (see frame_scale).  A resampled picture cannot simply be cut
// anew: its band is drawn in the phase the canvas gives it (column c shows
// the detail at c), unlike the corners beside it, and a cut that does not
// fall on the scaled band's own edge mixes the two.  So the frame is first
// laid at its own size around a clear photo whose sides are multiples of S,
// where corners and bands meet in one phase everywhere; that canvas is
// scaled by exactly n / S (its sides padded to multiples of S), and the
// picture is cut from it: the near corners from its origin, one n-wide band
// at a multiple of n (the canvas phase again), the far corners from its far
// edges.  Its bands are L' = round(L x scale) and R' = round(R x scale), its
// near corner piece lo' = L' and the scaled reach of the corner art (see
// axis), the far one hi' = lo' - L' + R', so that rimline's own cuts
// on the scaled picture fall on those pieces, whole (no half), and the
// compositing runs unchanged.  The far corners then meet their bands in phase
// on photo sides that are multiples of n, as the unscaled ones do on
// multiples of the period.
FramePicture scaled_picture(const FramePicture &source, gint n)
{
  const frame_scale::Axis ax = frame_scale::axis(source.width, source.left, source.right, source.repeat, n);
  const frame_scale::Axis ay = frame_scale::axis(source.height, source.top, source.bottom, source.repeat, n);

  // The frame around a clear photo, at its own size.
  plugin::ScratchImage laid{gimp_image_new(ax.photo, ay.photo, GIMP_RGB)};
  gimp_image_undo_disable(laid.get());
  GimpLayer *clear = new_layer(laid.get(), "photo", ax.photo, ay.photo);
  gimp_image_resize(laid.get(), ax.photo + source.left + source.right, ay.photo + source.top + source.bottom,
                    source.left, source.top);
  gimp_layer_resize_to_image_size(clear);
  GimpLayer *canvas = lay_frame(source, laid.get(), ax.photo + source.left + source.right,
                                ay.photo + source.top + source.bottom, false);
  step("scaled: laid at own size");
  gimp_image_resize(laid.get(), ax.canvas, ay.canvas, 0, 0);
  gimp_layer_resize_to_image_size(canvas);
  {
    plugin::ContextScope context;
    gimp_context_set_interpolation(GIMP_INTERPOLATION_CUBIC);
    gimp_image_scale(laid.get(), ax.scaled_canvas, ay.scaled_canvas);
  }
  step("scaled: canvas scaled");

  const gint w = ax.near_piece + ax.repeat + ax.far_piece, h = ay.near_piece + ay.repeat + ay.far_piece;
  plugin::ScratchImage image{gimp_image_new(w, h, GIMP_RGB)};
  gimp_image_undo_disable(image.get());
  GimpLayer *layer = new_layer(image.get(), "texture", w, h);
  const gint xs[][3] = {{0, 0, ax.near_piece},
                        {ax.band_from, ax.near_piece, ax.repeat},
                        {ax.far_from, ax.near_piece + ax.repeat, ax.far_piece}};
  const gint ys[][3] = {{0, 0, ay.near_piece},
                        {ay.band_from, ay.near_piece, ay.repeat},
                        {ay.far_from, ay.near_piece + ay.repeat, ay.far_piece}};
  for (const auto &x : xs)
    for (const auto &y : ys)
      move_piece(canvas, image.get(), x[0], y[0], x[1], y[1], x[2], y[2]);
  // The pieces lie side by side, each over nothing but the clear "texture".
  layer = gimp_image_merge_visible_layers(image.get(), GIMP_CLIP_TO_IMAGE);
  step("scaled: pieces cut");
  return {std::move(image), layer, w, h, ay.near_band, ay.far_band, ax.near_band, ax.far_band, ax.repeat};
}

// The preview's picture: the picture itself scaled by exactly n / S and cut
// to the corner pieces that rimline's cuts then find where the picture's
// own pieces went: the near ones at Lc' = round(Lc x n / S), the band one
// repeat n past them, the far ones as long past their band as the picture's
// are.  No frame is laid at the picture's own size first: the bands keep
// their proportion.  Each of the three spans along an axis is scaled in its
// own phase, since Lc' and the picture's scaled side are rounded: the near
// corners from the picture's near edge, the band so that Lc' shows the
// picture's Lc (the tiles then join as the picture's do), the far corners
// so that the scaled side's far edge shows the picture's (on a side scaled
// as a whole, the far band would sit up to a pixel or two off, or end in
// clear pixels).  gdk-pixbuf reduces each by area, as the result would be
// reduced, in a few milliseconds (GIMP's own scale of a 1000-pixel picture
// takes 0.2 to 0.5 s).
// The preview's picture, in memory: the pixels (RGBA) and its bands.
struct SmallPicture {
  plugin::ObjectPtr<GdkPixbuf> pixbuf;
  gint top, bottom, left, right, repeat;
};

SmallPicture quick_scaled_picture(GdkPixbuf *pixbuf, const BorderTexture &texture, gint n)
{
  const gint S = texture.repeat;
  const gint tw = gdk_pixbuf_get_width(pixbuf), th = gdk_pixbuf_get_height(pixbuf);
  const auto scaled = [n, S](gint v) { return (2 * v * n + S) / (2 * S); };
  const double f = double(n) / S;
  // Along one axis: where each span starts in the scaled picture, and the
  // offset that puts the picture there; the scaled side last.
  struct Spans {
    gint from[4];
    double offset[3];
  };
  const auto spans = [&](gint size, gint near, gint far) {
    const double Lc = std::max(0.0, (size - near - far - S) / 2.0) + near;
    const gint cut = std::max(scaled(near), gint(std::lround(Lc * f)));
    const gint side = 2 * cut - scaled(near) + scaled(far) + n;
    return Spans{{0, cut, cut + n, side}, {0.0, cut - Lc * f, side - size * f}};
  };
  const Spans x = spans(tw, texture.left, texture.right), y = spans(th, texture.top, texture.bottom);
  const gint w = x.from[3], h = y.from[3];
  plugin::ObjectPtr<GdkPixbuf> source{gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0)};
  plugin::ObjectPtr<GdkPixbuf> small{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h)};
  gdk_pixbuf_fill(small.get(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const gint pw = x.from[i + 1] - x.from[i], ph = y.from[j + 1] - y.from[j];
      if (pw > 0 && ph > 0)
        gdk_pixbuf_scale(source.get(), small.get(), x.from[i], y.from[j], pw, ph, x.offset[i], y.offset[j], f, f,
                         GDK_INTERP_BILINEAR);
    }
  step("quick: picture scaled");
  return {std::move(small), scaled(texture.top), scaled(texture.bottom), scaled(texture.left), scaled(texture.right), n};
}

// At a `scale` other than 1 the picture and its bands are scaled by it.
std::optional<FramePicture> open_picture(const BorderTexture &texture, double scale)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture.data)};
  if (!pixbuf)
    return std::nullopt;
  const gint n = frame_scale::scaled_repeat(texture, gdk_pixbuf_get_width(pixbuf.get()),
                                            gdk_pixbuf_get_height(pixbuf.get()), scale);
  FramePicture picture = picture_image(pixbuf.get(), texture);
  step("picture image");
  if (n == texture.repeat)
    return picture;
  return scaled_picture(picture, n);
}

struct Bands {
  gint top, bottom, left, right;
};

struct Size {
  gint width, height;
};

// Grows the canvas by the bands, the photo and every layer moving by (left,
// top); a frame without bands lies over the photo and leaves the canvas.
// The layer grows to the canvas, to hold the frame, with an alpha channel
// for the frame's clear parts.
Size grow_canvas(GimpImage *image, GimpLayer *layer, const Bands &frame)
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

// A layer "temp" for tiling a far edge's band from the canvas origin, from
// which the piece selected as (x, y, w, h) is then copied: as large as it
// needs to be for that piece (and a pixel more, whatever GIMP makes of the
// rectangle's fractions), for GIMP copies a selection of a layer by way of
// a new image of the whole layer, and fills all of it; a layer of the
// canvas took a second or two per band on a photo of 24 megapixels.  An
// empty piece copies the whole layer, so that takes the canvas.
GimpLayer *temp_layer(const Layout &at, gdouble x, gdouble y, gdouble w, gdouble h)
{
  const frame_pixels::Rect piece = frame_pixels::whole(x, y, w, h);
  const bool empty = piece.w <= 0 || piece.h <= 0;
  const gint tw = empty ? at.W : std::min(at.W, piece.x + piece.w + 1);
  const gint th = empty ? at.H : std::min(at.H, piece.y + piece.h + 1);
  return new_layer(at.canvas, "temp", tw, th);
}

// The top edge repeats the picture's top middle band from the left corner on;
// the bottom band is tiled on "temp" from its origin and moved down, so that
// it starts with its first row at the bottom edge, in the top edge's phase.
void top_and_bottom_edges(const Layout &at, GimpLayer *border_layer)
{
  if (!(at.W > at.Lc + at.Rc))
    return;
  const gdouble Mt = at.tw - at.Lc - at.Rc, Mi = at.W - at.Lc - at.Rc;
  select(at.picture, at.Lc, 0, Mt, at.Tc);
  gimp_edit_copy_visible(at.picture);
  select(at.canvas, at.Lc, 0, 20.0, at.Tc);
  fill(border_layer);
  // That fill only brings the clipboard pattern up to date; cleared, it
  // leaves the band below to be painted once, without its alpha doubled in
  // these columns.
  gimp_drawable_edit_clear(GIMP_DRAWABLE(border_layer));
  select(at.picture, at.Lc, 0, Mt, at.Tc);
  gimp_edit_copy_visible(at.picture);
  select(at.canvas, at.Lc, 0, Mi, at.Tc);
  fill(border_layer);
  select(at.picture, at.Lc, at.th - at.Bc, Mt, at.Bc);
  gimp_edit_copy_visible(at.picture);
  gimp_selection_none(at.canvas);
  GimpLayer *temp = temp_layer(at, at.Lc, 0, Mi, at.Bc);
  fill(temp);
  select(at.canvas, at.Lc, 0, Mi, at.Bc);
  const bool copied = copy_layer(temp);
  select(at.canvas, at.Lc, at.H - at.Bc, Mi, at.Bc);
  if (copied)
    paste_onto(border_layer);
  gimp_image_remove_layer(at.canvas, temp);
}

// The left edge repeats the picture's left middle band from the top corner
// down; the right band goes by way of "temp" as the bottom one does, so that
// it starts with its first column at the right edge.
void left_and_right_edges(const Layout &at, GimpLayer *border_layer)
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
  GimpLayer *temp = temp_layer(at, 0, at.Tc, at.Rc, Ni);
  fill(temp);
  select(at.canvas, 0, at.Tc, at.Rc, Ni);
  const bool copied = copy_layer(temp);
  select(at.canvas, at.W - at.Rc, at.Tc, at.Rc, Ni);
  if (copied)
    paste_onto(border_layer);
  gimp_image_remove_layer(at.canvas, temp);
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
void corners(const Layout &at, GimpLayer *texture_layer, GimpLayer *border_layer, Trace trace)
{
  const gdouble right_from = at.tw - at.Rc, bottom_from = at.th - at.Bc;
  const gdouble right_to = at.W - at.Rc, bottom_to = at.H - at.Bc;
  paste_corner(at, texture_layer, border_layer, {0, 0, 0, 0, at.Lc, at.Tc});
  paste_corner(at, texture_layer, border_layer, {right_from, 0, right_to, 0, at.Rc, at.Tc}, trace);
  paste_corner(at, texture_layer, border_layer, {0, bottom_from, 0, bottom_to, at.Lc, at.Bc});
  paste_corner(at, texture_layer, border_layer, {right_from, bottom_from, right_to, bottom_to, at.Rc, at.Bc});
}

// Lays the frame onto the selected layer of `image`, whose canvas is already
// W x H: the corners and bands on a layer "border" merged down into it.  The
// three debug lines go to standard output when `traced`.
GimpLayer *lay_frame(const FramePicture &frame, GimpImage *image, gint W, gint H, bool traced)
{
  GimpLayer *border_layer = new_layer(image, "border", W, H);
  const Layout at = layout(frame, image, {W, H});

  use_clipboard_pattern();
  top_and_bottom_edges(at, border_layer);
  step("lay: top and bottom");
  left_and_right_edges(at, border_layer);
  step("lay: left and right");
  if (traced)
    print_border_layer(border_layer);

  corners(at, frame.layer, border_layer, traced ? Trace::printed : Trace::quiet);
  std::fflush(stdout);
  step("lay: corners");
  GimpLayer *merged = gimp_image_merge_down(image, border_layer, GIMP_CLIP_TO_IMAGE);
  step("lay: merged");
  return merged;
}

using frame_pixels::Pixels;

// lay_frame's steps on a W x H canvas, but for its first, 20-column fill of
// the top band: that one only brings GIMP's clipboard pattern up to date
// (it may still show the clipboard as it was) and the next fill covers it.
// Against lay_frame on the same small picture the pixels are equal outside
// those 20 columns, where the stale pattern shows through soft edges.
// `corner_copied` tells whether the top right corner piece had pixels, as
// GIMP's copy of it would.
Pixels composed_frame(const SmallPicture &small, gint W, gint H, bool &corner_copied)
{
  using namespace frame_pixels;
  const Pixels pic = pixels_of(small.pixbuf.get());
  const gint tw = pic.w, th = pic.h;
  const auto [Lc, Rc] = corner_pieces(tw, W, small.left, small.right, small.repeat);
  const auto [Tc, Bc] = corner_pieces(th, H, small.top, small.bottom, small.repeat);
  Pixels frame{W, H}, temp{W, H};
  const Rect everywhere{0, 0, W, H};
  if (W > Lc + Rc) {
    const gdouble Mt = tw - Lc - Rc, Mi = W - Lc - Rc;
    fill(frame, whole(Lc, 0, Mi, Tc), cut(pic, whole(Lc, 0, Mt, Tc)));
    fill(temp, everywhere, cut(pic, whole(Lc, th - Bc, Mt, Bc)));
    paste(frame, whole(Lc, H - Bc, Mi, Bc), cut(temp, whole(Lc, 0, Mi, Bc)));
    // The paste leaves no selection: the clear empties all of temp.
    clear(temp, everywhere);
  }
  if (H > Tc + Bc) {
    const gdouble Nt = th - Tc - Bc, Ni = H - Tc - Bc;
    fill(frame, whole(0, Tc, Lc, Ni), cut(pic, whole(0, Tc, Lc, Nt)));
    fill(temp, everywhere, cut(pic, whole(tw - Rc, Tc, Rc, Nt)));
    paste(frame, whole(W - Rc, Tc, Rc, Ni), cut(temp, whole(0, Tc, Rc, Ni)));
  }
  const gdouble right_from = tw - Rc, bottom_from = th - Bc, right_to = W - Rc, bottom_to = H - Bc;
  const Corner pieces[] = {{0, 0, 0, 0, Lc, Tc},
                           {right_from, 0, right_to, 0, Rc, Tc},
                           {0, bottom_from, 0, bottom_to, Lc, Bc},
                           {right_from, bottom_from, right_to, bottom_to, Rc, Bc}};
  for (const Corner &c : pieces) {
    const Pixels piece = cut(pic, whole(c.from_x, c.from_y, c.w, c.h));
    if (&c == &pieces[1])
      corner_copied = piece.w > 0 && piece.h > 0;
    paste(frame, whole(c.to_x, c.to_y, c.w, c.h), piece);
  }
  return frame;
}

// The preview's pick: the picture scaled in memory, the frame composed
// there and laid over the work copy as one layer.
bool quick_frame_layer(GimpLayer *layer, const BorderTexture &texture, gint n, GdkPixbuf *pixbuf)
{
  const SmallPicture small = quick_scaled_picture(pixbuf, texture, n);
  const Size canvas =
      grow_canvas(gimp_item_get_image(GIMP_ITEM(layer)), layer, {small.top, small.bottom, small.left, small.right});
  step("canvas grown");
  plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(layer));
  step("work copy");
  bool corner_copied = false;
  Pixels frame = composed_frame(small, canvas.width, canvas.height, corner_copied);
  step("quick: frame composed");
  plugin::ObjectPtr<GdkPixbuf> frame_pixbuf{gdk_pixbuf_new_from_data(
      frame.px.data(), GDK_COLORSPACE_RGB, TRUE, 8, frame.w, frame.h, 4 * frame.w, nullptr, nullptr)};
  GimpLayer *border_layer =
      plugin::layer_from_pixbuf(work.image.get(), "border", frame_pixbuf.get(), 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(work.image.get(), border_layer, nullptr, -1);
  // The same three debug lines as lay_frame's.
  print_border_layer(border_layer);
  std::printf("gimp_edit_copy start ...\ngimp_edit_copy %d\n", corner_copied ? 1 : 0);
  std::fflush(stdout);
  GimpLayer *merged = gimp_image_merge_down(work.image.get(), border_layer, GIMP_CLIP_TO_IMAGE);
  step("quick: laid");
  const bool written =
      merged && plugin::write_back(GIMP_DRAWABLE(merged), GIMP_DRAWABLE(layer), plugin::Through::everything);
  step("written back");
  return written;
}

bool frame_layer(GimpLayer *layer, const BorderTexture *texture, double scale, bool quick)
{
  if (!texture)
    return false;
  step("start");
  if (quick) {
    plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture->data)};
    if (!pixbuf)
      return false;
    const gint n = frame_scale::scaled_repeat(*texture, gdk_pixbuf_get_width(pixbuf.get()),
                                              gdk_pixbuf_get_height(pixbuf.get()), scale);
    if (n < texture->repeat)
      return quick_frame_layer(layer, *texture, n, pixbuf.get());
  }
  std::optional<FramePicture> frame = open_picture(*texture, scale);
  if (!frame)
    return false;

  const Size canvas = grow_canvas(gimp_item_get_image(GIMP_ITEM(layer)), layer,
                                  {frame->top, frame->bottom, frame->left, frame->right});
  step("canvas grown");
  plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(layer));
  step("work copy");
  GimpLayer *framed = lay_frame(*frame, work.image.get(), canvas.width, canvas.height, true);
  const bool written = framed && plugin::write_back(GIMP_DRAWABLE(framed), GIMP_DRAWABLE(layer), plugin::Through::everything);
  step("written back");
  return written;
}

}  // namespace

bool border(GimpLayer *layer, const BorderTexture *texture, double scale)
{
  return frame_layer(layer, texture, scale, false);
}

bool border_preview(GimpLayer *layer, const BorderTexture *texture, double scale)
{
  return frame_layer(layer, texture, scale, true);
}
