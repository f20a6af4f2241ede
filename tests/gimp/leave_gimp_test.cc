// What the three plug-ins leave of GIMP besides the user's layer: after any
// run (a script's, Filters > Repeat, the dialog's OK or Cancel) the
// context, the clipboard and GIMP's named buffers are as the user left
// them; and a run through a selection changes the layer within its own
// bounds only, as GIMP's own filters do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gimp_test_support.h"
#include "plugin_support.h"

namespace {

using namespace gimp_test;

// A run of one plug-in as a user or a script makes it: through the dialog
// while a driver plays `actions`, or without one in `mode`.
struct UserRun {
  const char *what;
  const char *procedure;
  GimpRunMode mode;
  const char *driver;  // a dialog's driver, or nullptr
  std::vector<std::string> actions;
  Arguments arguments;
  GimpPDBStatusType status;
  bool changes;
};

void no_arguments(GimpProcedureConfig *)
{
}

// In order for each plug-in: OK after a pick (GIMP keeps it), Repeat of
// it, the dialog opened again and cancelled, a script's run.
std::vector<UserRun> runs()
{
  return {
      {"prettle: Warm, OK", "plug-in-prettle", GIMP_RUN_INTERACTIVE, DRIVE_DIALOG, {"warm", "ok"}, no_arguments,
       GIMP_PDB_SUCCESS, true},
      {"prettle: Repeat", "plug-in-prettle", GIMP_RUN_WITH_LAST_VALS, nullptr, {}, no_arguments, GIMP_PDB_SUCCESS,
       true},
      {"prettle: Invert, Cancel", "plug-in-prettle", GIMP_RUN_INTERACTIVE, DRIVE_DIALOG, {"invert", "cancel"},
       no_arguments, GIMP_PDB_CANCEL, false},
      {"prettle: a script's Sketch", "plug-in-prettle", GIMP_RUN_NONINTERACTIVE, nullptr, {},
       [](GimpProcedureConfig *config) { g_object_set(config, "effect", 66, nullptr); }, GIMP_PDB_SUCCESS, true},
      {"rimline: frame 15327, OK", "plug-in-rimline", GIMP_RUN_INTERACTIVE, DRIVE_RIMLINE, {"pick:2", "ok"},
       no_arguments, GIMP_PDB_SUCCESS, true},
      {"rimline: Repeat", "plug-in-rimline", GIMP_RUN_WITH_LAST_VALS, nullptr, {}, no_arguments, GIMP_PDB_SUCCESS,
       true},
      {"rimline: frame 15356, Cancel", "plug-in-rimline", GIMP_RUN_INTERACTIVE, DRIVE_RIMLINE, {"pick:1", "cancel"},
       no_arguments, GIMP_PDB_CANCEL, false},
      {"rimline: a script's frame 200377", "plug-in-rimline", GIMP_RUN_NONINTERACTIVE, nullptr, {},
       [](GimpProcedureConfig *config) { g_object_set(config, "texture", 200377, nullptr); }, GIMP_PDB_SUCCESS,
       true},
      {"frayedge: mask 3, OK", "plug-in-frayedge", GIMP_RUN_INTERACTIVE, DRIVE_FRAYEDGE, {"pick:3", "ok"},
       no_arguments, GIMP_PDB_SUCCESS, true},
      {"frayedge: Repeat", "plug-in-frayedge", GIMP_RUN_WITH_LAST_VALS, nullptr, {}, no_arguments, GIMP_PDB_SUCCESS,
       true},
      {"frayedge: mask 5, Cancel", "plug-in-frayedge", GIMP_RUN_INTERACTIVE, DRIVE_FRAYEDGE, {"pick:5", "cancel"},
       no_arguments, GIMP_PDB_CANCEL, false},
      {"frayedge: a script's mask 1 in red", "plug-in-frayedge", GIMP_RUN_NONINTERACTIVE, nullptr, {},
       [](GimpProcedureConfig *config) {
         plugin::ObjectPtr<GeglColor> red{gegl_color_new("#e01010")};
         g_object_set(config, "texture", 1, "color", red.get(), "opacity", 70.0, nullptr);
       },
       GIMP_PDB_SUCCESS, true},
  };
}

TEST(LeaveGimp, ContextClipboardAndBuffersStayTheUsers)
{
  for (const char *name : {"plug-in-prettle", "plug-in-rimline", "plug-in-frayedge"})
    forget_last_values(name);
  for (const UserRun &run : runs()) {
    SCOPED_TRACE(run.what);
    const UsersSurroundings users;
    Image image = photo(600, 400);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    Result result{};
    if (run.driver) {
      bool driven = false;
      result = run_as_user(run.procedure, run.driver, image.image.get(), GIMP_DRAWABLE(image.layer), run.actions,
                           driven);
      EXPECT_TRUE(driven) << "the driver could not play every action";
    } else {
      result = run_image_procedure(run.procedure, run.mode, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                                   run.arguments);
    }
    EXPECT_EQ(result.status, run.status) << result.message;
    GimpLayer *layer = plugin::first_selected_layer(image.image.get());
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(layer));
    EXPECT_EQ(after != before, run.changes) << "the run " << (run.changes ? "changed nothing" : "changed the photo");
    EXPECT_EQ(surroundings(), users.before) << "the run changed what GIMP holds besides the image";
  }
}

