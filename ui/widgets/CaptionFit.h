#pragma once

class QPushButton;

namespace tallowmere {

// The windows keep the twip layout they were drawn in, for a font narrower than most systems
// have. A push button whose caption needs more room than that layout gives it grows to the left,
// keeping its right edge, so a column of buttons stays aligned on the right. A button wide enough
// keeps its place and size.
void widenToCaption(QPushButton* button);

} // namespace tallowmere
