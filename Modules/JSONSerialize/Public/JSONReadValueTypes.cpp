// The reader's routines of the engine value types, and the forms that differ
// from the types' binary layout: 8-bit colours as four members, layer masks
// of the 16-bit form, gradients whose keys changed form between versions.
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PropertyName.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/VectorInt.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"

KeyframeTpl<float> JSONFreshElement<KeyframeTpl<float>>::Make()
{
    return KeyframeTpl<float>(0.0f, 0.0f);
}

namespace
{
const char* const kGradientKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kGradientColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                 "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kGradientAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                 "atime4", "atime5", "atime6", "atime7"};
} // namespace

void JSONRead::ReadValue(ColorRGBA& data)
{
    Transfer(data.r, "r");
    Transfer(data.g, "g");
    Transfer(data.b, "b");
    Transfer(data.a, "a");
}

void JSONRead::ReadValue(KeyframeTpl<float>& data)
{
    SetVersion(3);
    data.Transfer(*this);
}

void JSONRead::ReadValue(BitField& data)
{
    Transfer(data.m_Bits, "m_Bits", kHideInEditorMask | kBitFieldFlag);
    // The first form held 16 bits; its "everything" bit widens to the upper half.
    if (GetDataVersion() == 1 && (data.m_Bits & (1u << 5)) != 0)
        data.m_Bits |= 0xFFFF0000u;
}

void JSONRead::ReadValue(Gradient& data)
{
    const bool floatKeys = GetDataVersion() >= 2;
    SetVersion(2);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        ColorRGBAf& key = data.GetKey(i);
        if (floatKeys)
        {
            Transfer(key, kGradientKeyNames[i], kHideInEditorMask);
            continue;
        }
        // Four bytes; a component the key lacks keeps its value.
        MemberScope scope;
        if (!BeginMember(kGradientKeyNames[i], kHideInEditorMask, "ColorRGBA", false, scope))
            continue;
        float* const components[] = {&key.r, &key.g, &key.b, &key.a};
        const char* const names[] = {"r", "g", "b", "a"};
        for (int c = 0; c < 4; ++c)
        {
            uint8_t byte = 0;
            Transfer(byte, names[c]);
            if (WasFound())
                *components[c] = byte / 255.0f;
        }
        EndMember(scope);
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        Transfer(data.GetColorTime(i), kGradientColorTimeNames[i], kHideInEditorMask);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        Transfer(data.GetAlphaTime(i), kGradientAlphaTimeNames[i], kHideInEditorMask);
    Transfer(data.m_Mode, "m_Mode", kHideInEditorMask);
    Transfer(data.m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
    Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
    data.ValidateColorKeys();
    data.ValidateAlphaKeys();
}

void JSONRead::TransferPPtr(int32_t& instanceID, const char* name, const char* typeName, uint32_t metaFlags)
{
    MemberScope scope;
    if (!BeginMember(name, metaFlags, typeName, false, scope))
        return;
    int32_t read = 0;
    Transfer(read, "instanceID");
    instanceID = read;
    EndMember(scope);
}

void JSONRead::TransferScriptPPtr(int32_t& instanceID, const char* name, uint32_t metaFlags)
{
    MemberScope scope;
    if (!BeginMember(name, metaFlags, "PPtr<$>", false, scope))
        return;
    ReadScriptPPtr(instanceID);
    EndMember(scope);
}

void JSONRead::ReadScriptPPtr(int32_t& instanceID)
{
    LocalIdentifierInFile identifier{};
    Transfer(identifier.fileID, "m_FileID");
    Transfer(identifier.pathID, "m_PathID");
    if (UsesFileLocalIdentifiers())
        instanceID = identifier.pathID == 0 ? 0 : LocalIdentifierToInstanceID(identifier);
    else
        // The file id is the instance id; the path id is read and not used.
        instanceID = identifier.fileID;
}

namespace
{
const char* const kGUIStyleStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                                "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
} // namespace

void JSONRead::ReadValue(GUIStyleState& data)
{
    TransferPPtr(data.m_Background, "m_Background", "PPtr<Texture2D>");
    Transfer(data.m_TextColor, "m_TextColor");
}

void JSONRead::ReadValue(GUIStyle& data)
{
    Transfer(data.m_Name, "m_Name");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        Transfer(data.m_States[i], kGUIStyleStateNames[i]);
    Transfer(data.m_Border, "m_Border");
    Transfer(data.m_Margin, "m_Margin");
    Transfer(data.m_Padding, "m_Padding");
    Transfer(data.m_Overflow, "m_Overflow");
    TransferPPtr(data.m_Font, "m_Font", "PPtr<Font>");
    Transfer(data.m_FontSize, "m_FontSize");
    Transfer(data.m_FontStyle, "m_FontStyle");
    Transfer(data.m_Alignment, "m_Alignment");
    Transfer(data.m_WordWrap, "m_WordWrap");
    Transfer(data.m_RichText, "m_RichText");
    Transfer(data.m_TextClipping, "m_TextClipping");
    Transfer(data.m_ImagePosition, "m_ImagePosition");
    Transfer(data.m_ContentOffset, "m_ContentOffset");
    Transfer(data.m_FixedWidth, "m_FixedWidth");
    Transfer(data.m_FixedHeight, "m_FixedHeight");
    Transfer(data.m_StretchWidth, "m_StretchWidth");
    Transfer(data.m_StretchHeight, "m_StretchHeight");
}

// The routines of JSONValueRoutines.def, each the member's Transfer.
#define QUARN_JSON_VALUE_ROUTINE(Routine, Type, WriteFlags)                             \
    void JSONRead::Transfer##Routine(Type& value, const char* name, uint32_t metaFlags) \
    {                                                                                   \
        Transfer(value, name, metaFlags);                                               \
    }
#include "Modules/JSONSerialize/Public/JSONValueRoutines.def"
#undef QUARN_JSON_VALUE_ROUTINE
