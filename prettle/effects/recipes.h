// The recipe of every catalogue effect, by id.
#pragma once

#include "steps.h"

namespace effects {

// GIMP refuses curves on the red, green and blue channels of a grayscale
// layer (and Lab decomposes need colour), so a recipe built on them would
// change nothing there.
inline constexpr bool rgb_only = true;

struct RecipeEntry {
  gint32 effect;
  Recipe recipe;
  bool needs_rgb = false;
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
