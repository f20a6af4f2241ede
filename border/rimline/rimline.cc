// The rimline plug-in: registration and the run.
#include "run_state.h"

#include "border.h"
#include "dialog.h"
#include "plugin_support.h"
#include "textures.h"

struct Rimline {
  GimpPlugIn parent_instance;
};
struct RimlineClass {
  GimpPlugInClass parent_class;
};

#define RIMLINE_TYPE (rimline_get_type())
GType rimline_get_type();

static GList *rimline_query_procedures(GimpPlugIn *plug_in);
static GimpProcedure *rimline_create_procedure(GimpPlugIn *plug_in, const gchar *name);
static GimpValueArray *rimline_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                   GimpDrawable **drawables, GimpProcedureConfig *config, gpointer run_data);

G_DEFINE_TYPE(Rimline, rimline, GIMP_TYPE_PLUG_IN)

GIMP_MAIN(RIMLINE_TYPE)

static void rimline_class_init(RimlineClass *klass)
{
  GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
  plug_in_class->query_procedures = rimline_query_procedures;
  plug_in_class->create_procedure = rimline_create_procedure;
  plug_in_class->set_i18n = plugin::set_i18n;
  plugin::set_text_domain("rimline");
}

static void rimline_init(Rimline *)
{
}

static GList *rimline_query_procedures(GimpPlugIn *)
{
  return plugin::one_procedure(rimline_procedure_name);
}

static GimpProcedure *rimline_create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
  if (g_strcmp0(name, rimline_procedure_name) != 0)
    return nullptr;

  // GIMP names a submenu of its own menus after the path's part: the path
  // is translated here, as the label is.
  GimpProcedure *procedure = plugin::image_procedure_new(
      plug_in, name, rimline_run, _("_Rimline..."),
      /* TRANSLATORS: translate only "Border", the submenu's name; the rest names GIMP's own menus. */
      _("<Image>/Filters/Prettle/Border/"));
  gimp_procedure_set_documentation(
      procedure, _("Create an rimline effect"),
      _("Create an rimline effect\n\n"
        "Scripts can frame the photo without the dialog: run the procedure non-interactively with "
        "\"texture\", the number the dialog shows under a frame (for example 200377); 0, the default, "
        "changes nothing. \"scale\" (percent, default 100) scales the frame picture first, so that "
        "the frame keeps on a large photo the proportion it has on a small one; a frame takes the photo's "
        "longer side / 1600 to look as it does on a 1600-pixel photo."),
      name);

  gimp_procedure_add_int_argument(procedure, "texture", _("Texture"),
                                  _("Number of the frame to put around the photo in a non-interactive run; "
                                    "0 for none"),
                                  0, G_MAXINT, 0, G_PARAM_READWRITE);
  gimp_procedure_add_int_argument(procedure, "scale", _("Frame size"),
                                  _("Size of the frame picture in percent of its own; 100 frames as the "
                                    "picture is drawn"),
                                  rimline_scale_min, rimline_scale_max, 100, G_PARAM_READWRITE);
  // The dialog's choice between a fixed size ("scale") and one fitted to the
  // photo, kept by GIMP from one interactive run to the next.
  gimp_procedure_add_boolean_aux_argument(procedure, "fit-to-photo", _("Fit to photo"),
                                          _("Give the frame the proportion it has on a 1600-pixel photo"),
                                          FALSE, G_PARAM_READWRITE);
  // Set when the arguments hold what an OK'd dialog applied: only then do
  // Re-show and Repeat take the frame from "texture".
  gimp_procedure_add_boolean_aux_argument(procedure, "from-dialog", _("From the dialog"),
                                          _("The arguments hold the frame and size last applied in the dialog"),
                                          FALSE, G_PARAM_READWRITE);
  return procedure;
}

static GimpValueArray *rimline_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                   GimpDrawable **drawables, GimpProcedureConfig *config, gpointer)
{
  image_ID = image;
  GimpDrawable *drawable = nullptr;
  if (GimpValueArray *refused = plugin::check_one_workable_drawable(procedure, drawables, &drawable))
    return refused;
  width = gimp_image_get_width(image);
  height = gimp_image_get_height(image);

  // An OK'd dialog leaves its frame and size in the config, which GIMP
  // keeps for the next interactive run (Re-show) and for Repeat.  A stored
  // frame that is not in the table (a config from elsewhere, or edited) is
  // shown as no pick by Re-show and refused by Repeat.
  gint scale = 100;
  if (run_mode == GIMP_RUN_INTERACTIVE) {
    FrameSize size{};
    gint key = 0;
    gboolean from_dialog = FALSE;
    g_object_get(config, "texture", &key, "scale", &size.percent, "fit-to-photo", &size.fit, "from-dialog",
                 &from_dialog, nullptr);
    pvals.texture = from_dialog ? find_texture(key) : nullptr;
    if (!border_dialog(drawable, size, from_dialog && key != 0 && !pvals.texture ? key : 0))
      return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
    key = pvals.texture ? gint(g_ascii_strtoll(pvals.texture->name, nullptr, 10)) : 0;
    g_object_set(config, "texture", key, "scale", size.percent, "fit-to-photo", size.fit, "from-dialog", TRUE,
                 nullptr);
    scale = size.fit ? fitted_scale(width, height) : size.percent;
  } else if (run_mode == GIMP_RUN_WITH_LAST_VALS) {
    gint key = 0;
    gboolean fit = FALSE;
    gboolean from_dialog = FALSE;
    g_object_get(config, "texture", &key, "scale", &scale, "fit-to-photo", &fit, "from-dialog", &from_dialog,
                 nullptr);
    pvals.texture = from_dialog ? find_texture(key) : nullptr;
    if (from_dialog && key != 0 && !pvals.texture)
      return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                            g_strdup_printf(_("Procedure '%s' has no texture %d."), rimline_procedure_name, key));
    if (fit)
      scale = fitted_scale(width, height);
  } else if (run_mode == GIMP_RUN_NONINTERACTIVE) {
    gint key = 0;
    g_object_get(config, "texture", &key, "scale", &scale, nullptr);
    if (key != 0 && !(pvals.texture = find_texture(key)))
      return plugin::refuse(procedure, GIMP_PDB_CALLING_ERROR,
                            g_strdup_printf(_("Procedure '%s' has no texture %d."), rimline_procedure_name, key));
  }

  // Without a frame nothing changes: no undo step, a clean image stays clean.
  if (!pvals.texture)
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  Framed framed;
  plugin::apply(image, run_mode, [&] { framed = border(GIMP_LAYER(drawable), pvals.texture, scale / 100.0); });
  if (!framed)
    return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                          g_strdup_printf("%s: %s", rimline_procedure_name, framed.refusal.c_str()));
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}
