// A user at the Prettle dialog: a real interactive run of plug-in-prettle,
// driven by xdotool on GIMP's display, and what GIMP's image holds after it.
#include "gimp_test_support.h"

#include "replay.h"
#include "work_copy.h"

#include <numeric>
#include <string>

namespace {

using namespace gimp_test;

double mean(const std::vector<Pixel> &p)
{
  double sum = 0;
  for (const Pixel &q : p)
    sum += q[0] + q[1] + q[2];
  return sum / (3.0 * p.size());
}

TEST(PrettleDialogAsAUser, RunsEndAsTheUserChose)
{
  enum class Outcome { unchanged, inverted_and_brighter, pasted_back_as_it_was };
  struct Case {
    const char *what;
    std::vector<std::string> actions;
    GimpPDBStatusType status;
    Outcome outcome;
  };
  const Case cases[] = {
      {"Invert, Brightness up, OK",
       {"shot:basic-page", "lomo-tab", "shot:lomo-page", "basic-tab", "invert", "brightness", "color-tab",
        "shot:color-page", "ok"},
       GIMP_PDB_SUCCESS, Outcome::inverted_and_brighter},
      {"two effects stacked, then Cancel",
       {"warm", "invert", "opacity", "shot:stacked", "cancel"}, GIMP_PDB_CANCEL, Outcome::unchanged},
      {"Brightness up, window closed", {"brightness", "close"}, GIMP_PDB_CANCEL, Outcome::unchanged},
      {"OK at once", {"ok"}, GIMP_PDB_SUCCESS, Outcome::pasted_back_as_it_was},
      {"a double click on Invert inverts twice, then OK", {"double-invert", "ok"}, GIMP_PDB_SUCCESS,
       Outcome::pasted_back_as_it_was},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(600, 400);
    gimp_image_clean_all(image.image.get());
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const int images_before = image_count();
    bool driven = false;
    // Each run opens as in a fresh profile, not with the last one's look.
    forget_last_values("plug-in-prettle");
    const Result result =
        run_as_user("plug-in-prettle", DRIVE_DIALOG, image.image.get(), GIMP_DRAWABLE(image.layer), c.actions, driven);
    EXPECT_TRUE(driven) << "the driver could not play every action";
    EXPECT_EQ(result.status, c.status) << result.message;
    EXPECT_EQ(image_count(), images_before) << "the run left a scratch image";
    ASSERT_EQ(layer_count(image.image.get()), 1);
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    switch (c.outcome) {
      case Outcome::unchanged:
        EXPECT_EQ(max_difference(after, before), 0);
        EXPECT_FALSE(gimp_image_is_dirty(image.image.get())) << "no undo step";
        break;
      case Outcome::pasted_back_as_it_was:
        EXPECT_EQ(max_difference(after, before), 0);
        EXPECT_TRUE(gimp_image_is_dirty(image.image.get())) << "the paste is one undo step";
        break;
      case Outcome::inverted_and_brighter: {
        std::vector<Pixel> inverted = before;
        for (Pixel &p : inverted)
          for (int ch = 0; ch < 3; ++ch)
            p[ch] = 255 - p[ch];
        int darker = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
          for (int ch = 0; ch < 3; ++ch)
            darker += after[i][ch] < inverted[i][ch] - 1;
        EXPECT_EQ(darker, 0) << "brightening an inverted photo darkens nothing";
        EXPECT_GT(mean(after), mean(inverted) + 10);
        break;
      }
    }
  }
}

struct LayerState {
  int x, y, w, h;
  GimpLayerMode mode;
  double opacity;
  bool operator==(const LayerState &) const = default;
};
LayerState layer_state(GimpLayer *layer)
{
  LayerState s{0, 0, gimp_drawable_get_width(GIMP_DRAWABLE(layer)), gimp_drawable_get_height(GIMP_DRAWABLE(layer)),
               gimp_layer_get_mode(layer), gimp_layer_get_opacity(layer)};
  gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &s.x, &s.y);
  return s;
}

// The layer set-ups of the report on a 600 x 400 photo: a 300 x 200
// layer at (250, 180), a selection, a Multiply layer at 60 %.
struct Scene {
  Image image;
  GimpLayer *layer;
};
struct Placement {
  const char *what;
  bool small_layer;
  bool selection;
  GimpLayerMode mode;
  double opacity;
};
Scene scene(const Placement &p)
{
  Image image = photo(600, 400);
  GimpLayer *layer = image.layer;
  if (p.small_layer) {
    layer = add_layer(image.image.get(), 300, 200, 250, 180);
    gimp_layer_set_mode(layer, p.mode);
    gimp_layer_set_opacity(layer, p.opacity);
  }
  if (p.selection)
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 100, 80, 300, 200);
  return {std::move(image), layer};
}

