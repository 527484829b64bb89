/*
 * Defines plain integer value types that compare exactly and transfer their members in declaration
 * order; the box nests two of the vectors.
 */
#pragma once
// Integer vectors and the integer box made of them.
#include <cstdint>

struct Vector2Int
{
    int32_t x, y;

    // Leaves x and y unset in a plain declaration.
    Vector2Int() = default;
    constexpr Vector2Int(int32_t inX, int32_t inY) : x(inX), y(inY) {}
    constexpr bool operator==(const Vector2Int&) const = default;

    // The type string differs from the struct's name, so it cannot be derived from it.
    static const char* GetTypeString() { return "int2_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Vector3Int
{
    int32_t x, y, z;

    Vector3Int() = default;
    constexpr Vector3Int(int32_t inX, int32_t inY, int32_t inZ) : x(inX), y(inY), z(inZ) {}
    constexpr bool operator==(const Vector3Int&) const = default;

    static const char* GetTypeString() { return "int3_storage"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// A box of integer cells: its corner and its size.
struct BoundsInt
{
    // Neither member is checked, so a negative size is stored as it is.
    Vector3Int m_Position;
    Vector3Int m_Size;

    constexpr bool operator==(const BoundsInt&) const = default;

    static const char* GetTypeString() { return "BoundsInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// Pins the types to bare 32-bit members without padding: 2 * 4, 3 * 4 and 12 + 12 bytes.
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12 && sizeof(BoundsInt) == 24);
