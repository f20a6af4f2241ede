// The dialog keeps what the user did as a list and OK replays it at full
// size: the pixels OK writes are those the full-size preview made step by
// step, and those of scripts run one effect at a time.  Thumbnails made on
// a small copy stay close to the full-size result seen at that size.
#include "gimp_test_support.h"
#include "prettle_dialog_support.h"

#include "adjustments.h"
#include "catalogue.h"
#include "dialog.h"
#include "effects/engine.h"
#include "effects/fine_detail.h"
#include "values.h"
#include "session.h"
#include "thumbnails.h"
#include "ui_support.h"
#include "work_copy.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace gimp_test;

constexpr const char *prettle = "plug-in-prettle";

// One thing the user does: click an effect, move Effect Opacity or a
// slider, or press Reset.
struct Action {
  enum Kind { click, opacity, slider, reset } kind;
  double value = 0;  // effect id, opacity or slider value
  SliderField field = &PrettleValues::brightness;
};

void play(PrettleDialog &dialog, const Action &action)
{
  switch (action.kind) {
    case Action::click:
      select_effect(dialog, gint32(action.value));
      break;
    case Action::opacity:
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), action.value);
      break;
    case Action::slider:
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, action.field)), action.value);
      adjustment_flush(dialog.sliders);
      break;
    case Action::reset:
      reset_pressed(dialog);
      break;
  }
}

struct Session {
  const char *what;
  std::vector<Action> actions;
  bool scriptable;  // effects and opacities only: the same as scripts run in turn
};

const Session sessions[] = {
    {"one effect", {{Action::click, 14}}, true},
    {"three stacked at different opacities",
     {{Action::click, 2}, {Action::opacity, 40}, {Action::click, 70}, {Action::opacity, 75}, {Action::click, 36},
      {Action::opacity, 55}},
     true},
    {"effects plus sliders",
     {{Action::slider, 30, &PrettleValues::brightness},
      {Action::click, 14},
      {Action::slider, 20, &PrettleValues::saturation},
      {Action::slider, 25, &PrettleValues::definition},
      {Action::opacity, 60},
      {Action::click, 1},
      {Action::slider, -15, &PrettleValues::contrast},
      {Action::slider, 12, &PrettleValues::yellow_blue}},
     false},
    {"Reset in between",
     {{Action::click, 10}, {Action::slider, 40, &PrettleValues::hue}, {Action::reset}, {Action::click, 2},
      {Action::opacity, 30}},
     true},
};

// On a photo no larger than the preview the dialog works at full size: the
// picture it built click by click is what OK now computes from the list.
TEST(PrettleDialog, OkReplaysTheSessionAsTheFullSizePreviewBuiltIt)
{
  for (const Session &s : sessions) {
    SCOPED_TRACE(s.what);
    Image image = photo(300, 200);
    Dialog dialog{image.image.get()};
    ASSERT_EQ(dialog.run.preview_scale(), 1.0);
    for (const Action &action : s.actions)
      play(dialog, action);
    apply_effect(dialog);
    const std::vector<Pixel> built = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(dialog.run.preview_image())));
    ASSERT_TRUE(dialog.run.write_result());
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(image.layer)), built), 0);
  }
}

// On a photo larger than the preview the dialog works on a reduced copy;
// OK writes what scripts applying the same effects in turn write.
TEST(PrettleDialog, OkOnALargePhotoWritesWhatScriptsWrite)
{
  for (const Session &s : sessions) {
    if (!s.scriptable)
      continue;
    SCOPED_TRACE(s.what);
    Image dialog_run = photo(1200, 800), script_run = photo(1200, 800);
    {
      Dialog dialog{dialog_run.image.get()};
      ASSERT_LT(dialog.run.preview_scale(), 0.5);
      for (const Action &action : s.actions)
        play(dialog, action);
      ASSERT_TRUE(dialog.run.write_result());
    }
    // The effects that survive a Reset, each at its last opacity.
    std::vector<std::pair<int, double>> applied;
    for (const Action &action : s.actions) {
      if (action.kind == Action::reset)
        applied.clear();
      else if (action.kind == Action::click)
        applied.push_back({int(action.value), 100.0});
      else if (action.kind == Action::opacity && !applied.empty())
        applied.back().second = action.value;
    }
    for (auto [effect, opacity] : applied)
      ASSERT_EQ(run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, script_run.image.get(),
                                    {GIMP_DRAWABLE(script_run.layer)}, effect, opacity)
                    .status,
                GIMP_PDB_SUCCESS);
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(dialog_run.layer)), pixels(GIMP_DRAWABLE(script_run.layer))), 0);
  }
}

