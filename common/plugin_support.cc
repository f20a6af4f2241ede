#include "plugin_support.h"

#include <glib.h>

namespace plugin {

Progress::Progress(const char *text)
{
  gimp_progress_init(text);
}

Progress::~Progress()
{
  gimp_progress_end();
}

void Progress::step(const char *text, double fraction)
{
  // An operation of GIMP's ends the bar it found: started again here, or
  // given our text where it is still on.
  gimp_progress_init(text);
  // Past libgimp's gimp_progress_update(), which drops a value it takes
  // for the one it sent last, where an operation has moved the bar since.
  if (GimpProcedure *update = gimp_pdb_lookup_procedure(gimp_get_pdb(), "gimp-progress-update"))
    ValueArrayPtr{gimp_procedure_run(update, "percentage", CLAMP(fraction, 0.0, 1.0), nullptr)};
}

GimpLayer *first_selected_layer(GimpImage *image)
{
  GFreePtr<GimpLayer *> layers{gimp_image_get_selected_layers(image)};
  return layers && layers.get()[0] ? layers.get()[0] : nullptr;
}

bool drop_opaque_alpha(GimpLayer *layer)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(layer);
  if (!gimp_drawable_has_alpha(drawable) || gimp_drawable_get_bpp(drawable) != 4)
    return false;
  gdouble mean = 0, std_dev = 0, median = 0, pixels = 0, translucent = 0, percentile = 0;
  {
    // The histogram counts only what is selected.
    SelectionAside aside{gimp_item_get_image(GIMP_ITEM(layer))};
    // Alpha 0 to 254 of 255: the range ends inside bin 254, whether GIMP
    // rounds its end or cuts it.
    gimp_drawable_histogram(drawable, GIMP_HISTOGRAM_ALPHA, 0.0, 254.25 / 255.0, &mean, &std_dev, &median, &pixels,
                            &translucent, &percentile);
  }
  return translucent == 0 && gimp_layer_flatten(layer);
}

GdkPixbuf *pixbuf_from_stream(const guint8 *stream)
{
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return gdk_pixbuf_new_from_inline(-1, stream, FALSE, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

GimpLayer *layer_from_pixbuf(GimpImage *image, const char *name, GdkPixbuf *pixbuf, gdouble opacity,
                             GimpLayerMode mode)
{
  if (gimp_image_get_base_type(image) == GIMP_RGB)
    return gimp_layer_new_from_pixbuf(image, name, pixbuf, opacity, mode, 0.0, 0.0);
  ScratchImage rgb{gimp_image_new(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), GIMP_RGB)};
  GimpLayer *made = gimp_layer_new_from_pixbuf(rgb.get(), name, pixbuf, opacity, mode, 0.0, 0.0);
  gimp_image_insert_layer(rgb.get(), made, nullptr, -1);
  GimpLayer *layer = gimp_layer_new_from_drawable(GIMP_DRAWABLE(made), image);
  gimp_item_set_name(GIMP_ITEM(layer), name);
  gimp_layer_set_mode(layer, mode);
  gimp_layer_set_opacity(layer, opacity);
  return layer;
}

SelectionAside::SelectionAside(GimpImage *image)
    : image_{image}, saved_{gimp_selection_is_empty(image) ? nullptr : gimp_selection_save(image)}
{
  if (saved_)
    gimp_selection_none(image_);
}

SelectionAside::~SelectionAside()
{
  if (!saved_)
    return;
  gimp_image_select_item(image_, GIMP_CHANNEL_OP_REPLACE, GIMP_ITEM(saved_));
  gimp_image_remove_channel(image_, saved_);
}

GeglColor *color_from_rgb(double r, double g, double b)
{
  GeglColor *color = gegl_color_new("White");
  const double pixel[] = {r, g, b, 1.0};
  gegl_color_set_pixel(color, babl_format("R'G'B'A double"), pixel);
  return color;
}

namespace {

// Why a drawable that is not a plain layer of an RGB or grayscale image cannot
// be worked on, and what to do about it; nullptr when it can.
const char *unworkable_reason(GimpDrawable *drawable)
{
  if (gimp_item_is_layer_mask(GIMP_ITEM(drawable)))
    return N_("Procedure '%s' works on layers, not on layer masks. Select the layer itself in the Layers dialog.");
  if (gimp_item_is_channel(GIMP_ITEM(drawable)))
    return N_("Procedure '%s' works on layers, not on channels. Select a layer in the Layers dialog.");
  if (gimp_item_is_group(GIMP_ITEM(drawable)))
    return N_("Procedure '%s' does not work on layer groups. Select one layer inside the group, or merge the group first.");
  if (gimp_drawable_is_indexed(drawable))
    return N_("Procedure '%s' does not work on indexed images. Convert the image with Image > Mode > RGB or Grayscale first.");
  if (gimp_image_get_floating_sel(gimp_item_get_image(GIMP_ITEM(drawable))))
    return N_("Procedure '%s' cannot work while the image has a floating selection. Anchor it, or make it a new layer, first.");
  if (gimp_item_get_lock_content(GIMP_ITEM(drawable)))
    return N_("Procedure '%s' cannot change the layer: its pixels are locked. Unlock them in the Layers dialog first.");
  // GIMP holds a group's lock for every layer inside it, but its filters
  // write past it.
  for (GimpItem *group = gimp_item_get_parent(GIMP_ITEM(drawable)); group; group = gimp_item_get_parent(group))
    if (gimp_item_get_lock_content(group))
      return N_("Procedure '%s' cannot change the layer: the pixels of its group are locked. Unlock them in the Layers dialog first.");
  if (gimp_layer_get_lock_alpha(GIMP_LAYER(drawable)))
    return N_("Procedure '%s' cannot change the layer: its alpha channel is locked. Unlock it in the Layers dialog first.");
  if (!gimp_item_get_visible(GIMP_ITEM(drawable)))
    return N_("Procedure '%s' works on visible layers. Show the layer in the Layers dialog first.");
  if (gimp_layer_get_mask(GIMP_LAYER(drawable)))
    return N_("Procedure '%s' does not work on layers with a mask. Apply or delete the mask with Layer > Mask first.");
  return nullptr;
}

// `format` is one of the texts above, each with one "%s" for the procedure.
GimpValueArray *fail(GimpProcedure *procedure, GimpPDBStatusType status, const char *format)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  GError *error = g_error_new(gimp_plug_in_error_quark(), 0, _(format), gimp_procedure_get_name(procedure));
#pragma GCC diagnostic pop
  return gimp_procedure_new_return_values(procedure, status, error);
}

}  // namespace

