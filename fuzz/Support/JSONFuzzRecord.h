/*
 * Member initializers and the constructor fill a record with sample values, and one templated
 * Transfer hands each field, under its own name, to the transfer object the caller brings. A
 * writer given a freshly made record therefore puts out those samples, while a reader makes the
 * same calls in the same order to fill the fields. Only the two references at the end take
 * different calls by direction. A new field needs both a member and a line in Transfer, and a
 * container also needs an element if the samples are to show one.
 */
#pragma once
// The native record the JSON reader's fuzz target fills: one field of every
// scalar, text, array and composite kind the reader has rules for. Its
// Transfer template serves the writer too, which makes the target's seeds.
#include <cstdint>
#include <vector>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PropertyName.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Math/VectorInt.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Modules/JSONSerialize/Public/JSONTransferFlags.h"

struct JSONFuzzRecord
{
    bool m_Bool = true;
    int8_t m_SInt8 = -8;
    // The unsigned samples lie above the signed maximum of their width (200 over 127, 65000 over
    // 32767), and the signed ones are negative, so a mix-up of signedness changes the value.
    uint8_t m_UInt8 = 200;
    uint8_t m_Flag = 1;
    int16_t m_SInt16 = -1600;
    uint16_t m_UInt16 = 65000;
    int32_t m_Int32 = -320000;
    uint32_t m_UInt32 = 4000000000u;
    int64_t m_SInt64 = -6400000000000ll;
    uint64_t m_UInt64 = 18000000000000000000ull;
    // Above 2^53 and odd, so a double cannot hold it exactly; a detour through floating point
    // would change its last digits.
    uint64_t m_Hex64 = 0x0123456789abcdefull;
    float m_Float = 0.1f;
    // Far outside the range of a float, which ends near 3.4e38, so narrowing it would lose the
    // value.
    double m_Double = -1e300;
    // The quotes and the newline must be escaped in JSON, and the last two bytes are one non-ASCII
    // character in UTF-8.
    core::string m_String{"text \"quoted\"\n\xC3\xA9", kMemString};
    dynamic_array<int32_t> m_Ints{kMemTempAlloc};
    // Booleans kept as bytes; the flag given in Transfer is what marks them as true and false.
    dynamic_array<uint8_t> m_Bools{kMemTempAlloc};
    std::vector<core::string> m_Strings;
    Vector2f m_Vector2{1, 2};
    Vector3f m_Vector3{3, 4, 5};
    Vector4f m_Vector4{6, 7, 8, 9};
    Quaternionf m_Rotation{0, 0, 0, 1};
    ColorRGBAf m_Color{0.5f, 0.25f, 0.125f, 1};
    ColorRGBA m_Color32{1, 2, 3, 4};
    AABB m_Bounds{Vector3f(0, 1, 2), Vector3f(3, 4, 5)};
    Rectf m_Rect{0, 0, 640, 480};
    BitField m_Mask;
    dynamic_array<BitField> m_Masks{kMemTempAlloc};
    dynamic_array<Vector3f> m_Points{kMemTempAlloc};
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    Vector2Int m_Cell{1, 2};
    Vector3Int m_Voxel{3, 4, 5};
    BoundsInt m_Region{Vector3Int(0, 0, 0), Vector3Int(8, 8, 8)};
    RectInt m_Pixels{0, 0, 16, 16};
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
    PropertyName m_Property{5};
    SphericalHarmonicsL2 m_Lighting{};
    RectOffset m_Offset{1, 2, 3, 4};
    GUIStyle m_Style;
    // One element, so the array of composites is not empty in a fresh record.
    std::vector<GUIStyle> m_Styles{1};
    // The two references are held as plain integers here; the calls in Transfer are what treat
    // them as references.
    int32_t m_Font = 12;
    int32_t m_Target = 34;

