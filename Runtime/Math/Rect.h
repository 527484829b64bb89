/*
 * Plain float and integer rectangle values that compare field by field and serialize their four
 * fields in declaration order.
 */
#pragma once
// Rectangles as origin and size.
#include <cstdint>

struct Rectf
{
    float x, y, width, height;

    // Leaves the fields uninitialised in a plain declaration; Rectf{} zeroes them.
    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight) {}

    // Derived from the origin on demand, so moving x moves this edge too: x = 2 and width = 3 give
    // 5. A negative width puts it left of x.
    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    // Exact float comparison: no tolerance, and a NaN field makes a rectangle unequal even to
    // itself.
    constexpr bool operator==(const Rectf&) const = default;

    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

struct RectInt
{
    int32_t x, y, width, height;

    RectInt() = default;
    constexpr RectInt(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight) {}

    constexpr bool operator==(const RectInt&) const = default;

    static const char* GetTypeString() { return "RectInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
