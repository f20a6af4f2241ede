// The prettle dialog: the adjustment notebook, the preview with Reset and
// Effect Opacity, and the effect browser whose clicks stack effects on the
// preview image.
#pragma once

#include <libgimp/gimp.h>
#include <gtk/gtk.h>

#include "catalogue.h"

// Dialog state, one dialog per run.
extern GtkWidget *preview;
// The run's image as the dialog has changed it; its first selected layer is
// the one every effect, opacity and adjustment addresses.
extern GimpImage *preview_image;
// The effect whose layer sits, not yet committed, in the preview image; 0
// for none.
extern gint32 current_effect;
extern GtkWidget *effect_option;
extern GtkWidget *effect_opacity;
extern GtkWidget *effect_notebook;
// When each effect page was built (seconds since the epoch); 0 while unbuilt.
extern gint64 effects_timestamp[catalogue::page_count];

// Builds and shows the dialog for the run's image; the preview image is made
// and the "Basic" effect page built.
GtkWidget *prettle_dialog_new(GimpImage *image);
// Shows the modal dialog; TRUE when the user pressed OK.
gboolean prettle_dialog(GimpImage *image, GimpDrawable *drawable);

// Commits the current effect, if any, into the preview image.
void apply_effect();
// Removes the current effect layer, if any, from the preview image.
void cancel_effect();
void preview_update(GtkWidget *widget);

void effects_switch_page(GtkNotebook *notebook, GtkWidget *page, guint page_num, gpointer data);
gboolean select_effect(GtkWidget *event_box, GdkEventButton *event, gpointer effect);
void effect_opacity_update(GtkRange *range, gpointer data);

// The run's holder of the dialog's scratch images: the preview image and the
// saved image are deleted when it goes, on every way out of the run.
struct DialogImages {
  DialogImages() = default;
  DialogImages(const DialogImages &) = delete;
  DialogImages &operator=(const DialogImages &) = delete;
  ~DialogImages();
};
