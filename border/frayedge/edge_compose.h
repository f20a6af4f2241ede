// The ripped edge's pieces, composed in the plug-in's memory: the formats
// of one composition, the mask stretched a region at a time, and the edge
// laid over rows of photo pixels.  frayedge() writes what they give into the
// layer; edge_area.h renders a region of the layer the same way.
#pragma once

#include <libgimp/gimp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "layer_pixels.h"
#include "plugin_support.h"
#include "texture_library.h"

namespace edge_compose {

// The formats of one composition, and the fishes between them.  GIMP made
// the edge out of layers: the texture inverted in linear light (kept in its
// layer's format), laid Normal over the colour layer's white mask (a channel,
// linear grey of the image's component type), the colour layer (the colour
// in the layer's format) merged Normal through that mask at the opacity onto
// the photo; each layer mode composes in linear RGBA float, and each result
// is kept in its drawable's format.  The composition here goes through the
// same formats, so that it lands on the same values.
struct Formats {
  const Babl *own, *linear;         // the photo's and its composite format
  const Babl *texture, *texture_linear;
  const Babl *mask, *mask_linear;   // the layer mask's format, and how a layer mode reads it
  const Babl *own_to_linear, *linear_to_own;
  const Babl *texture_to_linear, *linear_to_texture, *linear_to_mask, *mask_to_linear;
  gint bins;  // of GIMP's histogram of the mask
};

Formats formats_of(GimpDrawable *source, const Babl *texture);

// Where the edge takes the stretched texture from: its format, and its
// pixels over a rectangle of the canvas (image coordinates).
struct Stretched {
  const Babl *format;
  std::function<std::vector<guint8>(const layer_pixels::Rect &)> pixels;
};

// The texture stretched here as GIMP stretches a layer (gimp_layer_scale of
// a layer at the origin, the local origin off: gegl:scale-ratio from the
// origin by the ratio of the sides, with the user's interpolation and the
// edge pixels repeated), from the layer GIMP makes of the picture at its own
// size.  The same operation of the same GEGL on the same pixels gives the
// same result; rendered here, it is made only where the edge reads it, a
// band at a time.  An enlarged texture is rendered only where it is not
// flat: a stretched pixel whose every source pixel within the
// interpolation's reach (and a margin) has one value is that value, which
// GEGL too gives it (its weights sum to one, short of the last bit of a
// float, which no integer format keeps).  It keeps a copy of the small
// layer's pixels: the layer and its image may go once it is made.
class LocalStretch {
 public:
  LocalStretch(GimpLayer *small, gint W, gint H)
      : format_{gimp_drawable_get_format(GIMP_DRAWABLE(small))},
        bpp_{gint(babl_format_get_bytes_per_pixel(format_))},
        tw_{gimp_drawable_get_width(GIMP_DRAWABLE(small))},
        th_{gimp_drawable_get_height(GIMP_DRAWABLE(small))},
        W_{W},
        H_{H},
        graph_{graph()}
  {
    const GeglRectangle extent{0, 0, tw_, th_};
    pixels_.reset(gegl_buffer_new(&extent, format_));
    own_ = layer_pixels::read(GIMP_DRAWABLE(small), {0, 0, tw_, th_}, format_);
    gegl_buffer_set(pixels_.get(), &extent, 0, format_, own_.data(), GEGL_AUTO_ROWSTRIDE);
    const GimpInterpolationType interpolation = gimp_context_get_interpolation();
    GeglNode *source = gegl_node_new_child(graph_.get(), "operation", "gegl:buffer-source", "buffer", pixels_.get(),
                                           nullptr);
    scale_ = gegl_node_new_child(graph_.get(), "operation", "gegl:scale-ratio", "origin-x", 0.0, "origin-y", 0.0,
                                 "sampler", gint(interpolation), "abyss-policy", GEGL_ABYSS_CLAMP, "x",
                                 gdouble(W) / tw_, "y", gdouble(H) / th_, nullptr);
    gegl_node_link(source, scale_);
    // Cubic reads two source pixels either side, the halo samplers a few
    // more; a reduction reads further, and is rendered whole.
    flat_margin_ = W >= tw_ && H >= th_ ? (interpolation == GIMP_INTERPOLATION_NOHALO ||
                                                   interpolation == GIMP_INTERPOLATION_LOHALO
                                               ? 8
                                               : 4)
                                        : -1;
  }

  Stretched stretched() const
  {
    return {format_, [this](const layer_pixels::Rect &r) { return pixels(r); }};
  }

 private:
  // gegl_init loads GEGL's operations, once a process; a plug-in that has
  // not called it yet (a test's) would find none.
  static GeglNode *graph()
  {
    gegl_init(nullptr, nullptr);
    return gegl_node_new();
  }

