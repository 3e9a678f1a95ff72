#pragma once
// Rounding shared by every layer. Wherever a real number becomes a pixel
// count (millimetres to pixels, zoomed coordinates, scaled sizes), it is
// rounded to the nearest whole number with halves going to the even
// neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2, -0.5 gives 0.

#include <cmath>

inline int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v)); // the default rounding mode is to nearest, ties to even
}
