// The recipe of every catalogue effect, by id.
#pragma once

#include <span>
#include <type_traits>

#include "catalogue.h"
#include "steps.h"

namespace effects {

// GIMP refuses curves on the red, green and blue channels of a grayscale
// layer (and Lab decomposes need colour), so a recipe built on them would
// change nothing there.
inline constexpr bool rgb_only = true;

// The recipe is held by reference, so an entry cannot lack one: an omitted or
// null recipe does not compile.  (A null test on a function pointer is no
// constant expression under -fsanitize=null for the graded<> instances, which
// are only instantiated at the end of the file.)
struct RecipeEntry {
  gint32 effect;
  std::remove_pointer_t<Recipe> &recipe;
  bool needs_rgb = false;
  bool fine_detail = false;  // reads Frame::detail where it is given
};

// One table per browser page, in display order.  Each recipe file checks its
// table against the catalogue's page with lists_page().
std::span<const RecipeEntry> basic_recipes();
std::span<const RecipeEntry> lomo_recipes();
std::span<const RecipeEntry> studio_recipes();
std::span<const RecipeEntry> fashion_recipes();
std::span<const RecipeEntry> art_recipes();
std::span<const RecipeEntry> gradient_recipes();

// True when `recipes` holds exactly the effects of the catalogue page
// `effects`, in its order.
consteval bool lists_page(std::span<const RecipeEntry> recipes, std::span<const gint32> effects)
{
  if (recipes.size() != effects.size())
    return false;
  for (std::size_t i = 0; i < recipes.size(); ++i)
    if (recipes[i].effect != effects[i])
      return false;
  return true;
}

// A recipe that is a tone curve on red, green and blue and nothing else.
template <const GridRows &rows>
void graded(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), rows);
}

}  // namespace effects
