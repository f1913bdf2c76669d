#pragma once

namespace tallowmere {

// Adds the project's own image readers (PCX) to Qt's. Safe to call more than once.
void registerImageFormats();

} // namespace tallowmere
