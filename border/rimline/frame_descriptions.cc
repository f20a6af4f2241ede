#include "textures.h"

#include "i18n.h"

// What each frame looks like, in a few words, in the order of the table in
// textures.cc (#1 first).
constexpr std::array<const char *, 56> frame_descriptions = {
    N_("white, rounded corners"),              //  1
    N_("dark brown, cream mat"),               //  2
    N_("postage stamp, white"),                //  3
    N_("instant photo, white"),                //  4
    N_("brown wood, gold edge"),               //  5
    N_("black, white mat"),                    //  6
    N_("gold, corner ornaments"),              //  7
    N_("postage stamp, white"),                //  8
    N_("silver"),                              //  9
    N_("black, plain"),                        // 10
    N_("black photo corners"),                 // 11
    N_("camera viewfinder"),                   // 12
    N_("white mat, rounded window"),           // 13
    N_("white card, picture at the top"),      // 14
    N_("white, plain"),                        // 15
    N_("instant photo, cream"),                // 16
    N_("light wood"),                          // 17
    N_("teal"),                                // 18
    N_("postage stamp, green line"),           // 19
    N_("white line, black cut corners"),       // 20
    N_("red-brown wood"),                      // 21
    N_("silver bars, corner knobs"),           // 22
    N_("thin white double line"),              // 23
    N_("white line, black round corners"),     // 24
    N_("gold bars, corner knobs"),             // 25
    N_("black, rounded window"),               // 26
    N_("white ornamental corners"),            // 27
    N_("dark, gold inner edge"),               // 28
    N_("black and white, double"),             // 29
    N_("thin white line, rounded"),            // 30
    N_("gold, moulded"),                       // 31
    N_("thin gold line, diamond corners"),     // 32
    N_("light wood, dark inner edge"),         // 33
    N_("black, thin gold line"),               // 34
    N_("navy blue"),                           // 35
    N_("postage stamp, red line"),             // 36
    N_("sage green"),                          // 37
    N_("grey, bevelled"),                      // 38
    N_("black bars, silver corner bolts"),     // 39
    N_("film strip, black"),                   // 40
    N_("cream mat, copper edge"),              // 41
    N_("black bars, top and bottom"),          // 42
    N_("ivory mat"),                           // 43
    N_("film strip, brown"),                   // 44
    N_("wide instant photo, cream"),           // 45
    N_("wide instant photo, white"),           // 46
    N_("white, scalloped edge"),               // 47
    N_("black, white line"),                   // 48
    N_("thin light wood"),                     // 49
    N_("dark brown wood, thin"),               // 50
    N_("gold, black inner edge"),              // 51
    N_("notebook page, white"),                // 52
    N_("notebook page, brown paper"),          // 53
    N_("notebook page, dark"),                 // 54
    N_("notebook page, cream"),                // 55
    N_("notebook page, white, wide"),          // 56
};
