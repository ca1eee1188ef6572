// A module whose catalogue has an unreadable entry, for the declaration
// tool's error path.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int32_t getparam(const int32_t* n)
{
    return *n == 2 ? 3 : 0;
}

__attribute__((visibility("default"))) const char* getudf(const uint32_t* i)
{
    static const char* const texts[] = {
        "GOOD ZB_good INTEGER RETURNS INTEGER BY VALUE",
        "ALSO ZB_also CSTRING(10) RETURNS CSTRING(10) FREE_IT",
        "BROKEN ZB_broken INTEGER, WIDGET RETURNS INTEGER BY VALUE",
    };
    return *i < 3 ? texts[*i] : "Invalid function number";
}

}  // extern "C"
