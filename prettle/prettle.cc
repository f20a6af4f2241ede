// The prettle plug-in: registration, the run, the interactive write-back and
// the non-interactive apply.
#include "catalogue.h"
#include "dialog.h"
#include "effects/engine.h"
#include "look.h"
#include "plugin_support.h"
#include "session.h"
#include "values.h"
#include "work_copy.h"

#include <optional>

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
        "changes nothing), and \"opacity\", the strength of the effect in percent (default 100).\n\n"
        "Or a whole session of the dialog with \"look\", the text the dialog shows under its preview, "
        "for example \"look 1: 2@70 9@100; brightness 20 contrast -10\": each effect as ID@OPACITY "
        "in the order they were stacked, each followed by the sliders that adjust it, the sliders "
        "before the first effect adjusting the photo and those after a \";\" the picture as merged. "
        "A look that is not empty takes the place of \"effect\" and \"opacity\". OK in the dialog "
        "keeps its look for Filters > Repeat and Re-show."),
      name);

  gimp_procedure_add_int_argument(procedure, "effect", _("Effect"),
                                  _("Effect id to apply in a non-interactive run; 0 for none"), 0, 81, 0,
                                  G_PARAM_READWRITE);
  gimp_procedure_add_double_argument(procedure, "opacity", _("Opacity"),
                                     _("Opacity of the effect in percent, for a non-interactive run"), 0.0,
                                     100.0, 100.0, G_PARAM_READWRITE);
  gimp_procedure_add_string_argument(procedure, "look", _("Look"),
                                     _("A whole session of the dialog as its look field shows it; empty for "
                                       "\"effect\" and \"opacity\""),
                                     "", G_PARAM_READWRITE);
  return procedure;
}

// The effect of `pvals` at the effect opacity, as a look of that one stage.
static bool prettle_effect(session::Run &run)
{
  const PrettleValues &pvals = run.pvals();
  return run.write_history({replay::Stage{}, replay::Stage{pvals.effect, pvals.opacity, {}}});
}

// The look of the config (a script's argument, or the last values GIMP
// loaded for Filters > Repeat and Re-show); none when it is empty.
static std::optional<look::Parsed> look_of(GimpProcedureConfig *config)
{
  gchar *text = nullptr;
  g_object_get(config, "look", &text, nullptr);
  const plugin::GFreePtr<gchar> held{text};
  if (!text || !*text)
    return std::nullopt;
  return look::parse(text);
}

static GimpValueArray *prettle_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                   GimpDrawable **drawables, GimpProcedureConfig *config, gpointer)
{
  GimpDrawable *drawable = nullptr;
  if (GimpValueArray *refused = plugin::check_one_workable_drawable(procedure, drawables, &drawable))
    return refused;
  session::Run run{image, drawable};
  const std::optional<look::Parsed> given = look_of(config);

  if (run_mode == GIMP_RUN_INTERACTIVE) {
    // The dialog opens with the last look, as GIMP's own filters open with
    // their last settings; one this prettle cannot read is left aside.
    const replay::History start = given && given->history ? *given->history : replay::History{};
    if (!prettle_dialog(run, start))
      return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
    // GIMP keeps the config of a successful run as the last values.
    g_object_set(config, "look", look::to_text(run.history()).c_str(), nullptr);
  }

  std::optional<replay::History> history;
  if (run_mode != GIMP_RUN_INTERACTIVE && given) {
    if (!given->history)
      return plugin::refuse(procedure, GIMP_PDB_CALLING_ERROR, g_strdup(given->error.c_str()));
    history = given->history;
    for (const replay::Stage &stage : *history)
      if (!effects::works_on(image, stage.effect))
        return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                              g_strdup_printf(_("Procedure '%s' cannot apply effect %d to a grayscale image: it "
                                                "works on colour. Convert the image with Image > Mode > RGB first."),
                                              prettle_procedure_name, stage.effect));
  } else if (run_mode != GIMP_RUN_INTERACTIVE) {
    PrettleValues &pvals = run.pvals();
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
    // The default effect changes nothing, so Filters > Repeat with nothing
    // stored leaves the image as it was.
    if (pvals.effect == 0)
      return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  }

  // As GIMP's own filters: where the selection misses the layer nothing
  // changes, and no undo step says otherwise.
  if (plugin::selection_misses(drawable))
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  bool written = false;
  plugin::apply(image, run_mode, [&] {
    if (run_mode == GIMP_RUN_INTERACTIVE)
      written = run.write_result();
    else if (history)
      written = run.write_history(*history);
    else
      written = prettle_effect(run);
  });
  if (!written)
    return plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR,
                          g_strdup_printf(_("Procedure '%s' could not write its result into the layer."),
                                          prettle_procedure_name));
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}
