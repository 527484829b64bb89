// The writer's routines of the engine value types, and the forms that differ
// from the types' binary layout.
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PropertyName.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/VectorInt.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"

namespace
{
// The script-field reference form; its type name is the one of a reference
// whose class is known only to the caller.
struct JSONObjectReference
{
    int32_t& instanceID;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

// The reference form inside native values.
struct JSONInstanceIDReference
{
    int32_t& instanceID;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(instanceID, "instanceID");
    }
};
} // namespace

void JSONWrite::WriteValue(ColorRGBA& data)
{
    Transfer(data.r, "r");
    Transfer(data.g, "g");
    Transfer(data.b, "b");
    Transfer(data.a, "a");
}

void JSONWrite::WriteValue(KeyframeTpl<float>& data)
{
    SetVersion(3);
    data.Transfer(*this);
}

void JSONWrite::TransferSInt8(int8_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt8(uint8_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferSInt16(int16_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt16(uint16_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferInt32(int32_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt32(uint32_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferSInt64(int64_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferUInt64(uint64_t& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferFloat(float& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferDouble(double& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferBool(bool& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferString(core::string& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }

void JSONWrite::TransferVector2f(Vector2f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferVector3f(Vector3f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferVector4f(Vector4f& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferQuaternionf(Quaternionf& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferColorRGBAf(ColorRGBAf& value, const char* name, uint32_t metaFlags)
{
    Transfer(value, name, metaFlags | kMathValueFlag);
}

void JSONWrite::TransferColorRGBA32(ColorRGBA& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferAABB(AABB& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferRectf(Rectf& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferBitField(BitField& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferAnimationCurve(AnimationCurve& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferGradient(Gradient& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }

void JSONWrite::TransferPPtr(int32_t& instanceID, const char* name, uint32_t metaFlags)
{
    JSONInstanceIDReference reference{instanceID};
    Transfer(reference, name, metaFlags);
}

void JSONWrite::TransferObjectReference(int32_t instanceID, const char* name, uint32_t metaFlags)
{
    JSONObjectReference reference{instanceID};
    Transfer(reference, name, metaFlags);
}

namespace
{
const char* const kWrittenGUIStyleStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                                "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
} // namespace

void JSONWrite::WriteValue(GUIStyleState& data)
{
    TransferPPtr(data.m_Background, "m_Background");
    TransferColorRGBAf(data.m_TextColor, "m_TextColor");
}

void JSONWrite::WriteValue(GUIStyle& data)
{
    Transfer(data.m_Name, "m_Name");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        Transfer(data.m_States[i], kWrittenGUIStyleStateNames[i]);
    Transfer(data.m_Border, "m_Border");
    Transfer(data.m_Margin, "m_Margin");
    Transfer(data.m_Padding, "m_Padding");
    Transfer(data.m_Overflow, "m_Overflow");
    TransferPPtr(data.m_Font, "m_Font");
    Transfer(data.m_FontSize, "m_FontSize");
    Transfer(data.m_FontStyle, "m_FontStyle");
    Transfer(data.m_Alignment, "m_Alignment");
    Transfer(data.m_WordWrap, "m_WordWrap");
    Transfer(data.m_RichText, "m_RichText");
    Transfer(data.m_TextClipping, "m_TextClipping");
    Transfer(data.m_ImagePosition, "m_ImagePosition");
    TransferVector2f(data.m_ContentOffset, "m_ContentOffset");
    Transfer(data.m_FixedWidth, "m_FixedWidth");
    Transfer(data.m_FixedHeight, "m_FixedHeight");
    Transfer(data.m_StretchWidth, "m_StretchWidth");
    Transfer(data.m_StretchHeight, "m_StretchHeight");
}

void JSONWrite::TransferInt2(Vector2Int& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferInt3(Vector3Int& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferBoundsInt(BoundsInt& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferRectInt(RectInt& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferMatrix4x4f(Matrix4x4f& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferPropertyName(PropertyName& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferSphericalHarmonicsL2(SphericalHarmonicsL2& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferRectOffset(RectOffset& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferGUIStyle(GUIStyle& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
void JSONWrite::TransferGUIStyleState(GUIStyleState& value, const char* name, uint32_t metaFlags) { Transfer(value, name, metaFlags); }
