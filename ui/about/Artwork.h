#pragma once

#include <QIcon>
#include <QPixmap>

namespace tallowmere {

// The splash picture, 520 x 316 pixels, painted in code so that no image file has to travel
// with the program.
QPixmap splashPicture();

} // namespace tallowmere
