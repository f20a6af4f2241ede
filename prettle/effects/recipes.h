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
  // How far from a pixel, in pixels of the photo, the recipe reads the
  // picture below to make it (blur_reach() for a blur).
  gint reach = 0;
};

// What a GEGL Gaussian blur of `std_dev` pixels reads around a pixel, as
// far as a crop of the picture changes the pixel: GEGL blurs larger
// deviations recursively, starting each row and column afresh at a crop's
// edge, and what that start changes fades slowly.  At eight deviations a
// soft light's or a sketch's crop keeps at most one pixel in 20 000 one
// level off (measured on GIMP 3.0 and 3.2; four and six leave 0.1 % to 0.5 %).
constexpr gint blur_reach(double std_dev)
{
  return gint(8.0 * std_dev + 0.999) + 2;
}

// GEGL's unsharp mask blurs with a deviation of 3 pixels by default.
inline constexpr double unsharp_std_dev = 3.0;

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
