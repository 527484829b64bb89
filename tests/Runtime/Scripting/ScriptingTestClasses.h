#pragma once
// Managed classes of the scripting tests ("ScriptingTests.dll").
#include <cstdint>
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace ScriptingTests
{
inline constexpr const char kImage[] = "ScriptingTests.dll";

struct Vec2
{
    float m_X;
    float m_Y;
};

struct Seen
{
    bool m_Boolean;
    int32_t m_Int;
    float m_Float;
    KavexString* m_String;
    KavexObject* m_Object;
    Vec2 m_Struct;
    KavexArrayOf<int32_t>* m_Array;
    int32_t m_Enum;
    int64_t m_Int64;
    void* m_Pointer;
};

struct Recorder : KavexObject
{
    int32_t m_Calls;
    // Every kind of argument the block fills; what arrived lands in s_Seen.
    static int32_t Take(bool boolean, int32_t value, float real, KavexString* text, Recorder* object, Vec2 vector,
                        KavexArrayOf<int32_t>* array, int32_t enumValue, int64_t wide, void* pointer, KavexOut<int32_t> out);
    void Count() { ++m_Calls; }
    static Seen s_Seen;
};
} // namespace ScriptingTests
