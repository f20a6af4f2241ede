// The frayedge plug-in: registration and the run.
#include "run_state.h"

#include "dialog.h"
#include "masks.h"
#include "plugin_support.h"
#include "ripped_edge.h"
#include "user_textures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

struct Frayedge {
  GimpPlugIn parent_instance;
};
struct FrayedgeClass {
  GimpPlugInClass parent_class;
};

#define FRAYEDGE_TYPE (frayedge_get_type())
GType frayedge_get_type();

static GList *frayedge_query_procedures(GimpPlugIn *plug_in);
static GimpProcedure *frayedge_create_procedure(GimpPlugIn *plug_in, const gchar *name);
static GimpValueArray *frayedge_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                    GimpDrawable **drawables, GimpProcedureConfig *config, gpointer run_data);

G_DEFINE_TYPE(Frayedge, frayedge, GIMP_TYPE_PLUG_IN)

GIMP_MAIN(FRAYEDGE_TYPE)

static void frayedge_class_init(FrayedgeClass *klass)
{
  GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
  plug_in_class->query_procedures = frayedge_query_procedures;
  plug_in_class->create_procedure = frayedge_create_procedure;
  plug_in_class->set_i18n = plugin::set_i18n;
  plugin::set_text_domain("frayedge");
}

static void frayedge_init(Frayedge *)
{
}

static GList *frayedge_query_procedures(GimpPlugIn *)
{
  return plugin::one_procedure(frayedge_procedure_name);
}

static GimpProcedure *frayedge_create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
  if (g_strcmp0(name, frayedge_procedure_name) != 0)
    return nullptr;

  // GIMP names a submenu of its own menus after the path's part: the path
  // is translated here, as the label is.
  GimpProcedure *procedure = plugin::image_procedure_new(
      plug_in, name, frayedge_run, _("_Frayedge..."),
      /* TRANSLATORS: translate only "Border", the submenu's name; the rest names GIMP's own menus. */
      _("<Image>/Filters/Prettle/Border/"));
  gimp_procedure_set_documentation(
      procedure, _("Create an frayedge effect."),
      _("Frayedge is one of the prettle serial plugin.\n\n"
        "Scripts can give the photo its edge without the dialog: run the procedure non-interactively "
        "with \"texture\", the position of a mask on the dialog's \"Top\" page (1 to 15), or with "
        "\"texture-file\", a picture file to use as the mask (white keeps the photo, dark shows the "
        "colour), together with \"color\" (default white) and \"opacity\" in percent (default 100). "
        "Without a mask the run changes nothing."),
      name);

  gimp_procedure_add_int_argument(procedure, "texture", _("Texture"),
                                  _("Position of the mask on the \"Top\" page, 1 to 15, for a non-interactive "
                                    "run; 0 for none"),
                                  0, top_texture_count, 0, G_PARAM_READWRITE);
  gimp_procedure_add_string_argument(procedure, "texture-file", _("Texture file"),
                                     _("A picture file to use as the mask in a non-interactive run"), "",
                                     G_PARAM_READWRITE);
  // GIMP queries the procedure before GEGL is up; a colour needs it.
  gegl_init(nullptr, nullptr);
  plugin::ObjectPtr<GeglColor> white{gegl_color_new("white")};
  gimp_procedure_add_color_argument(procedure, "color", _("Color"),
                                    _("Border colour for a non-interactive run"), FALSE, white.get(),
                                    G_PARAM_READWRITE);
  gimp_procedure_add_double_argument(procedure, "opacity", _("Opacity"),
                                     _("Border opacity in percent, for a non-interactive run"), 0.0, 100.0, 100.0,
                                     G_PARAM_READWRITE);
  // What the picture in "texture-file" decoded to when the dialog last used
  // it, kept by GIMP with the dialog's last values: Repeat refuses a picture
  // that has changed since.
  gimp_procedure_add_string_aux_argument(procedure, "texture-file-digest", _("Texture file digest"),
                                         _("SHA-256 of the mask pixels last picked from \"texture-file\""), "",
                                         G_PARAM_READWRITE);
  // Set when the arguments hold what an OK'd dialog applied: only then do
  // Re-show and Repeat take the mask, colour and opacity from them.
  gimp_procedure_add_boolean_aux_argument(procedure, "from-dialog", _("From the dialog"),
                                          _("The arguments hold the mask, colour and opacity last applied in the "
                                            "dialog"),
                                          FALSE, G_PARAM_READWRITE);
  return procedure;
}

