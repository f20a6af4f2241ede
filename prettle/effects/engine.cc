#include "engine.h"

#include "recipes.h"

namespace effects {

namespace {

const RecipeEntry *find_entry(gint32 effect)
{
  for (auto page : {basic_recipes(), lomo_recipes(), studio_recipes(), fashion_recipes(), art_recipes(),
                    gradient_recipes()})
    for (const RecipeEntry &entry : page)
      if (entry.effect == effect)
        return &entry;
  return nullptr;
}

Recipe find_recipe(gint32 effect)
{
  const RecipeEntry *entry = find_entry(effect);
  return entry ? entry->recipe : nullptr;
}

}  // namespace

bool has_recipe(gint32 effect)
{
  return find_recipe(effect) != nullptr;
}

bool needs_rgb(gint32 effect)
{
  const RecipeEntry *entry = find_entry(effect);
  return entry && entry->needs_rgb;
}

bool works_on(GimpImage *image, gint32 effect)
{
  return !needs_rgb(effect) || gimp_image_get_base_type(image) == GIMP_RGB;
}

bool uses_fine_detail(gint32 effect)
{
  const RecipeEntry *entry = find_entry(effect);
  return entry && entry->fine_detail;
}

gint reach(gint32 effect)
{
  const RecipeEntry *entry = find_entry(effect);
  return entry ? entry->reach : 0;
}

namespace {

void run(GimpImage *image, gint32 effect, double scale, const FineDetail *detail, Window *window)
{
  plugin::ContextScope context;
  GimpLayer *source = plugin::first_selected_layer(image);
  if (!source)
    return;
  GimpLayer *layer = gimp_layer_copy(source);
  gimp_image_insert_layer(image, layer, nullptr, -1);
  Frame frame{image, layer, window ? window->width : gimp_image_get_width(image),
              window ? window->height : gimp_image_get_height(image), scale, detail, window};
  if (Recipe recipe = find_recipe(effect))
    recipe(frame);
}

}  // namespace

void run_effect(GimpImage *image, gint32 effect, double scale, const FineDetail *detail)
{
  run(image, effect, scale, detail, nullptr);
}

void run_effect(GimpImage *image, gint32 effect, Window &window)
{
  run(image, effect, 1.0, nullptr, &window);
}

}  // namespace effects
