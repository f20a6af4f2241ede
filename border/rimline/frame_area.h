// What rimline's preview shows at full size: any region of the framed
// canvas that OK would make of the photo, composed on request from the
// photo's own pixels and the frame's pieces under the region alone.
#pragma once

#include <libgimp/gimp.h>

#include <memory>

#include "full_size_view.h"
#include "texture_library.h"

namespace frame_area {

struct Framing;

// The framing of one frame at one size around one drawable, as border()
// would lay it at full size: the frame picture at that size (scaled by GIMP
// once, in a scratch image deleted at once) and its pieces cut for the
// framed canvas.  Kept in memory: the picture (RGBA, its side at most three
// pieces of frame_scale::piece_limit) and the pieces cut from it, some
// twice its size.  nullptr without a texture or when GIMP refused the scale.
std::shared_ptr<const Framing> framing_new(GimpDrawable *drawable, const BorderTexture *texture, double scale);

// The framed canvas (the image's canvas grown by the scaled bands) and its
// renderers: `after` = the region of the layer as border(drawable, texture,
// scale) leaves it; `before` = the drawable as it is, in its place in the
// framed canvas, within the image's canvas, clear over the bands.  The
// renderers hold the framing; they read the drawable anew at each call and
// make no image.  Without a framing, an empty view (width 0).
ui::FullSizeView full_size_view(GimpDrawable *drawable, std::shared_ptr<const Framing> framing);

// One view a choice: the framing of the last choice is kept while the
// choice stays, and dropped for a new one.  `scale` as border() takes it
// (the dialog's percent, or the fitted one, / 100); a choice of no texture
// gives an empty view (width 0).
class Views {
 public:
  explicit Views(GimpDrawable *drawable) : drawable_{drawable} {}
  ui::FullSizeView view(const BorderTexture *texture, double scale);

 private:
  GimpDrawable *drawable_;
  const BorderTexture *texture_ = nullptr;
  gint repeat_ = 0;
  std::shared_ptr<const Framing> framing_;
};

}  // namespace frame_area