// Clicked by a user and run by a script: the same pixels, in the layer's own
// bounds, only inside the selection, the layer's mode and opacity kept.
TEST(PrettleDialogAsAUser, OkWritesTheEffectWhereTheLayerIsAsAScriptDoes)
{
  const Placement placements[] = {
      {"300 x 200 layer at (250, 180)", true, false, GIMP_LAYER_MODE_NORMAL, 100.0},
      {"selection", false, true, GIMP_LAYER_MODE_NORMAL, 100.0},
      {"Multiply layer at 60 %", true, false, GIMP_LAYER_MODE_MULTIPLY, 60.0},
  };
  struct Effect {
    gint32 id;
    std::vector<std::string> clicks;
  };
  const Effect effects[] = {
      {14, {"lomo-tab", "gothic-style"}},
      {70, {"art-tab", "tv-lines"}},
      {72, {"art-tab", "relief"}},
  };
  for (const Placement &p : placements)
    for (const Effect &e : effects) {
      SCOPED_TRACE(testing::Message() << p.what << ", effect " << e.id);
      Scene user = scene(p);
      GimpImage *image = user.image.image.get();
      const LayerState before = layer_state(user.layer);
      const std::vector<Pixel> original = pixels(GIMP_DRAWABLE(user.layer));
      const int layers = layer_count(image);
      std::vector<std::string> actions = e.clicks;
      actions.push_back("ok");
      bool driven = false;
      // Each run opens as in a fresh profile, not with the last one's look.
      forget_last_values("plug-in-prettle");
      const Result result = run_as_user("plug-in-prettle", DRIVE_DIALOG, image, GIMP_DRAWABLE(user.layer), actions,
                                        driven);
      EXPECT_TRUE(driven) << "the driver could not play every action";
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      EXPECT_EQ(layer_count(image), layers);
      EXPECT_TRUE(layer_state(user.layer) == before) << "the layer moved or changed size, mode or opacity";
      const std::vector<Pixel> clicked = pixels(GIMP_DRAWABLE(user.layer));
      int changed_inside = 0, changed_outside = 0;
      for (int y = 0; y < before.h; ++y)
        for (int x = 0; x < before.w; ++x) {
          const std::size_t i = std::size_t(y) * before.w + x;
          const bool inside = !p.selection || gimp_selection_value(image, before.x + x, before.y + y) > 127;
          if (clicked[i] != original[i])
            ++(inside ? changed_inside : changed_outside);
        }
      EXPECT_GT(changed_inside, 0) << "the effect shows";
      EXPECT_EQ(changed_outside, 0) << "pixels outside the selection changed";

      Scene script = scene(p);
      const Result scripted = run_image_procedure("plug-in-prettle", GIMP_RUN_NONINTERACTIVE, script.image.image.get(),
                                                  {GIMP_DRAWABLE(script.layer)}, e.id);
      ASSERT_EQ(scripted.status, GIMP_PDB_SUCCESS) << scripted.message;
      EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(script.layer)), clicked), 1) << "a script writes the same";
    }
}

// Two effects stacked by clicks, then OK: the dialog works on a reduced copy
// and replays the clicks at full size, which writes what two script runs
// write.
TEST(PrettleDialogAsAUser, StackedClicksThenOkWriteWhatScriptsWrite)
{
  Image user = photo(600, 400), script = photo(600, 400);
  bool driven = false;
  // Each run opens as in a fresh profile, not with the last one's look.
  forget_last_values("plug-in-prettle");
  const Result result = run_as_user("plug-in-prettle", DRIVE_DIALOG, user.image.get(), GIMP_DRAWABLE(user.layer),
                                    {"warm", "invert", "ok"}, driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  for (int effect : {2, 10})
    ASSERT_EQ(run_image_procedure("plug-in-prettle", GIMP_RUN_NONINTERACTIVE, script.image.get(),
                                  {GIMP_DRAWABLE(script.layer)}, effect)
                  .status,
              GIMP_PDB_SUCCESS);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(user.layer)), pixels(GIMP_DRAWABLE(script.layer))), 0);
}

