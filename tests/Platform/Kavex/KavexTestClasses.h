/*
 * Lays out small types for the tests: a value type, an enum, a base with a derived class, a nested
 * class, and objects that hold references or plain numbers. Square carries most of the methods,
 * with varied parameter and return kinds. None is a C++ virtual, so a direct call picks the body
 * by static type.
 */
#pragma once
// Managed classes of the runtime tests ("KavexTests.dll").
#include <cstdint>
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace KavexTests
{
inline constexpr const char kImage[] = "KavexTests.dll";

struct Point
{
    int32_t m_X;
    int32_t m_Y;
    int32_t Sum() { return m_X + m_Y; }
};

enum class Color : int16_t
{
    Red = 1,
    Green = 2,
};

struct Shape : KavexObject
{
    int32_t m_Sides;
    KavexString* m_Name;
    const int32_t m_Id;
    float m_Scale;
    int32_t Speak() { return 1; }
    int32_t Describe() { return 10; }
    static int32_t s_Count;
};

struct Square : Shape
{
    double m_Length;
    KavexArrayOf<int32_t>* m_Values;
    Point m_Corner;
    int32_t Speak() { return 4; }
    int32_t Describe() { return 40; }
    // The float loses its fraction before the sum: Add(1, 2, 3.9f) gives 1 + 2 + 3 = 6.
    int32_t Add(int32_t a, int64_t b, float c) { return a + static_cast<int32_t>(b) + static_cast<int32_t>(c); }
    KavexString* Echo(KavexString* text) { return text; }
    // ref is read before it is written, so it must arrive with a value: 5 becomes 6.
    void Fill(KavexOut<int32_t> out, int32_t& ref) { out.Set(7); ref += 1; }
    Point MakePoint(int32_t x) { return Point{x, x * 2}; }
    bool IsBig() { return m_Length > 10.0; }
    void Nothing() {}
    void Throw();
    void ThrowNative();
    int32_t CallNested();
    void Dispose() { m_Sides = -1; }
    static int32_t Twice(int32_t value) { return value * 2; }
};

struct Outer : KavexObject
{
    struct Inner : KavexObject
    {
        int32_t m_Value;
    };
};

struct Pair : KavexObject
{
    KavexObject* m_First;
    KavexObject* m_Second;
};

// 32 bytes with the header.
struct Small32 : KavexObject
{
    int64_t m_A;
    int64_t m_B;
};
} // namespace KavexTests
