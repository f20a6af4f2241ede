#include "catalogue.h"

#include <array>
#include <utility>

namespace catalogue {

namespace {

constexpr gint32 basic_effects[] = {1, 2, 3, 4, 6, 7, 9, 10};
constexpr gint32 lomo_effects[] = {12, 13, 14, 15, 16, 17, 22, 25, 26, 27, 28, 30};
constexpr gint32 studio_effects[] = {33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 46, 47, 48, 49, 50, 51, 52};
constexpr gint32 fashion_effects[] = {53, 54, 56, 57, 58, 60, 64};
constexpr gint32 art_effects[] = {66, 67, 68, 69, 70, 72};
constexpr gint32 gradient_effects[] = {74, 75, 78, 80, 81};

constexpr std::array<Page, page_count> pages{{
    {"Basic", basic_effects},
    {"LOMO", lomo_effects},
    {"Studio", studio_effects},
    {"Fashion", fashion_effects},
    {"Art", art_effects},
    {"Gradient", gradient_effects},
}};

// Shown as they stand, untranslated.
constexpr std::pair<gint32, const char *> labels[] = {
    {1, "Soft Light"},
    {2, "Warm"},
    {3, "Sharpen"},
    {4, "Soft"},
    {6, "Strong\nContrast"},
    {7, "Smart Color"},
    {9, "Black\nand White"},
    {10, "Invert"},
    {12, "Classic LOMO"},
    {13, "Retro LOMO"},
    {14, "Gothic Style"},
    {15, "Film"},
    {16, "HDR"},
    {17, "Classic HDR"},
    {22, "Yellow Dark\nCorner"},
    {25, "Impression"},
    {26, "Deep Blue\nTear Rain"},
    {27, "Purple\nSensation"},
    {28, "Bronze"},
    {30, "Recall"},
    {33, "Elegant"},
    {34, "Little Fresh"},
    {35, "Classic Studio"},
    {36, "Retro"},
    {37, "Pink Lady"},
    {38, "Meiru Color"},
    {39, "Ice Spirit"},
    {41, "Japanese"},
    {42, "New\nJapanese"},
    {43, "Milk"},
    {46, "Old Photos"},
    {47, "Warm Yellow"},
    {48, "Blues"},
    {49, "Cold Blue"},
    {50, "Cold Green"},
    {51, "Purple\nFantasy"},
    {52, "Cold Purple"},
    {53, "Bright Red"},
    {54, "Christmas Eve"},
    {56, "Night View"},
    {57, "Astral"},
    {58, "Colorful Glow"},
    {60, "Pick Light"},
    {64, "Glass Drops"},
    {66, "Sketch"},
    {67, "Life Sketch"},
    {68, "Classic Sketch"},
    {69, "Color Pencil"},
    {70, "TV Lines"},
    {72, "Relief"},
    {74, "Beam\nGradient"},
    {75, "Sunset\nGradient"},
    {78, "Rainbow\nGradient"},
    {80, "Pink Purple\nGradient"},
    {81, "Pink Blue\nGradient"},
};

}  // namespace

const Page &page(int index)
{
  return pages.at(static_cast<std::size_t>(index));
}

const char *label(gint32 effect)
{
  for (const auto &[id, text] : labels)
    if (id == effect)
      return text;
  return nullptr;
}

bool is_assigned(gint32 effect)
{
  return label(effect) != nullptr;
}

}  // namespace catalogue
