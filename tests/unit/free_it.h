// Takes a FREE_IT result as the server does: copies the text, then frees the
// block (ib_util_malloc allocates with malloc).
#ifndef ZBUDF_TESTS_FREE_IT_H
#define ZBUDF_TESTS_FREE_IT_H

#include "zbudf_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

inline std::string take_result(char* result)
{
    if (result == nullptr) {
        ADD_FAILURE() << "null result";
        return "<null>";
    }
    const std::size_t length = strnlen(result, zb::result_size);
    EXPECT_LT(length, zb::result_size) << "no NUL inside the result buffer";
    std::string text(result, length);
    std::free(result);
    return text;
}

#endif  // ZBUDF_TESTS_FREE_IT_H