// A pixbuf as RGB rows of `w` x `h`.
std::vector<Pixel> pixbuf_pixels(GdkPixbuf *pixbuf, int &w, int &h)
{
  w = gdk_pixbuf_get_width(pixbuf);
  h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar *data = gdk_pixbuf_get_pixels(pixbuf);
  std::vector<Pixel> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar *q = data + y * stride + x * channels;
      p.push_back({q[0], q[1], q[2], 255});
    }
  return p;
}

// The thumbnail of an image as RGB rows of `w` x `h`.
std::vector<Pixel> thumbnail_of(GimpImage *image, int &w, int &h)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{
      gimp_image_get_thumbnail(image, ui::thumbnail_size, ui::thumbnail_size, GIMP_PIXBUF_SMALL_CHECKS)};
  return pixbuf_pixels(pixbuf.get(), w, h);
}

// The mean of each `block` x `block` square of a `w`-wide picture.
std::vector<Pixel> area_reduced(const std::vector<Pixel> &p, int w, int block)
{
  const int h = int(p.size()) / w, rw = w / block, rh = h / block;
  std::vector<Pixel> r;
  for (int y = 0; y < rh; ++y)
    for (int x = 0; x < rw; ++x) {
      double sum[3] = {};
      for (int dy = 0; dy < block; ++dy)
        for (int dx = 0; dx < block; ++dx)
          for (int c = 0; c < 3; ++c)
            sum[c] += p[(y * block + dy) * w + x * block + dx][c];
      const double n = double(block) * block;
      r.push_back({int(std::lround(sum[0] / n)), int(std::lround(sum[1] / n)), int(std::lround(sum[2] / n)), 255});
    }
  return r;
}

double mean_difference(const std::vector<Pixel> &a, const std::vector<Pixel> &b)
{
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c)
      sum += std::abs(a[i][c] - b[i][c]);
  return sum / (3.0 * a.size());
}

// The effect in a copy of `image`, merged, as its thumbnail.
std::vector<Pixel> effect_thumbnail(GimpImage *image, gint32 effect, double scale, int &w, int &h,
                                    const effects::FineDetail *detail = nullptr)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  effects::run_effect(copy.get(), effect, scale, detail);
  gimp_image_merge_down(copy.get(), plugin::first_selected_layer(copy.get()), GIMP_EXPAND_AS_NECESSARY);
  return thumbnail_of(copy.get(), w, h);
}

// A reduced copy grades Meiru Color (38) in Lab in this process; the
// procedures' round trip at full size gives the same colours, alpha included.
TEST(PrettleThumbnails, TheLabTripInThisProcessMatchesTheProcedures)
{
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    Image image = photo(96, 64, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, alpha);
    std::vector<Pixel> results[2];
    for (double scale : {1.0, 0.5}) {
      plugin::ScratchImage copy{gimp_image_duplicate(image.image.get())};
      effects::run_effect(copy.get(), 38, scale);
      results[scale < 1.0] = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(copy.get())));
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(image.layer)), results[0]), 20);
    EXPECT_LE(max_difference(results[0], results[1]), 1);
  }
}