GimpValueArray *check_one_workable_drawable(GimpProcedure *procedure, GimpDrawable **drawables,
                                            GimpDrawable **drawable)
{
  if (gimp_core_object_array_get_length(reinterpret_cast<GObject **>(drawables)) != 1)
    return fail(procedure, GIMP_PDB_CALLING_ERROR, N_("Procedure '%s' only works with one drawable."));
  if (const char *reason = unworkable_reason(drawables[0]))
    return fail(procedure, GIMP_PDB_EXECUTION_ERROR, reason);
  *drawable = drawables[0];
  return nullptr;
}

GimpValueArray *refuse(GimpProcedure *procedure, GimpPDBStatusType status, gchar *message)
{
  GError *error = g_error_new_literal(gimp_plug_in_error_quark(), 0, message);
  g_free(message);
  return gimp_procedure_new_return_values(procedure, status, error);
}

GList *one_procedure(const char *name)
{
  return g_list_append(nullptr, g_strdup(name));
}

GimpProcedure *image_procedure_new(GimpPlugIn *plug_in, const char *name, GimpRunImageFunc run,
                                   const char *menu_label, const char *menu_path)
{
  GimpProcedure *procedure = gimp_image_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, run, nullptr, nullptr);
  gimp_procedure_set_image_types(procedure, "*");
  gimp_procedure_set_sensitivity_mask(procedure, GIMP_PROCEDURE_SENSITIVE_DRAWABLE);
  gimp_procedure_set_menu_label(procedure, menu_label);
  gimp_procedure_set_icon_name(procedure, "gimp-gegl");
  gimp_procedure_add_menu_path(procedure, menu_path);
  gimp_procedure_set_attribution(procedure, PRETTLE_MAKER, PRETTLE_MAKER, "21 march 2012");
  return procedure;
}

gboolean set_i18n(GimpPlugIn *, const gchar *, gchar **gettext_domain, gchar **catalog_dir)
{
  GFreePtr<gchar> folder{g_path_get_dirname(gimp_get_progname())};
  GFreePtr<gchar> locale{g_build_filename(folder.get(), "locale", nullptr)};
  if (!g_file_test(locale.get(), G_FILE_TEST_IS_DIR))
    return FALSE;
  if (!text_domain())
    return FALSE;
  *gettext_domain = g_strdup(text_domain());
  *catalog_dir = g_strdup("locale");
  return TRUE;
}

}  // namespace plugin
