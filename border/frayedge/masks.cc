#include "masks.h"

#include "frayedge_textures.h"

// Grey RGB pictures: white where the photo stays, dark where the colour shows.
//                                                       //  #  w x h
constexpr std::array<const guint8 *, top_texture_count + 1> top_textures = {
    texture_14911,   //  1   400 x 360
    texture_12847,   //  2   525 x 750
    texture_201301,  //  3   800 x 1000
    texture_201185,  //  4   800 x 1000
    texture_111601,  //  5   800 x 1000
    texture_201072,  //  6   800 x 1000
    texture_15614,   //  7   500 x 500
    texture_201106,  //  8   800 x 1000
    texture_12858,   //  9   525 x 750
    texture_200836,  // 10   800 x 1000
    texture_15618,   // 11   600 x 800
    texture_200773,  // 12   800 x 1000
    texture_200623,  // 13   800 x 1000
    texture_200549,  // 14   800 x 1000
    texture_200442,  // 15   800 x 1000
    nullptr,
};
