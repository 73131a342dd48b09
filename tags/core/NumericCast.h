// Floating-point values computed from header fields, back to integers. A
// plain conversion of a value outside the target's range (a sample count of
// 2^63 or more, a play time of an absurd rate) is undefined behaviour; this
// one saturates at the range's ends and gives 0 for NaN.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace velmora {

template <typename T>
T ClampToInteger(double value) {
    static_assert(std::is_integral_v<T>);
    if (std::isnan(value)) return 0;
    // 2^digits is the first value past the top: the top itself may not be a double.
    const double beyondTop = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (value >= beyondTop) return std::numeric_limits<T>::max();
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(value);
}

}  // namespace velmora