// Against the full-size result reduced by area averaging to the thumbnail's
// size, a thumbnail from the small copy is at most 2 levels (mean) further
// off than one taken from the full-size result.  Christmas Eve (54)
// overlays a colour, whose kink at mid grey the photo's 4-pixel stripes
// cross: the mean of the overlaid stripes is not the overlay of their mean,
// so its thumbnail reads the photo's fine detail, as the browser's does.
TEST(PrettleThumbnails, FromTheSmallCopyCloseToTheFullSizeResult)
{
  for (int w : {640, 1600}) {
    const int h = w * 3 / 4, block = w / ui::thumbnail_size;
    Image image = photo(w, h);
    session::Run run{image.image.get()};
    run.restart_from_run_image();
    const plugin::ScratchImage small = run.thumbnail_source();
    plugin::WorkCopy full = plugin::work_copy_new(GIMP_DRAWABLE(image.layer));
    GimpDrawable *small_layer = GIMP_DRAWABLE(plugin::first_selected_layer(small.get()));
    const effects::FineDetail detail = effects::fine_detail(
        GIMP_DRAWABLE(image.layer), gimp_drawable_get_width(small_layer), gimp_drawable_get_height(small_layer));
    std::string failing;
    for (int page = 0; page < catalogue::page_count; ++page)
      for (gint32 effect : catalogue::page(page).effects) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << ", effect " << effect);
        plugin::ScratchImage result{gimp_image_duplicate(full.image.get())};
        effects::run_effect(result.get(), effect);
        GimpLayer *merged =
            gimp_image_merge_down(result.get(), plugin::first_selected_layer(result.get()), GIMP_EXPAND_AS_NECESSARY);
        const std::vector<Pixel> reference = area_reduced(pixels(GIMP_DRAWABLE(merged)), w, block);
        int tw = 0, th = 0, sw = 0, sh = 0;
        const std::vector<Pixel> today = thumbnail_of(result.get(), tw, th);
        const std::vector<Pixel> reduced = effect_thumbnail(small.get(), effect, run.thumbnail_scale(), sw, sh,
                                                             effects::uses_fine_detail(effect) ? &detail : nullptr);
        ASSERT_EQ(tw, w / block);
        ASSERT_EQ(sw, tw);
        ASSERT_EQ(sh, th);
        ASSERT_EQ(reference.size(), today.size());
        const double today_off = mean_difference(today, reference), reduced_off = mean_difference(reduced, reference);
        if (reduced_off > today_off + 2.0)
          failing += " " + std::to_string(effect) + " ";
        if (effects::uses_fine_detail(effect))
          std::printf("thumbnail %4d px, effect %d: %.2f levels off, %.2f allowed\n", w, effect, reduced_off,
                      today_off + 2.0);
        EXPECT_LE(reduced_off, today_off + 2.0);
      }
    std::printf("thumbnail %4d px: beyond the tolerance:%s\n", w, failing.c_str());
  }
}

// The picture in the browser cell of `effect` on the page shown, nullptr
// while it has none.
GdkPixbuf *cell_picture(const PrettleDialog &dialog, gint32 effect)
{
  GtkNotebook *notebook = GTK_NOTEBOOK(dialog.widgets.effect_notebook);
  GtkWidget *box = gtk_notebook_get_nth_page(notebook, gtk_notebook_get_current_page(notebook));
  GdkPixbuf *found = nullptr;
  GList *boxes = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget *table = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(boxes->data))));
  g_list_free(boxes);
  GList *icons = gtk_container_get_children(GTK_CONTAINER(table));
  for (GList *icon = icons; icon; icon = icon->next) {
    GList *parts = gtk_container_get_children(GTK_CONTAINER(icon->data));
    if (g_strcmp0(gtk_label_get_text(GTK_LABEL(parts->next->data)), catalogue::label(effect)) == 0)
      found = gtk_image_get_pixbuf(GTK_IMAGE(gtk_bin_get_child(GTK_BIN(parts->data))));
    g_list_free(parts);
  }
  g_list_free(icons);
  return found;
}

