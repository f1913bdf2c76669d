#pragma once

#include <QIcon>
#include <QPixmap>

namespace tallowmere {

// The program's pictures, painted in code so that no image file has to travel with it.

// The splash picture, 520 x 316 pixels.
QPixmap splashPicture();

// The window icon: an archive box with a hash mark.
QIcon programIcon();

} // namespace tallowmere