// GIMP's own Invert on a selection changes the selected pixels of the
// layer and nothing else: not its size, not what lies beside the
// selection, and where the selection misses the layer, nothing at all.
TEST(LeaveGimp, ASelectionKeepsTheRunWithinTheLayer)
{
  struct Selection {
    const char *what;
    int x, y, w, h;
  };
  // A 20 x 20 layer at (0, 0) of an 80 x 60 image.
  const Selection selections[] = {
      {"beside the layer", 50, 30, 20, 20},
      {"over its lower right corner", 10, 10, 20, 20},
      {"inside it", 5, 5, 10, 10},
  };
  struct Plugin {
    const char *procedure;
    Arguments arguments;
  };
  const Plugin plugins[] = {
      {"plug-in-prettle", [](GimpProcedureConfig *config) { g_object_set(config, "effect", 10, nullptr); }},
      {"plug-in-frayedge", [](GimpProcedureConfig *config) { g_object_set(config, "texture", 3, nullptr); }},
  };
  for (const Plugin &p : plugins)
    for (const Selection &s : selections) {
      SCOPED_TRACE(testing::Message() << p.procedure << ", a selection " << s.what);
      // What the run gives the whole layer, without a selection.
      Image whole = photo(80, 60);
      GimpLayer *whole_layer = add_layer(whole.image.get(), 20, 20, 0, 0);
      ASSERT_EQ(run_image_procedure(p.procedure, GIMP_RUN_NONINTERACTIVE, whole.image.get(),
                                    {GIMP_DRAWABLE(whole_layer)}, p.arguments)
                    .status,
                GIMP_PDB_SUCCESS);
      const std::vector<Pixel> everywhere = pixels(GIMP_DRAWABLE(whole_layer));

      Image image = photo(80, 60);
      GimpLayer *layer = add_layer(image.image.get(), 20, 20, 0, 0);
      const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(layer));
      ASSERT_NE(everywhere, before) << "the run must change this layer";
      gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, s.x, s.y, s.w, s.h);
      gimp_image_clean_all(image.image.get());
      const Result result = run_image_procedure(p.procedure, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                                {GIMP_DRAWABLE(layer)}, p.arguments);
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      gint x = -1, y = -1;
      gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
      ASSERT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(layer)), 20) << "the layer grew";
      ASSERT_EQ(gimp_drawable_get_height(GIMP_DRAWABLE(layer)), 20) << "the layer grew";
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(layer));
      int wrong = 0;
      for (int py = 0; py < 20; ++py)
        for (int px = 0; px < 20; ++px) {
          const bool selected = px >= s.x && px < s.x + s.w && py >= s.y && py < s.y + s.h;
          const std::size_t i = std::size_t(py) * 20 + px;
          wrong += after[i] != (selected ? everywhere[i] : before[i]);
        }
      EXPECT_EQ(wrong, 0) << "pixels that are not the run's inside the selection and the photo's outside it";
      if (s.x >= 20 || s.y >= 20) {
        EXPECT_FALSE(gimp_image_is_dirty(image.image.get())) << "a run that changed nothing left an undo step";
      }
    }
}

}  // namespace