// Christmas Eve's cell reads the photo's fine detail a band per call of the
// idle work, between the other cells' thumbnails, and then shows what the
// tolerance test measures; closing the dialog meanwhile leaves no image.
TEST(PrettleDialog, ChristmasEveCellShowsTheOverlayOfThePhotosFineDetail)
{
  constexpr int fashion = 3;
  Image image = photo(2400, 1800);  // three bands
  const int images_before = image_count();
  {
    Dialog dialog{image.image.get()};
    gtk_widget_show_all(gtk_widget_get_toplevel(dialog.widgets.effect_notebook));
    gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), fashion);
    // Night View (56) comes after Christmas Eve in the queue.
    for (int i = 0; i < 10000 && !cell_picture(dialog, 56); ++i)
      g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(cell_picture(dialog, 56));
    EXPECT_FALSE(cell_picture(dialog, 54));
    EXPECT_TRUE(thumbnails::pending(dialog.thumbnails));
    gtk_widget_destroy(dialog.window);
    EXPECT_FALSE(thumbnails::pending(dialog.thumbnails));
  }
  EXPECT_EQ(image_count(), images_before);

  Dialog dialog{image.image.get()};
  gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), fashion);
  thumbnails::finish(dialog.thumbnails);
  ASSERT_TRUE(cell_picture(dialog, 54));
  int w = 0, h = 0, sw = 0, sh = 0;
  const std::vector<Pixel> cell = pixbuf_pixels(cell_picture(dialog, 54), w, h);
  const plugin::ScratchImage small = dialog.run.thumbnail_source();
  GimpDrawable *small_layer = GIMP_DRAWABLE(plugin::first_selected_layer(small.get()));
  const effects::FineDetail detail = effects::fine_detail(
      GIMP_DRAWABLE(image.layer), gimp_drawable_get_width(small_layer), gimp_drawable_get_height(small_layer));
  const std::vector<Pixel> expected = effect_thumbnail(small.get(), 54, dialog.run.thumbnail_scale(), sw, sh, &detail);
  ASSERT_EQ(sw, w);
  ASSERT_EQ(sh, h);
  EXPECT_EQ(max_difference(cell, expected), 0);
  const std::vector<Pixel> plain = effect_thumbnail(small.get(), 54, dialog.run.thumbnail_scale(), sw, sh);
  EXPECT_GT(mean_difference(cell, plain), 2.0) << "the stripes' overlay, seen at the cell's size";

  // Made again on a click's effect, and after Reset from the fine detail once more.
  select_effect(dialog, 14);
  thumbnails::finish(dialog.thumbnails);
  EXPECT_GT(mean_difference(pixbuf_pixels(cell_picture(dialog, 54), w, h), expected), 10.0) << "on Gothic Style";
  reset_pressed(dialog);
  thumbnails::finish(dialog.thumbnails);
  EXPECT_EQ(max_difference(pixbuf_pixels(cell_picture(dialog, 54), w, h), expected), 0) << "on the photo again";
}

// A look's merges on the thumbnails' small copy would leave it with alpha,
// opaque; the copy goes without: every cell of every page shows what its
// effect makes of the copy as the merges left it, alpha and all.  Retro
// LOMO's grain (13) reaches alpha where there is one; the cell comes from
// the copy without it, as OK writes into an opaque photo, 1 level apart.
TEST(PrettleDialog, EveryCellOfAReshownDialogIsItsEffectOnTheLooksCopy)
{
  Image image = photo(600, 400);
  const replay::History look{replay::Stage{}, replay::Stage{2, 70.0, {}},
                             replay::Stage{14, 50.0, {.brightness = 20}}};
  Dialog dialog{image.image.get(), nullptr, look};
  start_flush(dialog);
  const plugin::ScratchImage source = dialog.run.thumbnail_source();
  GimpLayer *merged = plugin::first_selected_layer(source.get());
  ASSERT_FALSE(gimp_drawable_has_alpha(GIMP_DRAWABLE(merged)));
  gimp_layer_add_alpha(merged);
  for (int page = 0; page < catalogue::page_count; ++page) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(dialog.widgets.effect_notebook), page);
    thumbnails::finish(dialog.thumbnails);
    for (gint32 effect : catalogue::page(page).effects) {
      SCOPED_TRACE(testing::Message() << "effect " << effect);
      GdkPixbuf *cell = cell_picture(dialog, effect);
      ASSERT_TRUE(cell);
      int w = 0, h = 0, ew = 0, eh = 0;
      const std::vector<Pixel> shown = pixbuf_pixels(cell, w, h);
      const std::vector<Pixel> expected = effect_thumbnail(source.get(), effect, dialog.run.thumbnail_scale(), ew, eh);
      ASSERT_EQ(ew, w);
      ASSERT_EQ(eh, h);
      EXPECT_LE(max_difference(shown, expected), effect == 13 ? 1 : 0);
    }
  }
}

}  // namespace

namespace {

// What OK writes for `history` on a copy of `photo`.
std::vector<Pixel> ok_result(GimpLayer *photo, const replay::History &history)
{
  plugin::WorkCopy full = plugin::work_copy_new(GIMP_DRAWABLE(photo));
  replay::apply(full.image.get(), history, 1.0);
  return pixels(GIMP_DRAWABLE(plugin::first_selected_layer(full.image.get())));
}

std::vector<Pixel> preview_pixels(PrettleDialog &dialog)
{
  return pixels(GIMP_DRAWABLE(dialog.run.display_layer()));
}

void read_fine_detail(const PrettleDialog &dialog)
{
  for (int i = 0; i < 1000 && dialog.run.fine_detail_pending(); ++i)
    g_main_context_iteration(nullptr, FALSE);
  ASSERT_FALSE(dialog.run.fine_detail_pending());
}

}  // namespace

