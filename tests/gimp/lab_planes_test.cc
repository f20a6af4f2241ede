// The Lab planes graded in this process against the same grade through
// GIMP's decompose and compose procedures, on a photo of real content.
#include "gimp_test_support.h"

#include "effects/engine.h"
#include "effects/lab_planes.h"

#include <cstdlib>

namespace {

using namespace gimp_test;

struct Photo {
  plugin::ScratchImage image;
  effects::Frame frame;
};

plugin::ScratchImage load_reference_photo()
{
  plugin::ObjectPtr<GFile> file{g_file_new_for_path(REFERENCE_PHOTO)};
  return plugin::ScratchImage{gimp_file_load(GIMP_RUN_NONINTERACTIVE, file.get())};
}

// The reference photo with a copy of its layer above it, as an effect
// starts.
Photo reference_photo()
{
  plugin::ScratchImage image = load_reference_photo();
  GimpLayer *copy = gimp_layer_copy(plugin::first_selected_layer(image.get()));
  gimp_image_insert_layer(image.get(), copy, nullptr, -1);
  GimpImage *held = image.get();
  return {std::move(image), {held, copy, gimp_image_get_width(held), gimp_image_get_height(held)}};
}

struct Grade {
  const char *name;
  const effects::GridRows &rows;
};

// L and a turned over, b kept: a plane stored or read back the wrong way
// round, or one plane's grade applied to another, shows far off here.  (A
// grade steeper than this one would turn a plane value rounded the other
// way, which both trips allow, into several levels.)
constexpr effects::GridRows turned_rows{
    /* L */ {1, 0.878431, 0.752941, 0.627451, 0.501961, 0.376471, 0.25098, 0.12549, 0},
    /* a */ {1, 0.878431, 0.752941, 0.627451, 0.501961, 0.376471, 0.25098, 0.12549, 0},
    /* b */ effects::standard_grid,
};

TEST(PrettleLabPlanes, GradeInThisProcessMatchesTheProceduresTrip)
{
  const Grade grades[] = {{"Meiru Color", effects::meiru_color_grade()}, {"turned over", turned_rows}};
  for (const Grade &grade : grades) {
    SCOPED_TRACE(grade.name);
    Photo here = reference_photo(), there = reference_photo();
    ASSERT_TRUE(here.image && there.image);
    const std::vector<Pixel> photo = pixels(GIMP_DRAWABLE(here.frame.layer));
    effects::lab_plane_curves(here.frame.layer, grade.rows);
    effects::lab_plane_curves_by_procedures(there.frame, grade.rows);
    const std::vector<Pixel> a = pixels(GIMP_DRAWABLE(here.frame.layer));
    const std::vector<Pixel> b = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(there.image.get())));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(max_difference(a, photo), 30) << "the grade changes the photo";
    long total = 0, over_one = 0;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(a[i][c] - b[i][c]);
        total += d;
        over_one += d > 1;
        most = std::max(most, d);
      }
    const double channels = 3.0 * double(a.size());
    EXPECT_LE(double(total) / channels, 1.0) << "levels off on average";
    EXPECT_LE(most, 3) << "levels off at most";
    RecordProperty(std::string(grade.name) + " channels over one level", std::to_string(over_one));
  }
}

// At full size Meiru Color is that grade, whatever the user has selected.
TEST(PrettleLabPlanes, MeiruColorAtFullSizeIsTheGradeOverTheWholeLayer)
{
  Photo graded = reference_photo();
  plugin::ScratchImage effect = load_reference_photo();
  effects::lab_plane_curves(graded.frame.layer, effects::meiru_color_grade());
  gimp_image_select_rectangle(effect.get(), GIMP_CHANNEL_OP_REPLACE, 10, 10, 30, 20);
  effects::run_effect(effect.get(), 38);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(effect.get()))),
                           pixels(GIMP_DRAWABLE(graded.frame.layer))),
            0);
}

}  // namespace
