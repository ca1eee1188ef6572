// The placeholder entry points, which do no work.
#include "zbudf.h"

#include <gtest/gtest.h>

namespace {

TEST(Placeholders, DoNoWork)
{
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZB_dump(&x), &x);
        EXPECT_EQ(ZB_dump(nullptr), nullptr);
        EXPECT_EQ(ZB_rand(), 2);
        EXPECT_EQ(ZB_timer(), 0);
        EXPECT_EQ(ZB_log(&x, &x), 0);
    }
}

}  // namespace
