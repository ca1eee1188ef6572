// The result buffer of src/module/result_buffer.cpp: one block from the
// server's allocator per FREE_IT result. When the allocator yields no block,
// every entry point that returns a FREE_IT buffer returns a null pointer (SQL
// NULL) and writes nothing. This binary defines ib_util_malloc itself, so
// that the library's objects linked into it call this one.
#include "zbudf.h"
#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
bool fail_allocations = false;
int allocations = 0;
}  // namespace

extern "C" void* ib_util_malloc(long size)
{
    ++allocations;
    return fail_allocations ? nullptr : std::malloc(static_cast<size_t>(size));
}

namespace {

struct AllocFailure : ::testing::Test {
    void SetUp() override
    {
        fail_allocations = true;
        allocations = 0;
    }
    void TearDown() override { fail_allocations = false; }
};

TEST_F(AllocFailure, ResultBufferIsNull)
{
    EXPECT_EQ(zb::alloc_result(), nullptr);
    EXPECT_EQ(allocations, 1);
}

TEST_F(AllocFailure, TextEntryPointsReturnNull)
{
    const double serial = 40252.75, value = -1234.5;
    const int32_t width = 8, decimals = 2;
    EXPECT_EQ(ZB_date_to_str(&serial), nullptr);
    EXPECT_EQ(ZB_datetime_to_str(&serial), nullptr);
    EXPECT_EQ(ZB_num_to_str(&value), nullptr);
    EXPECT_EQ(ZB_format(&value, &width, &decimals), nullptr);
    EXPECT_EQ(ZB_formatfloat("0,00~,_", &value), nullptr);
    EXPECT_EQ(ZB_formatfloat("0.0~__'none'", &serial), nullptr);
    // Each call asked for its one block, and no call asked twice.
    EXPECT_EQ(allocations, 6);
}

TEST(AllocSuccess, ResultBufferComesFromTheServersAllocator)
{
    fail_allocations = false;
    allocations = 0;
    char* p = zb::alloc_result();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(allocations, 1);
    std::free(p);
}

}  // namespace
