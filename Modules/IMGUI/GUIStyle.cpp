/*
 * Serializes a GUI style, its eight states and its references through a single member list that
 * serves reading, writing, tolerant reading and type tree building alike. The order of the calls
 * in GUIStyle::Transfer is the order of the binary data, which carries no names, so a field moved
 * or inserted shifts whatever follows it. The texture and font references go through
 * TransferStyleReference, which picks its form at compile time from the transfer type.
 */
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
// A reference held as an instance id, in a field of its own: the binary
// forms move its two members in place, the tree and the tolerant reader see
// the field.
template <class TransferFunction>
void TransferStyleReference(TransferFunction& transfer, int32_t& instanceID, const char* name, const char* typeName)
{
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // A field missing from the stored data leaves the ID at the value it had. The return skips
        // EndTransfer, which pairs only with a field that was found.
        if (transfer.BeginTransfer(name, typeName, nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        TransferInstanceIDAsReference(transfer, instanceID);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        transfer.BeginTransfer(name, typeName, &instanceID, 0);
        TransferInstanceIDAsReference(transfer, instanceID);
        transfer.EndTransfer();
    }
    else
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
}
} // namespace

template <class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    TransferStyleReference(transfer, m_Background, "m_Background", "PPtr<Texture2D>");
    transfer.Transfer(m_TextColor, "m_TextColor");
}

template <class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    transfer.Transfer(m_Name, "m_Name");
    // The name's length varies, so the stream is realigned before the states.
    transfer.Align();
    // The names run parallel to m_States: 0 to 3 are the off states and 4 to 7 the same four for
    // on. GetStyleState relies on that order with its offset of 4.
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kStateNames[i]);
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    TransferStyleReference(transfer, m_Font, "m_Font", "PPtr<Font>");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    // Word wrap and rich text are packed together and aligned once after the pair.
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kMathValueFlag);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

// The template's body is visible only here, so each transfer type that other code uses needs its
// own instantiation line.
template void GUIStyle::Transfer(BinaryReadTransfer&);
template void GUIStyle::Transfer(BinaryWriteTransfer&);
template void GUIStyle::Transfer(SafeBinaryRead&);
template void GUIStyle::Transfer(TypeTreeBuildTransfer&);
