// A user at the Prettle dialog: a real interactive run of plug-in-prettle,
// driven by xdotool on GIMP's display, and what GIMP's image holds after it.
#include "gimp_test_support.h"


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
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(600, 400);
    gimp_image_clean_all(image.image.get());
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const int images_before = image_count();
    bool driven = false;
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

}  // namespace
