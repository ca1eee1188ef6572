// The built module zbUdf.so as the server sees it: opened by path, entry
// points resolved by name (src/module/exports.map), called at once without
// any set-up, closed and opened again.
#include "zbudf_catalogue.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(ModuleLoad, CallsWorkStraightAfterEachLoad)
{
    for (int round = 0; round < 2; ++round) {
        void* module = dlopen(ZBUDF_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();

        auto getparam = reinterpret_cast<int32_t (*)(const int32_t*)>(dlsym(module, "getparam"));
        auto getudf = reinterpret_cast<const char* (*)(const uint32_t*)>(dlsym(module, "getudf"));
        auto bitxor = reinterpret_cast<int32_t (*)(const int32_t*, const int32_t*)>(
            dlsym(module, "ZB_bitxor"));
        ASSERT_TRUE(getparam && getudf && bitxor);

        const int32_t two = 2, a = 12, b = 10;
        const auto last = static_cast<uint32_t>(zb::catalogue::entries - 1);
        EXPECT_EQ(getparam(&two), static_cast<int32_t>(zb::catalogue::entries));
        EXPECT_EQ(std::strncmp(getudf(&last), "FORMATFLOAT ", 12), 0);
        EXPECT_EQ(bitxor(&a, &b), 6);

        // Internal routines are not reachable by name.
        EXPECT_EQ(dlsym(module, "_ZN2zb12alloc_resultEv"), nullptr);
        EXPECT_EQ(dlclose(module), 0);
    }
}

}  // namespace