    // Fills the containers that start empty, so that a written record shows their elements.
    JSONFuzzRecord()
    {
        m_Ints.push_back(1);
        m_Ints.push_back(-2);
        m_Bools.push_back(1);
        m_Bools.push_back(0);
        m_Strings.push_back(core::string("a"));
        // Set before the mask is pushed, because the array takes a copy: both then hold 32, which
        // is bit 5 alone.
        m_Mask.m_Bits = 32;
        m_Masks.push_back(m_Mask);
        m_Points.push_back(Vector3f(1, 1, 1));
        m_Curve.AddKey(Keyframe(0, 0));
        m_Curve.AddKey(Keyframe(1, 1));
    }

    // Names are the link between the two directions: a field must keep one name for reading and
    // writing, or written text no longer matches it.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bool, "m_Bool");
        transfer.Transfer(m_SInt8, "m_SInt8");
        transfer.Transfer(m_UInt8, "m_UInt8");
        // Without the flag this byte would go through the same call as m_UInt8 and count as a
        // number.
        transfer.Transfer(m_Flag, "m_Flag", kTreatIntegerValueAsBoolean);
        transfer.Transfer(m_SInt16, "m_SInt16");
        transfer.Transfer(m_UInt16, "m_UInt16");
        transfer.Transfer(m_Int32, "m_Int32");
        transfer.Transfer(m_UInt32, "m_UInt32");
        transfer.Transfer(m_SInt64, "m_SInt64");
        transfer.Transfer(m_UInt64, "m_UInt64");
        transfer.Transfer(m_Hex64, "m_Hex64", kJSONHexInt64MetaFlag);
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_String, "m_String");
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Transfer(m_Bools, "m_Bools", kTreatIntegerValueAsBoolean);
        transfer.Transfer(m_Strings, "m_Strings");
        // From here many composites go through a method of their own, so a type used as
        // TransferFunction must offer each of these by name.
        transfer.TransferVector2f(m_Vector2, "m_Vector2");
        transfer.TransferVector3f(m_Vector3, "m_Vector3");
        transfer.TransferVector4f(m_Vector4, "m_Vector4");
        transfer.TransferQuaternionf(m_Rotation, "m_Rotation");
        transfer.TransferColorRGBAf(m_Color, "m_Color");
        transfer.TransferColorRGBA32(m_Color32, "m_Color32");
        transfer.TransferAABB(m_Bounds, "m_Bounds");
        transfer.TransferRectf(m_Rect, "m_Rect");
        transfer.TransferBitField(m_Mask, "m_Mask");
        // Arrays take the generic call even where a single element has its own method, as m_Mask
        // does just above.
        transfer.Transfer(m_Masks, "m_Masks");
        transfer.Transfer(m_Points, "m_Points");
        transfer.TransferAnimationCurve(m_Curve, "m_Curve");
        transfer.TransferGradient(m_Gradient, "m_Gradient");
        transfer.TransferInt2(m_Cell, "m_Cell");
        transfer.TransferInt3(m_Voxel, "m_Voxel");
        transfer.TransferBoundsInt(m_Region, "m_Region");
        transfer.TransferRectInt(m_Pixels, "m_Pixels");
        transfer.TransferMatrix4x4f(m_Matrix, "m_Matrix");
        transfer.TransferPropertyName(m_Property, "m_Property");
        transfer.TransferSphericalHarmonicsL2(m_Lighting, "m_Lighting");
        transfer.TransferRectOffset(m_Offset, "m_Offset");
        transfer.TransferGUIStyle(m_Style, "m_Style");
        transfer.Transfer(m_Styles, "m_Styles");
        // Decided at compile time: the branch not taken is never instantiated, so a reader need
        // not have TransferObjectReference, nor a writer TransferScriptPPtr. IsReading must
        // therefore be a static constexpr function.
        if constexpr (TransferFunction::IsReading())
        {
            // Reading also passes the type name of the reference, which the writing call below
            // does without.
            transfer.TransferPPtr(m_Font, "m_Font", "PPtr<Font>");
            transfer.TransferScriptPPtr(m_Target, "m_Target");
        }
        else
        {
            transfer.TransferPPtr(m_Font, "m_Font");
            transfer.TransferObjectReference(m_Target, "m_Target");
        }
    }
};
