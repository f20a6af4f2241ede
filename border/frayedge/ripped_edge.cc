#include "ripped_edge.h"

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

// The texture layer, inverted and stretched, with the floating selection of
// its pixels pasted into `mask` (none when the copy failed).
GimpLayer *paste_texture(GimpImage *image, GimpLayerMask *mask, GdkPixbuf *pixbuf, gdouble opacity, gint width,
                         gint height, GimpLayer **floating)
{
  GimpLayer *texture = plugin::layer_from_pixbuf(image, "texture", pixbuf, opacity, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, texture, nullptr, -1);
  gimp_layer_scale(texture, width, height, FALSE);
  // What gimp_drawable_invert(texture, TRUE) did, which GIMP 3.2 deprecates.
  gimp_drawable_merge_new_filter(GIMP_DRAWABLE(texture), "gegl:invert-linear", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0,
                                 nullptr);
  *floating = nullptr;
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(texture), nullptr};
  if (gimp_edit_copy(copied)) {
    plugin::GFreePtr<GimpDrawable *> pasted{gimp_edit_paste(GIMP_DRAWABLE(mask), TRUE)};
    if (pasted && pasted.get()[0])
      *floating = GIMP_LAYER(pasted.get()[0]);
  }
  return texture;
}

// The ripped edge composited into the image's selected layer.
void composite(GimpImage *image, const FrayedgeValues &values, GdkPixbuf *pixbuf)
{
  const gint width = gimp_image_get_width(image), height = gimp_image_get_height(image);
  GimpLayer *color =
      gimp_layer_new(image, "color", width, height, GIMP_RGBA_IMAGE, values.opacity, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, color, nullptr, -1);
  plugin::ObjectPtr<GeglColor> white{values.color ? nullptr : gegl_color_new("white")};
  gimp_context_set_foreground(values.color ? values.color : white.get());
  gimp_drawable_edit_fill(GIMP_DRAWABLE(color), GIMP_FILL_FOREGROUND);
  GimpLayerMask *mask = gimp_layer_create_mask(color, GIMP_ADD_MASK_WHITE);
  gimp_layer_add_mask(color, mask);

  GimpLayer *floating = nullptr;
  GimpLayer *texture = paste_texture(image, mask, pixbuf, values.opacity, width, height, &floating);
  gimp_image_remove_layer(image, texture);
  if (floating)
    gimp_floating_sel_anchor(floating);

  gimp_image_merge_down(image, color, GIMP_CLIP_TO_BOTTOM_LAYER);
}

}  // namespace

bool frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return false;
  plugin::WorkCopy work = plugin::work_copy_new(source);
  composite(work.image.get(), values, pixbuf.get());
  GimpLayer *result = plugin::first_selected_layer(work.image.get());
  return result && plugin::write_back(GIMP_DRAWABLE(result), target);
}
