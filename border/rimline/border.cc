#include "border.h"

#include <libintl.h>

#include <cstdio>

#include "plugin_support.h"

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

}  // namespace

void border(GimpImage *image, const BorderTexture *texture)
{
  if (!texture)
    return;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(texture->data)};
  if (!pixbuf)
    return;
  const gint tw = gdk_pixbuf_get_width(pixbuf.get());
  const gint th = gdk_pixbuf_get_height(pixbuf.get());
  plugin::ScratchImage texture_image{gimp_image_new(tw, th, GIMP_RGB)};
  GimpLayer *texture_layer = gimp_layer_new_from_pixbuf(texture_image.get(), "texture", pixbuf.get(), 100.0,
                                                        GIMP_LAYER_MODE_NORMAL, 0.0, 0.0);
  gimp_image_insert_layer(texture_image.get(), texture_layer, nullptr, -1);
  GimpImage *tex = texture_image.get();

  const gint T = texture->top, B = texture->bottom, L = texture->left, R = texture->right, S = texture->repeat;
  gint W = gimp_image_get_width(image);
  gint H = gimp_image_get_height(image);
  if (T != 0 || B != 0 || L != 0 || R != 0) {
    W += L + R;
    H += T + B;
    gimp_image_resize(image, W, H, L, T);
  }
  GimpLayer *border_layer = new_layer(image, "border", W, H);

  // Corner sizes; a wide enough canvas leaves the texture's middle exactly S
  // wide (high), a narrower one drops the middle and the corners meet.
  gdouble Lc, Rc, Tc, Bc;
  Lc = Rc = W > tw - S ? (tw - L - R - S) / 2.0 : (W - L - R) / 2.0;
  Lc += L;
  Rc += R;
  Tc = Bc = H > th - S ? (th - T - B - S) / 2.0 : (H - T - B) / 2.0;
  Tc += T;
  Bc += B;

  use_clipboard_pattern();
  GimpLayer *temp = new_layer(image, "temp", W, H);

  if (W > Lc + Rc) {
    const gdouble Mt = tw - Lc - Rc, Mi = W - Lc - Rc;
    select(tex, Lc, 0, Mt, Tc);
    gimp_edit_copy_visible(tex);
    select(image, Lc, 0, 20.0, Tc);
    fill(border_layer);
    select(tex, Lc, 0, Mt, Tc);
    gimp_edit_copy_visible(tex);
    select(image, Lc, 0, Mi, Tc);
    fill(border_layer);
    // The bottom band is tiled on "temp" from its origin and moved down, so
    // that it starts with its first row at the bottom edge.
    select(tex, Lc, th - Bc, Mt, Bc);
    gimp_edit_copy_visible(tex);
    gimp_selection_none(image);
    fill(temp);
    select(image, Lc, 0, Mi, Bc);
    const bool copied = copy_layer(temp);
    select(image, Lc, H - Bc, Mi, Bc);
    if (copied)
      paste_onto(border_layer);
    gimp_drawable_edit_clear(GIMP_DRAWABLE(temp));
  }

  if (H > Tc + Bc) {
    const gdouble Nt = th - Tc - Bc, Ni = H - Tc - Bc;
    select(tex, 0, Tc, Lc, Nt);
    gimp_edit_copy_visible(tex);
    select(image, 0, Tc, Lc, Ni);
    fill(border_layer);
    select(tex, tw - Rc, Tc, Rc, Nt);
    gimp_edit_copy_visible(tex);
    gimp_selection_none(image);
    fill(temp);
    select(image, 0, Tc, Rc, Ni);
    const bool copied = copy_layer(temp);
    select(image, W - Rc, Tc, Rc, Ni);
    if (copied)
      paste_onto(border_layer);
    gimp_drawable_edit_clear(GIMP_DRAWABLE(temp));
  }

  gimp_image_remove_layer(image, temp);
  std::printf("layer:%x w:%d h:%d\n", static_cast<unsigned>(gimp_item_get_id(GIMP_ITEM(border_layer))),
              gimp_drawable_get_width(GIMP_DRAWABLE(border_layer)),
              gimp_drawable_get_height(GIMP_DRAWABLE(border_layer)));

  struct Corner {
    gdouble tx, ty, ix, iy, w, h;
  };
  const Corner corners[] = {
      {0, 0, 0, 0, Lc, Tc},                         // top left
      {tw - Rc, 0, W - Rc, 0, Rc, Tc},              // top right
      {0, th - Bc, 0, H - Bc, Lc, Bc},              // bottom left
      {tw - Rc, th - Bc, W - Rc, H - Bc, Rc, Bc},  // bottom right
  };
  for (const Corner &corner : corners) {
    const bool top_right = &corner == &corners[1];
    select(tex, corner.tx, corner.ty, corner.w, corner.h);
    if (top_right)
      std::printf("gimp_edit_copy start ...\n");
    const bool copied = copy_layer(texture_layer);
    if (top_right)
      std::printf("gimp_edit_copy %d\n", copied ? 1 : 0);
    select(image, corner.ix, corner.iy, corner.w, corner.h);
    if (copied)
      paste_onto(border_layer);
  }
  std::fflush(stdout);

  gimp_image_merge_down(image, border_layer, GIMP_CLIP_TO_IMAGE);
  gimp_selection_none(image);
}
