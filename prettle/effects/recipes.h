// The recipe of every catalogue effect, by id.
#pragma once

#include "steps.h"

namespace effects {

struct RecipeEntry {
  gint32 effect;
  Recipe recipe;
};

// One table per browser page, in display order.
std::span<const RecipeEntry> basic_recipes();
std::span<const RecipeEntry> lomo_recipes();
std::span<const RecipeEntry> studio_recipes();
std::span<const RecipeEntry> fashion_recipes();
std::span<const RecipeEntry> art_recipes();
std::span<const RecipeEntry> gradient_recipes();

// A recipe that is a tone curve on red, green and blue and nothing else.
template <const GridRows &rows>
void graded(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), rows);
}

}  // namespace effects
