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

// The routines of JSONValueRoutines.def, each the member's Transfer with the
// row's flags added.
#define QUARN_JSON_VALUE_ROUTINE(Routine, Type, WriteFlags)                              \
    void JSONWrite::Transfer##Routine(Type& value, const char* name, uint32_t metaFlags) \
    {                                                                                    \
        Transfer(value, name, metaFlags | WriteFlags);                                   \
    }
#include "Modules/JSONSerialize/Public/JSONValueRoutines.def"
#undef QUARN_JSON_VALUE_ROUTINE
