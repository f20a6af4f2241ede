// rimline's dialog: the preview of the framed photo and the frame browser.
#include <libgimp/gimpui.h>

#include "border.h"
#include "rimline.h"
#include "textures.h"
#include "ui_support.h"
#include "work_copy.h"

#include <optional>

static GtkWidget *preview = nullptr;
// The photo reduced to the preview's size, untouched, and the framed copy
// of it that the preview shows.
static std::optional<plugin::PreviewCopy> photo;
static plugin::ScratchImage framed;

// Every pick frames a fresh copy of the reduced photo with the frame reduced
// alike, so that its bands keep their proportion to the photo.
static void do_texture_press()
{
  framed.reset(gimp_image_duplicate(photo->image.get()));
  gimp_image_undo_disable(framed.get());
  if (GimpLayer *layer = plugin::counterpart(framed.get(), GIMP_DRAWABLE(photo->layer)))
    border(layer, pvals.texture, double(gimp_image_get_width(photo->image.get())) / width);
  ui::preview_update(preview, framed.get(), width, height);
}

static gboolean texture_press(GtkWidget *, GdkEventButton *, gpointer pick)
{
  pvals.texture = static_cast<const BorderTexture *>(pick);
  do_texture_press();
  return TRUE;
}

static GtkWidget *titled_column_new(GtkWidget *parent, const char *title)
{
  GtkWidget *column = ui::column_new(parent);
  ui::pack(column, gtk_label_new(title), FALSE);
  return column;
}

gboolean border_dialog(GimpDrawable *drawable)
{
  gimp_ui_init("rimline");
  GtkWidget *dialog = ui::dialog_new("Rimline", "gimp-rimline", rimline_procedure_name);
  GtkWidget *hbox = ui::columns_new(dialog);

  GtkWidget *preview_column = titled_column_new(hbox, "Preview");
  photo = plugin::preview_copy_new(drawable);
  preview = gtk_image_new();
  ui::preview_update(preview, photo->image.get(), width, height);
  gtk_box_pack_start(GTK_BOX(preview_column), preview, TRUE, TRUE, 0);
  gtk_widget_show(preview);

  GtkWidget *texture_column = titled_column_new(hbox, "Textures");
  gtk_widget_set_size_request(texture_column, 320, -1);
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  gtk_box_pack_start(GTK_BOX(texture_column), notebook, FALSE, FALSE, 0);
  browser::create_texture_page(GTK_NOTEBOOK(notebook), "Top", textures, texture_press);
  gtk_widget_show(notebook);

  const gint response = gimp_dialog_run(GIMP_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  framed.reset();
  photo.reset();
  return response == GTK_RESPONSE_OK;
}