// The same two effects stacked and OK'd with the keyboard alone: Shift+Tab
// from where the dialog opens comes into the effect grid at its first cell
// (Soft Light), Right goes to Warm, Space picks it, Down, Down go to Invert
// in the column, Enter picks it, Alt+O is OK.  The photo gets what the two
// clicks give.
TEST(PrettleDialogAsAUser, EffectsPickedWithKeysStackAsClicksDo)
{
  Image clicked = photo(600, 400), keyed = photo(600, 400);
  bool driven = false;
  forget_last_values("plug-in-prettle");
  Result result = run_as_user("plug-in-prettle", DRIVE_DIALOG, clicked.image.get(), GIMP_DRAWABLE(clicked.layer),
                              {"warm", "invert", "ok"}, driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  forget_last_values("plug-in-prettle");
  result = run_as_user("plug-in-prettle", DRIVE_DIALOG, keyed.image.get(), GIMP_DRAWABLE(keyed.layer),
                       {"keys:shift+Tab,Right,space", "keys:Down,Down,Return", "shot:keys-stacked", "ok-key"},
                       driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  const std::vector<Pixel> photo_before = pixels(GIMP_DRAWABLE(photo(600, 400).layer));
  EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(keyed.layer)), photo_before), 20) << "the keys changed the photo";
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(keyed.layer)), pixels(GIMP_DRAWABLE(clicked.layer))), 0);
}

// Brightness dragged by the mouse across the rest of its range, then OK:
// the passes the drag left behind do not show, and the photo gets what one
// pass at the value it ended on gives.
TEST(PrettleDialogAsAUser, ASliderDraggedThenOkWritesOnePassAtItsLastValue)
{
  Image user = photo(600, 400), expected = photo(600, 400);
  bool driven = false;
  // Each run opens as in a fresh profile, not with the last one's look.
  forget_last_values("plug-in-prettle");
  const Result result = run_as_user("plug-in-prettle", DRIVE_DIALOG, user.image.get(), GIMP_DRAWABLE(user.layer),
                                    {"drag-brightness", "ok"}, driven);
  EXPECT_TRUE(driven);
  ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
  plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(expected.layer));
  replay::History one_pass{replay::Stage{}};
  one_pass[0].values.brightness = 127;
  replay::apply(work.image.get(), one_pass, 1.0);
  const std::vector<Pixel> photo_before = pixels(GIMP_DRAWABLE(expected.layer));
  const std::vector<Pixel> dragged = pixels(GIMP_DRAWABLE(user.layer));
  EXPECT_GT(max_difference(dragged, photo_before), 20) << "the drag brightened the photo";
  EXPECT_EQ(max_difference(dragged, pixels(GIMP_DRAWABLE(plugin::first_selected_layer(work.image.get())))), 0);
}

// The keyboard alone: Tab to Brightness (the fourth stop from where the
// focus is as the dialog opens), then Up and Page Up step it, or a value
// typed over the selected one and Enter sets it.  The preview changes, and
// OK writes what one pass at that value gives.
TEST(PrettleDialogAsAUser, KeysSetASliderAndOkWritesIt)
{
  struct Case {
    const char *what;
    std::vector<std::string> keys;
    gint32 brightness;
  };
  const Case cases[] = {
      {"Up three times, Page Up", {"key:Up+Up+Up+Page_Up"}, 13},
      {"-40 typed, Enter", {"type:-40", "key:Return"}, -40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image user = photo(600, 400), expected = photo(600, 400);
    std::vector<std::string> actions{"key:Tab+Tab+Tab+Tab", "preview-shot:at-brightness"};
    actions.insert(actions.end(), c.keys.begin(), c.keys.end());
    actions.insert(actions.end(), {"preview-shot:keyed", "ok"});
    bool driven = false;
    // Each run opens as in a fresh profile, not with the last one's look.
    forget_last_values("plug-in-prettle");
    const Result result =
        run_as_user("plug-in-prettle", DRIVE_DIALOG, user.image.get(), GIMP_DRAWABLE(user.layer), actions, driven);
    EXPECT_TRUE(driven);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    EXPECT_FALSE(same_shot("at-brightness", "keyed")) << "the preview did not change";
    plugin::WorkCopy work = plugin::work_copy_new(GIMP_DRAWABLE(expected.layer));
    replay::History one_pass{replay::Stage{}};
    one_pass[0].values.brightness = c.brightness;
    replay::apply(work.image.get(), one_pass, 1.0);
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(user.layer)),
                             pixels(GIMP_DRAWABLE(plugin::first_selected_layer(work.image.get())))),
              0);
  }
}

}  // namespace