// GIMP 3.0 hands callers the colour's default as transparent black: a
// border colour has no alpha, so that stands for the default, white.
static void read_color(GimpProcedureConfig *config)
{
  GeglColor *color = nullptr;
  g_object_get(config, "color", &color, "opacity", &fvals.opacity, nullptr);
  fvals.color.reset(color);
  gdouble rgba[4] = {0.0, 0.0, 0.0, 0.0};
  if (fvals.color)
    gegl_color_get_rgba(fvals.color.get(), &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  if (rgba[0] == 0.0 && rgba[1] == 0.0 && rgba[2] == 0.0 && rgba[3] == 0.0)
    fvals.color.reset(gegl_color_new("white"));
}

// Whether a colour kept with the last values can be the border colour: the
// dialog keeps an opaque colour, and GIMP hands on as none, or as the
// default (transparent black on GIMP 3.0), a colour it could not read.
static bool readable_color(GeglColor *color)
{
  if (!color)
    return false;
  gdouble rgba[4] = {0.0, 0.0, 0.0, 0.0};
  gegl_color_get_rgba(color, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  return std::all_of(std::begin(rgba), std::end(rgba), [](gdouble v) { return std::isfinite(v); }) &&
         std::abs(rgba[3] - 1.0) < 1e-6;
}

// A fingerprint of a mask's decoded pixels: its size, its channels and every
// row without padding.
static gchar *mask_digest(GdkPixbuf *pixels)
{
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum{g_checksum_new(G_CHECKSUM_SHA256),
                                                                         g_checksum_free};
  const gint shape[3] = {gdk_pixbuf_get_width(pixels), gdk_pixbuf_get_height(pixels),
                         gdk_pixbuf_get_n_channels(pixels)};
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar *>(shape), sizeof shape);
  const guint8 *rows = gdk_pixbuf_read_pixels(pixels);
  const gint stride = gdk_pixbuf_get_rowstride(pixels);
  for (gint y = 0; y < shape[1]; ++y)
    g_checksum_update(checksum.get(), rows + gsize(y) * gsize(stride), gssize(shape[0]) * shape[2]);
  return g_strdup(g_checksum_get_string(checksum.get()));
}

// Takes the mask, colour and opacity that the dialog last applied, as GIMP
// kept them in `config`, into `fvals`.  The picture file is decoded anew and
// must give the pixels it gave then; when it is gone, unreadable or changed,
// or a stored value is not one the dialog keeps, the pick stays empty and
// the reason is returned.
static gchar *restore_last_values(GimpProcedureConfig *config)
{
  gboolean from_dialog = FALSE;
  g_object_get(config, "from-dialog", &from_dialog, nullptr);
  if (!from_dialog)
    return nullptr;
  gint position = 0;
  gchar *file = nullptr;
  gchar *digest = nullptr;
  g_object_get(config, "texture", &position, "texture-file", &file, "texture-file-digest", &digest, nullptr);
  plugin::GFreePtr<gchar> path{file};
  plugin::GFreePtr<gchar> kept_digest{digest};
  GeglColor *color = nullptr;
  g_object_get(config, "color", &color, nullptr);
  plugin::ObjectPtr<GeglColor> stored{color};
  if (!readable_color(stored.get()))
    return g_strdup(_("The border colour stored with the last values cannot be read."));
  read_color(config);
  if (!path || !path.get()[0]) {
    // 0 is an OK without a mask, which changes nothing; GIMP's library
    // gives 0 for a stored position outside 1 to 15 as well, as for one
    // never stored.
    if (position > 0 && position <= top_texture_count)
      fvals.texture = top_textures[position - 1];
    return nullptr;
  }
  plugin::GFreePtr<gchar> shown{g_filename_display_name(path.get())};
  GError *error = nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixels{browser::decode_user_picture(path.get(), 0, nullptr, &error)};
  if (!pixels) {
    gchar *reason = g_strdup_printf(_("The picture used last time, \"%s\", has gone or cannot be read: %s"),
                                    shown.get(), error->message);
    g_error_free(error);
    return reason;
  }
  plugin::GFreePtr<gchar> now{mask_digest(pixels.get())};
  if (g_strcmp0(now.get(), kept_digest.get()) != 0)
    return g_strdup_printf(_("The picture used last time, \"%s\", has changed since."), shown.get());
  fvals.custom_texture = std::move(path);
  fvals.custom_pixels = std::move(pixels);
  return nullptr;
}

// Keeps what OK applied in `config`, which GIMP stores after the run for the
// next dialog and for Repeat.
static void store_last_values(GimpProcedureConfig *config)
{
  gint position = 0;
  for (gint i = 0; i < top_texture_count; ++i)
    if (fvals.texture && top_textures[gsize(i)] == fvals.texture)
      position = i + 1;
  plugin::GFreePtr<gchar> digest{fvals.custom_pixels ? mask_digest(fvals.custom_pixels.get()) : g_strdup("")};
  g_object_set(config, "texture", position, "texture-file", fvals.custom_texture ? fvals.custom_texture.get() : "",
               "texture-file-digest", digest.get(), "opacity", fvals.opacity, "from-dialog", TRUE, nullptr);
  if (fvals.color)
    g_object_set(config, "color", fvals.color.get(), nullptr);
}

// Reads the arguments of a non-interactive run into `fvals`; returns the
// calling error when they cannot be used.
static GimpValueArray *frayedge_read_arguments(GimpProcedure *procedure, GimpProcedureConfig *config)
{
  gint position = 0;
  gchar *file = nullptr;
  g_object_get(config, "texture", &position, "texture-file", &file, nullptr);
  plugin::GFreePtr<gchar> path{file};
  read_color(config);
  const bool has_file = path && path.get()[0];
  if (position != 0 && has_file)
    return plugin::refuse(procedure, GIMP_PDB_CALLING_ERROR,
                          g_strdup_printf(_("Procedure '%s' takes either \"texture\" or \"texture-file\", not both."),
                                          frayedge_procedure_name));
  if (has_file) {
    // Decoded once, here; the run uses these pixels.
    GError *error = nullptr;
    fvals.custom_pixels.reset(browser::decode_user_picture(path.get(), 0, nullptr, &error));
    if (!fvals.custom_pixels) {
      plugin::GFreePtr<gchar> shown{g_filename_display_name(path.get())};
      plugin::GFreePtr<gchar> refused{
          g_strdup_printf(_("Procedure '%s' cannot read \"%s\" as a picture."), frayedge_procedure_name, shown.get())};
      gchar *message = g_strconcat(refused.get(), " ", error->message, nullptr);
      g_error_free(error);
      return plugin::refuse(procedure, GIMP_PDB_CALLING_ERROR, message);
    }
    fvals.custom_texture = std::move(path);
  } else if (position != 0) {
    fvals.texture = top_textures[position - 1];
  }
  return nullptr;
}

static GimpValueArray *frayedge_run(GimpProcedure *procedure, GimpRunMode run_mode, GimpImage *image,
                                    GimpDrawable **drawables, GimpProcedureConfig *config, gpointer)
{
  image_ID = image;
  GimpDrawable *drawable = nullptr;
  if (GimpValueArray *refused = plugin::check_one_workable_drawable(procedure, drawables, &drawable))
    return refused;
  width = gimp_image_get_width(image);
  height = gimp_image_get_height(image);

  GimpValueArray *result = nullptr;
  if (run_mode == GIMP_RUN_INTERACTIVE) {
    // The dialog opens with the last choice; a picture that cannot be used
    // again is said under the masks.
    plugin::GFreePtr<gchar> note{restore_last_values(config)};
    if (!frayedge_dialog(drawable, note.get()))
      result = gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
    else
      store_last_values(config);
  } else if (run_mode == GIMP_RUN_WITH_LAST_VALS) {
    // Repeat: the last values, or nothing before any; work that cannot be
    // done as it was is refused, never reported as done.
    if (gchar *reason = restore_last_values(config))
      result = plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR, reason);
  } else if (run_mode == GIMP_RUN_NONINTERACTIVE) {
    result = frayedge_read_arguments(procedure, config);
  }

  if (!result) {
    // The edge is composed before anything of the image is touched: a run
    // that would change nothing leaves no undo step and a clean image clean.
    const EdgeOutcome outcome = frayedge(drawable, drawable, fvals);
    if (outcome.what == EdgeOutcome::What::refused)
      result = plugin::refuse(procedure, GIMP_PDB_EXECUTION_ERROR, g_strdup(outcome.reason.c_str()));
    else if (outcome.what == EdgeOutcome::What::written && run_mode != GIMP_RUN_NONINTERACTIVE)
      gimp_displays_flush();
  }
  // The colour and the picture go while GEGL and GIMP's connection are up.
  fvals = {};
  return result ? result : gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}
