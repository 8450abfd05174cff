#include "view/picking.h"

#include <gtest/gtest.h>

TEST(Picking, ReadRowCountsFromTheBottom) {
    EXPECT_EQ(PickRow(700, 10), 690);
    EXPECT_EQ(PickRow(700, 699), 1);
    EXPECT_EQ(PickRow(480, 0), 480);  // just above the window: PickPoint refuses it
}