// A click on Christmas Eve shows at once the plain Overlay of the preview's
// copy and then, the photo's fine detail read a band per idle call, what OK
// makes seen at the preview's size: within the thumbnails' tolerance of
// OK's result reduced by area averaging, where GIMP's own reduction of that
// result to the preview's size stands for today's error.  Effect Opacity
// moved meanwhile stays as it is.
TEST(PrettleDialog, ChristmasEvePreviewShowsWhatOkMakes)
{
  constexpr int w = 2400, h = 1800, block = 5;  // a 480 x 360 preview, three bands
  Image image = photo(w, h);
  const int images_before = image_count();
  const std::vector<Pixel> ok = ok_result(image.layer, {replay::Stage{}, replay::Stage{54, 60.0, {}}});
  const std::vector<Pixel> reference = area_reduced(ok, w, block);
  double allowed = 0;
  {
    plugin::WorkCopy full = plugin::work_copy_new(GIMP_DRAWABLE(image.layer));
    put(GIMP_DRAWABLE(full.layer), ok);
    plugin::ObjectPtr<GdkPixbuf> scaled{
        gimp_image_get_thumbnail(full.image.get(), w / block, w / block, GIMP_PIXBUF_SMALL_CHECKS)};
    int sw = 0, sh = 0;
    const std::vector<Pixel> today = pixbuf_pixels(scaled.get(), sw, sh);
    ASSERT_EQ(sw * sh, int(reference.size()));
    allowed = mean_difference(today, reference) + 2.0;
  }
  {
    Dialog dialog{image.image.get()};
    ASSERT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(dialog.run.display_layer())), w / block);
    select_effect(dialog, 54);
    ASSERT_TRUE(dialog.run.fine_detail_pending());
    g_main_context_iteration(nullptr, FALSE);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.widgets.effect_opacity), 60.0);
    const double plain = mean_difference(preview_pixels(dialog), reference);
    read_fine_detail(dialog);
    const double shown = mean_difference(preview_pixels(dialog), reference);
    std::printf("Christmas Eve's preview: %.2f levels off, %.2f with the plain Overlay, %.2f allowed\n", shown, plain,
                allowed);
    EXPECT_GT(plain, allowed) << "the plain Overlay shows until the detail is read";
    EXPECT_LE(shown, allowed);
  }
  EXPECT_EQ(image_count(), images_before);
}

// A slider pass during the read starts again, once the read is done, from
// the layer the detail made: the preview is then what the same pass shows
// after the read.  A click elsewhere drops the read, and so does closing,
// leaving no image.
TEST(PrettleDialog, ChristmasEvesReadMeetsPassesClicksAndClosing)
{
  Image image = photo(2400, 1800);
  const auto brighten = [](PrettleDialog &dialog) {
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(adjustment_slider(dialog.sliders, &PrettleValues::brightness)), 20);
    adjustment_flush(dialog.sliders);
  };
  std::vector<Pixel> pass_after_read;
  {
    Dialog dialog{image.image.get()};
    select_effect(dialog, 54);
    read_fine_detail(dialog);
    brighten(dialog);
    pass_after_read = preview_pixels(dialog);
  }
  {
    Dialog dialog{image.image.get()};
    select_effect(dialog, 54);
    g_main_context_iteration(nullptr, FALSE);
    brighten(dialog);
    ASSERT_TRUE(dialog.run.fine_detail_pending());
    read_fine_detail(dialog);
    EXPECT_EQ(max_difference(preview_pixels(dialog), pass_after_read), 0);
  }
  {
    Dialog dialog{image.image.get()};
    select_effect(dialog, 54);
    g_main_context_iteration(nullptr, FALSE);
    select_effect(dialog, 2);
    EXPECT_FALSE(dialog.run.fine_detail_pending());
  }
  const int images_before = image_count();
  {
    Dialog dialog{image.image.get()};
    select_effect(dialog, 54);
    g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(dialog.run.fine_detail_pending());
  }
  for (int i = 0; i < 10; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(image_count(), images_before);
}
