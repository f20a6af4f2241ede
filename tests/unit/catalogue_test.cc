#include "catalogue.h"
#include "effects/engine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Catalogue, PagesHoldFiftyFiveDistinctLabelledIdsInOrder)
{
  const char *tabs[] = {"Basic", "LOMO", "Studio", "Fashion", "Art", "Gradient"};
  const std::size_t lengths[] = {8, 12, 17, 7, 6, 5};
  std::set<gint32> seen;
  gint32 previous = 0;
  for (int p = 0; p < catalogue::page_count; ++p) {
    const catalogue::Page &page = catalogue::page(p);
    EXPECT_STREQ(page.tab_label, tabs[p]);
    EXPECT_EQ(page.effects.size(), lengths[p]) << page.tab_label;
    for (gint32 id : page.effects) {
      EXPECT_GT(id, previous) << "ids ascend from page to page and within a page";
      previous = id;
      EXPECT_TRUE(seen.insert(id).second) << id << " is on two pages";
      ASSERT_NE(catalogue::label(id), nullptr) << id;
      EXPECT_GT(std::string{catalogue::label(id)}.size(), 0u);
      EXPECT_TRUE(effects::has_recipe(id)) << id;
    }
  }
  EXPECT_EQ(seen.size(), 55u);
  EXPECT_EQ(*seen.rbegin(), 81);
}

TEST(Catalogue, UnassignedIdsHaveNoLabelAndNoRecipe)
{
  for (gint32 id : {0, 5, 8, 11, 18, 19, 20, 21, 23, 24, 29, 31, 32, 40, 44, 45, 55, 59, 61, 62, 63, 65, 71, 73,
                    76, 77, 79, 82, -1}) {
    EXPECT_FALSE(catalogue::is_assigned(id)) << id;
    EXPECT_FALSE(effects::has_recipe(id)) << id;
  }
  int assigned = 0;
  for (gint32 id = 1; id <= 81; ++id)
    assigned += catalogue::is_assigned(id);
  EXPECT_EQ(assigned, 55);
}

TEST(Catalogue, TwoLineLabelsKeepTheirLineFeed)
{
  EXPECT_STREQ(catalogue::label(6), "Strong\nContrast");
  EXPECT_STREQ(catalogue::label(80), "Pink Purple\nGradient");
  EXPECT_STREQ(catalogue::label(1), "Soft Light");
}

}  // namespace
