#include "Modules/IMGUI/GUIStyleModule.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

namespace
{
const char kStyleModuleSourceFile[] = "Modules/IMGUI/GUIStyleModule";
}

void* GUIStyleModule::CreateGUIStyle()
{
    return NewWrappedNativeValue<GUIStyle>(kStyleModuleSourceFile, __LINE__);
}

void GUIStyleModule::DestroyGUIStyle(void* style)
{
    DeleteWrappedNativeValue(static_cast<GUIStyle*>(style));
}

void GUIStyleModule::CopyGUIStyle(void* destination, const void* source)
{
    *static_cast<GUIStyle*>(destination) = *static_cast<const GUIStyle*>(source);
}

void GUIStyleModule::TransferGUIStyle(BinaryReadTransfer& transfer, void* style)
{
    static_cast<GUIStyle*>(style)->Transfer(transfer);
}

void GUIStyleModule::TransferGUIStyle(BinaryWriteTransfer& transfer, void* style)
{
    static_cast<GUIStyle*>(style)->Transfer(transfer);
}

void GUIStyleModule::TransferGUIStyle(SafeBinaryRead& transfer, void* style)
{
    static_cast<GUIStyle*>(style)->Transfer(transfer);
}

void GUIStyleModule::TransferGUIStyle(TypeTreeBuildTransfer& transfer, void* style)
{
    static_cast<GUIStyle*>(style)->Transfer(transfer);
}

void GUIStyleModule::RemapGUIStyleReferences(PPtrRemapTransfer& transfer, void* style)
{
    GUIStyle& native = *static_cast<GUIStyle*>(style);
    for (GUIStyleState& state : native.m_States)
        transfer.RemapInstanceID(state.m_Background);
    transfer.RemapInstanceID(native.m_Font);
}
