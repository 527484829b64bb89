#pragma once
// The native type each built-in row moves, shared by the binary reader and
// writer of script fields. In memory every value type has its stored member
// order and size, except the matrix, which is held column by column and
// stored row by row.
#include <cstdint>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PropertyName.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Math/VectorInt.h"

// Values whose bytes are copied as one block: all but the matrix.
template <class T>
inline constexpr bool kIsBlockCopiedScriptValue = !std::is_same_v<T, Matrix4x4f>;

// Fills the rows of plain values: scalars, value types, their arrays, and
// the fixed buffers of the primitive rows. Family supplies, per type T,
// Scalar<T>, Value<T>, Array<T> and FixedBuffer<T> routines.
template <template <class> class Scalar, template <class> class Value, template <class> class Array,
          template <class> class FixedBuffer>
void FillPlainValueRows(TransferKindRoutines& routines)
{
    auto scalar = [&](int32_t row, auto tag) {
        using T = decltype(tag);
        routines.rows[row] = BuiltinTypeRoutines{&Scalar<T>::Run, &Array<T>::Run, &FixedBuffer<T>::Run};
    };
    auto value = [&](int32_t row, auto tag) {
        using T = decltype(tag);
        routines.rows[row] = BuiltinTypeRoutines{&Value<T>::Run, &Array<T>::Run, nullptr};
    };
    // A boolean is its stored byte, kept as it is; a character its UTF-16 unit.
    scalar(kBuiltinRowInt32, int32_t{});
    scalar(kBuiltinRowBoolean, uint8_t{});
    scalar(kBuiltinRowSingle, float{});
    scalar(kBuiltinRowInt16, int16_t{});
    scalar(kBuiltinRowInt64, int64_t{});
    scalar(kBuiltinRowChar, uint16_t{});
    scalar(kBuiltinRowSByte, int8_t{});
    scalar(kBuiltinRowUInt32, uint32_t{});
    scalar(kBuiltinRowUInt64, uint64_t{});
    scalar(kBuiltinRowDouble, double{});
    // Colour32 and the layer mask are one 32-bit word each.
    scalar(kBuiltinRowColor32, uint32_t{});
    scalar(kBuiltinRowLayerMask, uint32_t{});
    value(kBuiltinRowVector3, Vector3f{});
    value(kBuiltinRowVector3Int, Vector3Int{});
    value(kBuiltinRowVector2, Vector2f{});
    value(kBuiltinRowVector2Int, Vector2Int{});
    value(kBuiltinRowQuaternion, Quaternionf{});
    value(kBuiltinRowColor, ColorRGBAf{});
    value(kBuiltinRowBounds, AABB{});
    value(kBuiltinRowBoundsInt, BoundsInt{});
    value(kBuiltinRowVector4, Vector4f{});
    value(kBuiltinRowRect, Rectf{});
    value(kBuiltinRowRectInt, RectInt{});
    value(kBuiltinRowMatrix4x4, Matrix4x4f{});
    value(kBuiltinRowPropertyName, PropertyName{});
    value(kBuiltinRowSphericalHarmonicsL2, SphericalHarmonicsL2{});
}
