/*
 * Caps a panel at Room less a third, or at Least when that is larger.
 */
#include "app/panel_rules.h"

#include <algorithm>

Integer FittedPanelSize(Integer Size, Integer Room, Integer Least) {
    const Integer most = Room - Room / 3;
    if (Size <= most) return Size;
    return std::max(most, std::min(Least, Room));
}
