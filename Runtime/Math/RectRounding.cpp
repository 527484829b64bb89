#include "Runtime/Math/RectRounding.h"
#include <cmath>
#include <cstdint>

namespace
{
// The largest floats below 2^31 and at -2^31: every value between converts to int32.
constexpr float kMaxConvertible = 2147483520.0f;
constexpr float kMinConvertible = -2147483648.0f;

// A true floor. Truncating v - 0.99999994 instead is one too low for every
// negative whole number from -1 down (the sum rounds to v - 1 in float), which
// widens rectangles whose edges sit there.
int64_t FloorToInt(float value)
{
    const float floored = std::floor(value);
    if (!(floored >= kMinConvertible))
        return floored < 0.0f ? INT32_MIN : 0;
    if (floored > kMaxConvertible)
        return INT32_MAX;
    return static_cast<int32_t>(floored);
}

int32_t ClampToInt32(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
}
} // namespace

RectInt RoundRectfToRectInt(const Rectf& rect)
{
    const int64_t left = FloorToInt(rect.x + 0.5f);
    const int64_t top = FloorToInt(rect.y + 0.5f);
    const int64_t right = FloorToInt(rect.x + rect.width + 0.5f);
    const int64_t bottom = FloorToInt(rect.y + rect.height + 0.5f);
    return RectInt(static_cast<int32_t>(left), static_cast<int32_t>(top), ClampToInt32(right - left),
                   ClampToInt32(bottom - top));
}
