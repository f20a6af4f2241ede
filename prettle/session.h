// The session of one prettle run: the run's image and its size, the values
// of the sliders and of a script's call, and the dialog's scratch images
// with the steps that change them.  A Run owns the images and all of the
// session; it is made in the run and handed to whatever needs it.
#pragma once

#include <libgimp/gimp.h>

#include <memory>

#include "plugin_support.h"
#include "values.h"
#include "replay.h"

namespace session {

struct State;

// The session of one run on `drawable` of `image` (by default the image's
// first selected layer; the size read now).  Its scratch images go with it.
class Run {
 public:
  explicit Run(GimpImage *image, GimpDrawable *drawable = nullptr);
  ~Run();
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;

  // The run's image and its size when the run began, and the drawable the
  // run works on.
  GimpImage *image() const;
  GimpDrawable *drawable() const;
  gint width() const;
  gint height() const;

  // The eight slider values and what a non-interactive run applies.
  PrettleValues &pvals();

  // The work image: a scratch image of the (reduced) canvas holding a copy of the run's
  // drawable as a Normal layer at full opacity (plugin::work_copy_new), as the
  // dialog has changed it; its first selected layer is the one every effect,
  // opacity and adjustment addresses, and what OK writes back.  It and the
  // display image are made by the first call that needs one of them, the
  // thumbnails' small copy by the first thumbnail_source() (after them).
  GimpImage *preview_image();

  // Makes the next piece of the reduced copies, each a small part of the
  // work (a strip of a layer or channel, a small layer scaled) so that the
  // dialog can make them between the user's events; true once they all
  // exist.  Whatever needs a copy first makes the rest at once.
  bool make_copies_step();

  // A duplicate of the run's image whose copy of the drawable shows the work
  // image's picture, written back through the run image's selection as OK
  // would write it: the picture the preview shows, with the other layers and
  // the drawable's own mode and opacity.  Brought up to date by
  // refresh_display_image().
  GimpImage *display_image();
  // The display image's copy of the run's drawable.
  GimpLayer *display_layer();
  void refresh_display_image();
  // The preview image before the adjustments now set; every pass restarts
  // from a copy of it.  nullptr while there is none.
  GimpImage *saved_image() const;
  // The effect whose layer sits, not yet committed, in the preview image; 0
  // for none.
  gint32 current_effect() const;

  // Reset: the preview becomes a fresh work copy of the run's drawable, and
  // the saved image goes.
  void restart_from_run_image();

  // The preview image's pixels per pixel of the photo: the dialog works on a
  // copy reduced to the preview's size.
  double preview_scale();

  // What the user did since the dialog opened or since Reset, as OK replays
  // it at full size.
  const replay::History &history() const;
  // A pass's slider values, recorded for the current stage.
  void record_values(const PrettleValues &values);

  // A fresh image thumbnails are made from: the session replayed on a small
  // copy of the drawable; thumbnail_scale() is its pixels per photo pixel.
  plugin::ScratchImage thumbnail_source();
  // The same with `history` in place of the session's steps so far.
  plugin::ScratchImage thumbnail_source(const replay::History &history);
  double thumbnail_scale();

  // The start of an adjustment pass: the saved image is taken from the
  // preview if there is none, and the preview becomes a fresh copy of it
  // with the current effect layer at the opacity last set.  Returns the new
  // preview image.
  GimpImage *restart_from_saved_image();
  void drop_saved_image();

  // Commits the current effect, if any, and puts the effect layer of
  // `effect` on top at 100 %; it becomes the current effect.  The preview
  // stays as the user sees it: the adjustments are part of the picture the
  // new effect works on, and later passes start from the picture that holds
  // the new effect layer.
  void choose_effect(gint32 effect);

  // Whether the current effect's layer waits for the photo's fine detail
  // (effects/fine_detail.h): an effect that needs it, clicked on the photo as
  // it is, shows the plain effect of the reduced copy until the detail is read.
  bool fine_detail_pending() const;
  // Reads the next band of the photo's fine detail, or, once all of it is
  // read, makes the effect layer again from it; true then.  The layer is
  // made in the saved image when there is one (a pass then has to start from
  // it again), else in the preview.
  bool fine_detail_step();
  // Forgets the detail read so far; the effect stays as it is.
  void drop_fine_detail();

  // Sets the current effect layer's opacity (percent); false, and nothing
  // changed, when no effect is current.
  bool set_effect_opacity(gdouble opacity);

  // Merges the current effect layer, if any, down into the preview image;
  // the saved image then goes.
  void commit_effect();
  // Removes the current effect layer, if any; the saved image then goes.
  void cancel_effect();

  // What the preview shows at 50 % and above, in pixels of the run image's
  // canvas (width() x height()), each an RGBA 8-bit pixbuf of the area's
  // size in the image's colour space, transparent where the drawable has
  // no pixel; nullptr for an area not wholly inside the canvas.
  //
  // render_area: `area` of the picture OK would write into the drawable now
  // (the session's history, the current effect at its opacity), rendered
  // from the full-size photo on a crop with the margin the history's blurs
  // need, and written through the run image's selection as OK writes it.
  // The drawable's own pixels in their place: the other layers and the
  // drawable's mode and opacity are not composited.
  plugin::ObjectPtr<GdkPixbuf> render_area(const GeglRectangle &area);
  // The same with `history` in place of the session's.
  plugin::ObjectPtr<GdkPixbuf> render_area(const GeglRectangle &area, const replay::History &history);
  // `area` of the drawable as the run found it.
  plugin::ObjectPtr<GdkPixbuf> photo_area(const GeglRectangle &area);

  // OK: commits the current effect, replays the session on a full-size work
  // copy of the run's drawable with GIMP's progress bar, and writes the result
  // into the drawable through the run image's selection, as the display image
  // showed it.  False when GIMP refused the write.
  bool write_result();
  // The same for a session given as a list (a script's look, Filters >
  // Repeat): OK's write is this one.
  bool write_history(const replay::History &history);

 private:
  // The preview's copies are made on first use, so that the dialog can show
  // its first frame before any of them exists.
  void ensure_copies();

  std::unique_ptr<State> state_;
};

}  // namespace session
