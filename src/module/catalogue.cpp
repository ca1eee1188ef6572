// getudf and getparam: the library's description of itself, the
// declaration texts of zbudf_catalogue.h read by index.
#include "zbudf.h"
#include "zbudf_catalogue.h"
#include "zbudf_internal.h"

#include <cstddef>

namespace {

using zb::catalogue::entries;
using zb::catalogue::texts;

constexpr const char invalid_index[] = "Invalid function number";

}  // namespace

namespace zb {

const char* catalogue_text(std::uint32_t index)
{
    return index < entries ? texts[index] : invalid_index;
}

// Parameter 1 is 5 by convention of the catalogue's readers; parameter 2 is
// the number of entries.
std::int32_t catalogue_param(std::int32_t number)
{
    switch (number) {
    case 1:
        return 5;
    case 2:
        return static_cast<std::int32_t>(entries);
    default:
        return 0;
    }
}

}  // namespace zb

extern "C" {

// A negative SQL index arrives as a large unsigned one and falls outside.
const char* getudf(const uint32_t* index) { return zb::catalogue_text(zb::value_or_zero(index)); }

int32_t getparam(const int32_t* number) { return zb::catalogue_param(zb::value_or_zero(number)); }

}  // extern "C"
