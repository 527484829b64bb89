#pragma once
// "QuarnEngine.CoreModule.dll": the C++ layouts of the core module's math and
// colour value types and of the exposed-reference struct. The script-field
// backend copies these values as raw bytes, so each layout is fixed and
// checked below.
#include <cstddef>
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Vector2
{
    float x, y;
};
struct Vector2Int
{
    int32_t x, y;
};
struct Vector3
{
    float x, y, z;
};
struct Vector3Int
{
    int32_t x, y, z;
};
struct Vector4
{
    float x, y, z, w;
};
struct Quaternion
{
    float x, y, z, w;
};
struct Color
{
    float r, g, b, a;
};
struct Color32
{
    uint8_t r, g, b, a;
};
struct Rect
{
    float m_X, m_Y, m_Width, m_Height;
};
struct RectInt
{
    int32_t m_X, m_Y, m_Width, m_Height;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extent;
};
struct BoundsInt
{
    Vector3Int m_Position;
    Vector3Int m_Size;
};
// Column by column: m<row><column>, the first four the first column.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;
};
struct LayerMask
{
    uint32_t m_Mask;
};
// An interned name's id.
struct PropertyName
{
    int32_t id;
};

// The exposed-reference struct: a name resolved by a resolver at run time,
// and the object used when the name resolves to nothing. T only tags the
// referenced class; ExposedReference<void> is the open definition.
template <class T>
struct ExposedReference
{
    PropertyName exposedName;
    Object* defaultValue;
};
using ExposedReferenceDefinition = ExposedReference<void>;
} // namespace QuarnEngine

namespace QuarnEngine::Rendering
{
// Red, green and blue coefficients of the nine basis functions.
struct SphericalHarmonicsL2
{
    float m_Coefficients[27];
};
} // namespace QuarnEngine::Rendering

static_assert(sizeof(QuarnEngine::Vector2) == 8 && sizeof(QuarnEngine::Vector2Int) == 8);
static_assert(sizeof(QuarnEngine::Vector3) == 12 && sizeof(QuarnEngine::Vector3Int) == 12);
static_assert(sizeof(QuarnEngine::Vector4) == 16 && sizeof(QuarnEngine::Quaternion) == 16);
static_assert(sizeof(QuarnEngine::Color) == 16 && sizeof(QuarnEngine::Color32) == 4);
static_assert(sizeof(QuarnEngine::Rect) == 16 && sizeof(QuarnEngine::RectInt) == 16);
static_assert(sizeof(QuarnEngine::Bounds) == 24 && offsetof(QuarnEngine::Bounds, m_Extent) == 12);
static_assert(sizeof(QuarnEngine::BoundsInt) == 24 && offsetof(QuarnEngine::BoundsInt, m_Size) == 12);
static_assert(sizeof(QuarnEngine::Matrix4x4) == 64 && offsetof(QuarnEngine::Matrix4x4, m01) == 16);
static_assert(sizeof(QuarnEngine::LayerMask) == 4 && sizeof(QuarnEngine::PropertyName) == 4);
static_assert(sizeof(QuarnEngine::Rendering::SphericalHarmonicsL2) == 108);
static_assert(offsetof(QuarnEngine::ExposedReferenceDefinition, defaultValue) == 8);
