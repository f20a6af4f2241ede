/*
 * Builds the full-size picture of a framed photo one requested rectangle at a time, leaving the
 * drawable itself unchanged. A framing is computed once from the texture, the scale and the image
 * size, and is then shared read-only by the two callbacks of a view. One callback composes the
 * frame over the photo's pixels, the other shows the photo alone in the same place. Both take
 * their rectangles in coordinates of the framed canvas and shift them back to the drawable's own.
 */
#include "frame_area.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "border.h"
#include "layer_pixels.h"

namespace frame_area {

struct Framing {
  frame_layout::Frame frame;
  std::vector<frame_pixels::Rect> ring;
  // Where the image's canvas lies in the framed one, and its size.
  gint left, top, image_w, image_h;
};

namespace {

GeglRectangle intersection(const GeglRectangle &a, const GeglRectangle &b)
{
  // Rectangles that don't meet give a width and height of 0, which the callers test before reading
  // pixels.
  GeglRectangle r{};
  gegl_rectangle_intersect(&r, &a, &b);
  return r;
}

// The framed canvas's pixels of `area` (within it) as border() leaves the
// layer: the layer's pixels moved by the bands, with alpha, and the frame
// laid over them where border() lays it.
plugin::ObjectPtr<GdkPixbuf> framed_area(GimpDrawable *drawable, const Framing &f, const GeglRectangle &area)
{
  if (area.width <= 0 || area.height <= 0)
    return nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixbuf = ui::clear_area_pixbuf(area);
  if (!pixbuf)
    return nullptr;
  const GeglRectangle a = intersection(area, {0, 0, f.frame.at.W, f.frame.at.H});
  if (a.width <= 0 || a.height <= 0)
    return pixbuf;
  // border() gives the layer an alpha channel and grows it to the canvas.
  const Babl *own = layer_pixels::with_alpha(gimp_drawable_get_format(drawable));
  const std::size_t bpp = babl_format_get_bytes_per_pixel(own);
  gint ox = 0, oy = 0;
  gimp_drawable_get_offsets(drawable, &ox, &oy);
  // Canvas to drawable coordinates: take off the band, then the layer's offset. With a left band
  // of 40 and an offset of 10, canvas x 100 is the layer's x 50. Over the bands the result can be
  // negative.
  std::vector<guint8> photo =
      layer_pixels::read(drawable, {a.x - f.left - ox, a.y - f.top - oy, a.width, a.height}, own);
  // The ring's rectangles lie apart, so no pixel gets the frame laid over it twice; pixels outside
  // them stay as read.
  for (const frame_pixels::Rect &r : f.ring) {
    const GeglRectangle i = intersection(a, {r.x, r.y, r.w, r.h});
    if (i.width <= 0 || i.height <= 0)
      continue;
    frame_pixels::Window window{{i.x, i.y, i.width, i.height}};
    frame_layout::compose(f.frame, window);
    const std::size_t row = bpp * std::size_t(i.width);
    std::vector<guint8> part(row * std::size_t(i.height));
    // Rows in `photo` are a.width pixels apart, but lay_over() takes one unbroken run, so the
    // rectangle is packed into `part` and copied back afterwards.
    const auto at = [&](gint y) { return photo.data() + bpp * (std::size_t(y - a.y) * a.width + (i.x - a.x)); };
    for (gint y = 0; y < i.height; ++y)
      std::copy_n(at(i.y + y), row, part.data() + row * y);
    frame_layout::lay_over(own, window.pixels.px.data(), part.data(), std::size_t(i.width) * i.height);
    for (gint y = 0; y < i.height; ++y)
      std::copy_n(part.data() + row * y, row, at(i.y + y));
  }
  ui::put_area_pixels(pixbuf.get(), area, a, own, photo.data());
  return pixbuf;
}

// The drawable's pixels of `area` in their place in the framed canvas,
// within the image's canvas.
plugin::ObjectPtr<GdkPixbuf> photo_area(GimpDrawable *drawable, const Framing &f, const GeglRectangle &area)
{
  if (area.width <= 0 || area.height <= 0)
    return nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixbuf = ui::clear_area_pixbuf(area);
  // Clipped to the image's canvas, so the parts of a layer that reach beyond it don't show over
  // the bands.
  const GeglRectangle i = intersection(area, {f.left, f.top, f.image_w, f.image_h});
  if (!pixbuf || i.width <= 0 || i.height <= 0)
    return pixbuf;
  gint ox = 0, oy = 0;
  gimp_drawable_get_offsets(drawable, &ox, &oy);
  plugin::ObjectPtr<GdkPixbuf> photo =
      ui::area_pixbuf(drawable, {i.x - f.left - ox, i.y - f.top - oy, i.width, i.height});
  if (photo)
    gdk_pixbuf_copy_area(photo.get(), 0, 0, i.width, i.height, pixbuf.get(), i.x - area.x, i.y - area.y);
  return pixbuf;
}

}  // namespace

std::shared_ptr<const Framing> framing_new(GimpDrawable *drawable, const BorderTexture *texture, double scale)
{
  if (!texture)
    return nullptr;
  Framed refused;
  std::optional<frame_layout::Picture> picture = frame_layout::picture(*texture, scale, refused);
  if (!picture)
    return nullptr;
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const gint w = gimp_image_get_width(image), h = gimp_image_get_height(image);
  const gint W = w + picture->left + picture->right, H = h + picture->top + picture->bottom;
  frame_layout::Frame frame = frame_layout::frame_of(*picture, W, H);
  // Must come before the return, which moves `frame` away.
  std::vector<frame_pixels::Rect> ring = frame_layout::ring(frame.at);
  return std::make_shared<const Framing>(
      Framing{std::move(frame), std::move(ring), picture->left, picture->top, w, h});
}

ui::FullSizeView full_size_view(GimpDrawable *drawable, std::shared_ptr<const Framing> framing)
{
  if (!framing)
    return {};
  const gint W = framing->frame.at.W, H = framing->frame.at.H;
  // Each callback holds a share of the framing, so a view stays usable after Views has replaced
  // its own; the drawable is a plain pointer and must outlive the view.
  return {W, H,
          [drawable, framing](const GeglRectangle &area) { return framed_area(drawable, *framing, area); },
          [drawable, framing](const GeglRectangle &area) { return photo_area(drawable, *framing, area); }};
}

ui::FullSizeView Views::view(const BorderTexture *texture, double scale)
{
  const gint repeat = texture ? frame_layout::scaled_repeat(*texture, scale) : 0;
  // Keyed by the rounded repeat, not the scale: for a repeat of 100, scales 0.501 and 0.504 both
  // give 50 and reuse the framing. A null framing is tried again at the next call.
  if (texture != texture_ || repeat != repeat_ || !framing_) {
    framing_.reset();
    framing_ = framing_new(drawable_, texture, scale);
    texture_ = texture;
    repeat_ = repeat;
  }
  return full_size_view(drawable_, framing_);
}

}  // namespace frame_area
