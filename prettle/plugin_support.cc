#include "plugin_support.h"

#include <glib/gi18n-lib.h>

const char *plugin_gettext(const char *text)
{
  return g_dgettext(GETTEXT_PACKAGE, text);
}

namespace plugin {

GimpLayer *first_selected_layer(GimpImage *image)
{
  GFreePtr<GimpLayer *> layers{gimp_image_get_selected_layers(image)};
  return layers && layers.get()[0] ? layers.get()[0] : nullptr;
}

GdkPixbuf *pixbuf_from_stream(const guint8 *stream)
{
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return gdk_pixbuf_new_from_inline(-1, stream, FALSE, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

GeglColor *color_from_rgb(double r, double g, double b)
{
  GeglColor *color = gegl_color_new("White");
  gegl_color_set_rgba(color, r, g, b, 1.0);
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

gboolean set_i18n(GimpPlugIn *, const gchar *, gchar **gettext_domain, gchar **catalog_dir)
{
  GFreePtr<gchar> folder{g_path_get_dirname(gimp_get_progname())};
  GFreePtr<gchar> locale{g_build_filename(folder.get(), "locale", nullptr)};
  if (!g_file_test(locale.get(), G_FILE_TEST_IS_DIR))
    return FALSE;
  *gettext_domain = g_strdup(GETTEXT_PACKAGE);
  *catalog_dir = g_strdup("locale");
  return TRUE;
}

}  // namespace plugin
