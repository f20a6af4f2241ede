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

}  // namespace effects
