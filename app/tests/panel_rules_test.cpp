// How the left panel and the folder tree give way in a window too small for them.

#include <gtest/gtest.h>

#include "app/panel_rules.h"

TEST(PanelRules, APartGivesWayOnlyWhereTheOtherWouldKeepLessThanAThird) {
    const struct {
        const char* Name;
        Integer Size, Room, Least, Fitted;
    } cases[] = {
        {"fits: kept", 344, 688, 100, 344},
        {"just fits", 459, 688, 100, 459},
        {"a panel chosen on a wider window", 648, 688, 100, 459},
        {"never below the least", 648, 120, 100, 100},
        {"nor beyond the room", 648, 60, 100, 60},
        {"the tree over the file list", 500, 462, 80, 308},
    };
    for (const auto& c : cases) EXPECT_EQ(FittedPanelSize(c.Size, c.Room, c.Least), c.Fitted) << c.Name;
}
