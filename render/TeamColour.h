#pragma once

#include <QImage>

#include <string>

namespace tallowmere {

// The players' colours, as the game paints its units: green, orange, grey, black, red, blue,
// pink and cyan for players 0 to 7. A number outside 0..7 gives player 0's.
QRgb playerColour(int player);

// The name of a texture page's team colour mask. The game keeps one mask for each numbered page,
// named for the number alone: "page-14-droid-hubs.png" has "page-14_tcmask.png". Any other name
// takes "_tcmask.png" in place of its extension: "body.pcx" has "body_tcmask.png".
std::string teamColourMaskName(const std::string& pageName);

// `page` with the player's colour laid on it where `mask` says, as the game does it: each texel
// moves by (colour - 0.5) times the mask's red channel, every channel kept within 0..1 (so half
// grey under a full mask becomes the colour itself, black and white darken and lighten it). The
// mask is stretched to the page's size when they differ; the page's alpha is kept. A null page or
// mask gives the page as it is.
QImage withTeamColour(const QImage& page, const QImage& mask, QRgb colour);

} // namespace tallowmere
