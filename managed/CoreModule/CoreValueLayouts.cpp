// Internal calls read the script value types by address as the engine's own
// math types, so the two layouts must agree field for field.
#include <cstddef>
#include <type_traits>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace
{
// Asks for more than equal size: alignment must match too, and both types must be trivially
// copyable, so that one's bytes can stand for the other's. Member order is not covered, hence the
// offset checks that follow each use.
template <class Script, class Engine>
constexpr bool kSameSize = sizeof(Script) == sizeof(Engine) && alignof(Script) == alignof(Engine) &&
                           std::is_trivially_copyable_v<Script> && std::is_trivially_copyable_v<Engine>;
} // namespace

static_assert(kSameSize<QuarnEngine::Vector3, Vector3f>);
// Swapped members would leave the size unchanged, so each component's place is compared on its
// own.
static_assert(offsetof(QuarnEngine::Vector3, x) == offsetof(Vector3f, x) &&
              offsetof(QuarnEngine::Vector3, y) == offsetof(Vector3f, y) &&
              offsetof(QuarnEngine::Vector3, z) == offsetof(Vector3f, z));

static_assert(kSameSize<QuarnEngine::Quaternion, Quaternionf>);
// A type that stored w first would pass the size test and fail here.
static_assert(offsetof(QuarnEngine::Quaternion, x) == offsetof(Quaternionf, x) &&
              offsetof(QuarnEngine::Quaternion, y) == offsetof(Quaternionf, y) &&
              offsetof(QuarnEngine::Quaternion, z) == offsetof(Quaternionf, z) &&
              offsetof(QuarnEngine::Quaternion, w) == offsetof(Quaternionf, w));

// Column-major on both sides: m<row><column> is m_Data[row + 4 * column].
static_assert(kSameSize<QuarnEngine::Matrix4x4, Matrix4x4f>);
// Five elements stand for the sixteen. m30 at 3 ends the first column and m01 at 4 begins the
// second; a row-major type would have m01 at 1 and fail. m23 sits at 2 + 4 * 3 = 14.
static_assert(offsetof(QuarnEngine::Matrix4x4, m00) == offsetof(Matrix4x4f, m_Data) + 0 * sizeof(float) &&
              offsetof(QuarnEngine::Matrix4x4, m30) == offsetof(Matrix4x4f, m_Data) + 3 * sizeof(float) &&
              offsetof(QuarnEngine::Matrix4x4, m01) == offsetof(Matrix4x4f, m_Data) + 4 * sizeof(float) &&
              offsetof(QuarnEngine::Matrix4x4, m23) == offsetof(Matrix4x4f, m_Data) + 14 * sizeof(float) &&
              offsetof(QuarnEngine::Matrix4x4, m33) == offsetof(Matrix4x4f, m_Data) + 15 * sizeof(float));

static_assert(kSameSize<QuarnEngine::Rect, Rectf>);
// Pairs the script's prefixed names with the engine's plain ones: the position comes first, then
// the size.
static_assert(offsetof(QuarnEngine::Rect, m_X) == offsetof(Rectf, x) &&
              offsetof(QuarnEngine::Rect, m_Y) == offsetof(Rectf, y) &&
              offsetof(QuarnEngine::Rect, m_Width) == offsetof(Rectf, width) &&
              offsetof(QuarnEngine::Rect, m_Height) == offsetof(Rectf, height));

static_assert(kSameSize<QuarnEngine::Color, ColorRGBAf>);
// Fixes the channel order, which four equal floats would not reveal by size.
static_assert(offsetof(QuarnEngine::Color, r) == offsetof(ColorRGBAf, r) &&
              offsetof(QuarnEngine::Color, g) == offsetof(ColorRGBAf, g) &&
              offsetof(QuarnEngine::Color, b) == offsetof(ColorRGBAf, b) &&
              offsetof(QuarnEngine::Color, a) == offsetof(ColorRGBAf, a));

static_assert(kSameSize<QuarnEngine::Color32, ColorRGBA>);
// The same channel check for the second color type, which is matched with its own engine type.
static_assert(offsetof(QuarnEngine::Color32, r) == offsetof(ColorRGBA, r) &&
              offsetof(QuarnEngine::Color32, g) == offsetof(ColorRGBA, g) &&
              offsetof(QuarnEngine::Color32, b) == offsetof(ColorRGBA, b) &&
              offsetof(QuarnEngine::Color32, a) == offsetof(ColorRGBA, a));

static_assert(kSameSize<QuarnEngine::Bounds, AABB>);
// Compares where the two members start; the order of components inside them is not tested here.
static_assert(offsetof(QuarnEngine::Bounds, m_Center) == offsetof(AABB, m_Center) &&
              offsetof(QuarnEngine::Bounds, m_Extent) == offsetof(AABB, m_Extent));
