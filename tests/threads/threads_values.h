// The fixed values the threads test calls every entry point on: numbers at
// the ends and in the middle of their ranges, texts of every kind the text
// functions, the masks and the period letters read. The Windows modules'
// comparison with the Linux ones calls them too.
#ifndef ZBUDF_TESTS_THREADS_VALUES_H
#define ZBUDF_TESTS_THREADS_VALUES_H

#include <cstdint>
#include <limits>

namespace zbthreads {

inline constexpr double reals[] = {0.0, -0.0, 1.005, -2.5, 40252.75, -693593.0, 2958465.5, 1234567.891,
                                   1e20, std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(), 5e-324};
inline constexpr std::int32_t ints[] = {0, 1, -1, 7, 31, 40315, INT32_MAX, INT32_MIN};
inline constexpr const char* texts[] = {"", " ", "  ab c  ", "abcdef", "00123", "\xE5\xEB\xEA\xE0 yo", "15.03.2010",
                                        "  -3e2xyz", "0,00~,.", "#,##0.00", "0.0~__'none'", "Q", "W"};

}  // namespace zbthreads

#endif  // ZBUDF_TESTS_THREADS_VALUES_H
