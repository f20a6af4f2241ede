// The prettle plug-in: registration, the run, the interactive write-back and
// the non-interactive apply.
#include "prettle.h"

#include "catalogue.h"
#include "dialog.h"
#include "effects/engine.h"
#include "plugin_support.h"
#include "session.h"
#include "work_copy.h"

struct Prettle {
  GimpPlugIn parent_instance;
};
struct PrettleClass {
  GimpPlugInClass parent_class;
};

#define PRETTLE_TYPE (prettle_get_type())
GType prettle_get_type();

static GList *prettle_query_procedures(GimpPlugIn *plug_in);
static GimpProcedure *prettle_create_procedure(GimpPlugIn *plug_in, const gchar *name);
static GimpValueArray *prettle_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                   GimpDrawable **drawables, GimpProcedureConfig *config, gpointer run_data);

G_DEFINE_TYPE(Prettle, prettle, GIMP_TYPE_PLUG_IN)

GIMP_MAIN(PRETTLE_TYPE)

static void prettle_class_init(PrettleClass *klass)
{
  GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
  plug_in_class->query_procedures = prettle_query_procedures;
  plug_in_class->create_procedure = prettle_create_procedure;
  plug_in_class->set_i18n = plugin::set_i18n;
  plugin::set_text_domain("prettle");
}

static void prettle_init(Prettle *)
{
}

static GList *prettle_query_procedures(GimpPlugIn *)
{
  return plugin::one_procedure(prettle_procedure_name);
}

static GimpProcedure *prettle_create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
  if (g_strcmp0(name, prettle_procedure_name) != 0)
    return nullptr;

  GimpProcedure *procedure =
      plugin::image_procedure_new(plug_in, name, prettle_run, _("_Prettle..."), "<Image>/Filters/Prettle/");
  gimp_procedure_set_documentation(
      procedure, _("Quickly and easily prettle the photo."),
      _("Quickly and easily prettle the photo.\n\n"
        "Scripts can apply one effect without the dialog: run the procedure non-interactively "
        "with \"effect\", the id of an effect (1 to 81, as in the effect browser; 0, the default, "
        "changes nothing), and \"opacity\", the strength of the effect in percent (default 100)."),
      name);

  gimp_procedure_add_int_argument(procedure, "effect", _("Effect"),
                                  _("Effect id to apply in a non-interactive run; 0 for none"), 0, 81, 0,
                                  G_PARAM_READWRITE);
  gimp_procedure_add_double_argument(procedure, "opacity", _("Opacity"),
                                     _("Opacity of the effect in percent, for a non-interactive run"), 0.0,
                                     100.0, 100.0, G_PARAM_READWRITE);
  return procedure;
}

// Renders the effect of `pvals` at the effect opacity on a work copy of the
// drawable and writes the result back into it.
static bool prettle_effect(GimpDrawable *drawable)
{
  const PrettleValues &pvals = session::pvals();
  plugin::WorkCopy work = plugin::work_copy_new(drawable);
  effects::run_effect(work.image.get(), pvals.effect);
  GimpLayer *effect_layer = plugin::first_selected_layer(work.image.get());
  gimp_layer_set_opacity(effect_layer, pvals.opacity);
  GimpLayer *result = gimp_image_merge_down(work.image.get(), effect_layer, GIMP_EXPAND_AS_NECESSARY);
  return result && plugin::write_back(GIMP_DRAWABLE(result), drawable);
}

static GimpValueArray *prettle_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                   GimpDrawable **drawables, GimpProcedureConfig *config, gpointer)
{
  GimpDrawable *drawable = nullptr;
  if (GimpValueArray *refused = plugin::check_one_workable_drawable(procedure, drawables, &drawable))
    return refused;
  const session::Run run{image, drawable};

  if (run_mode == GIMP_RUN_INTERACTIVE && !prettle_dialog(image, drawable))
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);

  if (run_mode == GIMP_RUN_NONINTERACTIVE) {
    PrettleValues &pvals = session::pvals();
    g_object_get(config, "effect", &pvals.effect, "opacity", &pvals.opacity, nullptr);
    if (pvals.effect != 0 && !catalogue::is_assigned(pvals.effect))
      return plugin::refuse(procedure, GIMP_PDB_CALLING_ERROR,
                          g_strdup_printf(_("Procedure '%s' has no effect with id %d."), prettle_procedure_name,
                                          pvals.effect));
    if (!effects::works_on(image, pvals.effect))
      return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                            g_strdup_printf(_("Procedure '%s' cannot apply effect %d to a grayscale image: it works "
                                              "on colour. Convert the image with Image > Mode > RGB first."),
                                            prettle_procedure_name, pvals.effect));
  }

  // The default effect changes nothing, so Filters > Repeat with it leaves
  // the image as it was.
  if (run_mode != GIMP_RUN_INTERACTIVE && session::pvals().effect == 0)
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);

  bool written = false;
  plugin::apply(image, run_mode, [&] {
    written = run_mode == GIMP_RUN_INTERACTIVE ? session::write_result() : prettle_effect(drawable);
  });
  if (!written)
    return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                          g_strdup_printf(_("Procedure '%s' could not write its result into the layer."),
                                          prettle_procedure_name));
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}
