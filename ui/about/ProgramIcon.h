#pragma once

#include <QIcon>
#include <QPixmap>

namespace tallowmere {

// The program's icon, drawn rather than stored: a closed archive crate with a "T" on its front.
QPixmap programPixmap(int size);
QIcon programIcon();

} // namespace tallowmere
