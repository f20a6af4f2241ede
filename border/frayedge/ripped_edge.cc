#include "ripped_edge.h"

#include <algorithm>

#include "masks.h"
#include "plugin_support.h"
#include "work_copy.h"

GdkPixbuf *texture_pixbuf(const FrayedgeValues &values)
{
  if (values.texture)
    return plugin::pixbuf_from_stream(values.texture);
  if (values.custom_pixels)
    return GDK_PIXBUF(g_object_ref(values.custom_pixels));
  return nullptr;
}

namespace {

// The layer "color" of the border colour over the whole canvas, above the
// image's selected layer, with a white mask.
GimpLayer *color_layer_new(GimpImage *image, const FrayedgeValues &values)
{
  GimpLayer *color = gimp_layer_new(image, "color", gimp_image_get_width(image), gimp_image_get_height(image),
                                    GIMP_RGBA_IMAGE, values.opacity, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, color, nullptr, -1);
  plugin::ObjectPtr<GeglColor> white{values.color ? nullptr : gegl_color_new("white")};
  gimp_context_set_foreground(values.color ? values.color : white.get());
  gimp_drawable_edit_fill(GIMP_DRAWABLE(color), GIMP_FILL_FOREGROUND);
  gimp_layer_add_mask(color, gimp_layer_create_mask(color, GIMP_ADD_MASK_WHITE));
  return color;
}

// The layer "texture" in `image`: the texture stretched to the canvas at
// (0, 0) and inverted in linear light.
GimpLayer *stretched_texture_new(GimpImage *image, GdkPixbuf *pixbuf, gdouble opacity)
{
  GimpLayer *texture = plugin::layer_from_pixbuf(image, "texture", pixbuf, opacity, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, texture, nullptr, -1);
  gimp_layer_scale(texture, gimp_image_get_width(image), gimp_image_get_height(image), FALSE);
  // What gimp_drawable_invert(texture, TRUE) did, which GIMP 3.2 deprecates.
  gimp_drawable_merge_new_filter(GIMP_DRAWABLE(texture), "gegl:invert-linear", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0,
                                 nullptr);
  return texture;
}

// The texture's pixels pasted into the colour layer's mask, GIMP
// converting them to the mask's grey; returns the floating selection, or
// nullptr when the copy failed and the mask stays white.  Through GIMP's
// clipboard, or through a buffer of its own, which leaves the clipboard to
// the user and spares GIMP remaking the clipboard's brush and pattern (the
// most of the copy's time).
enum class Via { clipboard, own_buffer };
GimpLayer *paste_into_mask(GimpLayer *color, GimpLayer *texture, Via via)
{
  GimpDrawable *mask = GIMP_DRAWABLE(gimp_layer_get_mask(color));
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(texture), nullptr};
  if (via == Via::own_buffer) {
    plugin::GFreePtr<gchar> buffer{gimp_edit_named_copy(copied, "frayedge mask")};
    if (!buffer)
      return nullptr;
    GimpLayer *floating = gimp_edit_named_paste(mask, buffer.get(), TRUE);
    gimp_buffer_delete(buffer.get());
    return floating;
  }
  if (!gimp_edit_copy(copied))
    return nullptr;
  plugin::GFreePtr<GimpDrawable *> pasted{gimp_edit_paste(mask, TRUE)};
  return pasted && pasted.get()[0] ? GIMP_LAYER(pasted.get()[0]) : nullptr;
}

// The masked colour merged down onto the layer below it, clipped to it.
void merge_edge(GimpImage *image, GimpLayer *color, GimpLayer *floating)
{
  if (floating)
    gimp_floating_sel_anchor(floating);
  gimp_image_merge_down(image, color, GIMP_CLIP_TO_BOTTOM_LAYER);
}

bool write_result(const plugin::WorkCopy &work, GimpDrawable *target)
{
  GimpLayer *result = plugin::first_selected_layer(work.image.get());
  return result && plugin::write_back(GIMP_DRAWABLE(result), target);
}

// The masks last used, for going back and forth between a few; a bound, so
// that a page of hundreds of pictures does not grow GIMP by a mask each.
// Room for all the built-in ones, which the dialog stretches ahead, and a
// few of the user's pictures.
constexpr std::size_t kept_textures = top_texture_count + 5;

}  // namespace

bool frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return false;
  plugin::WorkCopy work = plugin::work_copy_new(source);
  GimpImage *image = work.image.get();
  GimpLayer *color = color_layer_new(image, values);
  GimpLayer *texture = stretched_texture_new(image, pixbuf.get(), values.opacity);
  GimpLayer *floating = paste_into_mask(color, texture, Via::clipboard);
  gimp_image_remove_layer(image, texture);
  merge_edge(image, color, floating);
  return write_result(work, target);
}

StretchedTextures stretched_textures_new(GimpDrawable *source)
{
  return {plugin::work_copy_new(source), {}};
}

bool stretched_texture_keep(const FrayedgeValues &values, StretchedTextures &kept)
{
  auto same = [&](const StretchedTextures::Texture &t) {
    return values.texture ? t.stream == values.texture : t.picture.get() == values.custom_pixels;
  };
  auto found = std::find_if(kept.textures.begin(), kept.textures.end(), same);
  if (found != kept.textures.end()) {
    std::rotate(found, found + 1, kept.textures.end());
    return true;
  }
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return false;
  if (kept.textures.size() == kept_textures) {
    gimp_image_remove_layer(kept.image.image.get(), kept.textures.front().layer);
    kept.textures.erase(kept.textures.begin());
  }
  // The picture is held, so that no later picture can take its address.
  kept.textures.push_back(
      {values.texture,
       plugin::ObjectPtr<GdkPixbuf>{values.texture ? nullptr : GDK_PIXBUF(g_object_ref(values.custom_pixels))},
       stretched_texture_new(kept.image.image.get(), pixbuf.get(), 100.0)});
  return true;
}

bool stretched_texture_ahead(const guint8 *stream, StretchedTextures &kept)
{
  if (kept.textures.size() == kept_textures ||
      std::any_of(kept.textures.begin(), kept.textures.end(), [&](const auto &t) { return t.stream == stream; }))
    return false;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(stream)};
  kept.textures.insert(kept.textures.begin(), StretchedTextures::Texture{stream, nullptr,
                                                                        stretched_texture_new(kept.image.image.get(),
                                                                                              pixbuf.get(), 100.0)});
  return true;
}

bool frayedge_preview(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values,
                      StretchedTextures &kept)
{
  if (!stretched_texture_keep(values, kept))
    return false;
  GimpLayer *texture = kept.textures.back().layer;
  plugin::WorkCopy work = plugin::work_copy_new(source);
  GimpLayer *color = color_layer_new(work.image.get(), values);
  merge_edge(work.image.get(), color, paste_into_mask(color, texture, Via::own_buffer));
  return write_result(work, target);
}