  // The source pixels under stretched pixels o0 to o1 (inclusive) along an
  // axis of `size` stretched to `length`, with the margin, inclusive.
  std::pair<gint, gint> under(gint o0, gint o1, gint size, gint length) const
  {
    const double f = double(size) / length;
    const gint lo = gint(std::floor((o0 + 0.5) * f - 0.5)) - flat_margin_;
    const gint hi = gint(std::floor((o1 + 0.5) * f - 0.5)) + 1 + flat_margin_;
    return {std::clamp(lo, 0, size - 1), std::clamp(hi, 0, size - 1)};
  }

  bool flat(std::pair<gint, gint> xs, std::pair<gint, gint> ys) const
  {
    const guint8 *first = own_.data() + std::size_t(bpp_) * (std::size_t(ys.first) * tw_ + xs.first);
    for (gint y = ys.first; y <= ys.second; ++y) {
      const guint8 *p = own_.data() + std::size_t(bpp_) * (std::size_t(y) * tw_ + xs.first);
      for (gint x = xs.first; x <= xs.second; ++x, p += bpp_)
        if (!std::equal(p, p + bpp_, first))
          return false;
    }
    return true;
  }

  void blit(const layer_pixels::Rect &r, gint x0, gint x1, guint8 *out) const
  {
    const GeglRectangle roi{x0, r.y, x1 - x0, r.h};
    gegl_node_blit(scale_, 1.0, &roi, format_, out + std::size_t(bpp_) * (x0 - r.x), bpp_ * r.w, GEGL_BLIT_DEFAULT);
  }

  std::vector<guint8> pixels(const layer_pixels::Rect &r) const
  {
    std::vector<guint8> out(std::size_t(bpp_) * std::size_t(r.w) * std::size_t(r.h));
    if (flat_margin_ < 0) {
      blit(r, r.x, r.x + r.w, out.data());
      return out;
    }
    constexpr gint block = 32;
    const std::pair<gint, gint> ys = under(r.y, r.y + r.h - 1, th_, H_);
    gint pending = -1;  // where a run of columns to render starts
    for (gint x0 = r.x; x0 < r.x + r.w; x0 += block) {
      const gint x1 = std::min(r.x + r.w, x0 + block);
      const std::pair<gint, gint> xs = under(x0, x1 - 1, tw_, W_);
      if (!flat(xs, ys)) {
        if (pending < 0)
          pending = x0;
        continue;
      }
      if (pending >= 0)
        blit(r, pending, x0, out.data());
      pending = -1;
      const guint8 *value = own_.data() + std::size_t(bpp_) * (std::size_t(ys.first) * tw_ + xs.first);
      for (gint y = 0; y < r.h; ++y)
        for (gint x = x0; x < x1; ++x)
          std::copy_n(value, bpp_, out.data() + std::size_t(bpp_) * (std::size_t(y) * r.w + (x - r.x)));
    }
    if (pending >= 0)
      blit(r, pending, r.x + r.w, out.data());
    return out;
  }

  const Babl *format_;
  gint bpp_, tw_, th_, W_, H_;
  gint flat_margin_ = -1;  // in source pixels; -1 renders every pixel
  std::vector<guint8> own_;
  plugin::ObjectPtr<GeglNode> graph_;
  plugin::ObjectPtr<GeglBuffer> pixels_;
  GeglNode *scale_ = nullptr;  // owned by graph_
};

// Rows at a time: a band of a 6000-pixel-wide photo in RGBA float is some
// 25 MB, and GIMP's tiles are 64 or 128 rows high.
constexpr gint band_rows = 256;

// The mask over `r` (image coordinates, within the canvas), in the mask's
// format: the stretched texture inverted, kept in its own format, and laid
// over white.
std::vector<guint8> mask_of(const Stretched &texture, const layer_pixels::Rect &r, const Formats &f);

// The mask `pixbuf` stretched to `source`'s image canvas as frayedge
// stretches it: the picture made a layer of that image's type, precision
// and profile in a scratch image, which is gone on return.  nullptr when
// GIMP refused a step.
std::unique_ptr<LocalStretch> local_stretch_new(GimpDrawable *source, GdkPixbuf *pixbuf);

// The colour layer's pixel in the composite format, and the opacity.
struct Colour {
  float linear[4];
  float opacity;
};
Colour colour_of(const FrayedgeValues &values, const Formats &f);

// The edge laid over `rows` rows of `w` photo pixels (`photo`, in f.own, in
// place), whose first pixel lies at (x, y) on the image's canvas:
// the photo over a clear canvas, the colour over it through the mask.
// `mask` holds the mask over `on_canvas` (mask_of); off it the colour does
// not reach.
void compose_rows(const Formats &f, const Colour &colour, guint8 *photo, gint w, gint rows, gint x, gint y,
                  const layer_pixels::Rect &on_canvas, const guint8 *mask);

}  // namespace edge_compose
