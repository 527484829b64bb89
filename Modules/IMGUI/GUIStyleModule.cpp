/*
 * Adapts the core's module interface to the IMGUI code. GUI calls are forwarded to the IMGUI
 * functions and the GUI manager, while styles cross the interface as untyped pointers that are
 * cast back to GUIStyle here. A style pointer must therefore come from CreateGUIStyle or point to
 * a real GUIStyle, since nothing checks it.
 */
#include "Modules/IMGUI/GUIStyleModule.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/IMGUI/OnGUICall.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

namespace
{
const char kStyleModuleSourceFile[] = "Modules/IMGUI/GUIStyleModule";
}

bool GUIStyleModule::CallOnGUI(int32_t displayIndex, GUIStateBlock*& controlIDs, int32_t layoutType, int32_t skinMode,
                               ScriptingMethodPtr method, int32_t instanceID)
{
    return IMGUI::CallBehaviourOnGUI(displayIndex, controlIDs, layoutType, skinMode, method, instanceID);
}

void GUIStyleModule::RegisterGUIBehaviour(BehaviourListNode& node)
{
    if (IMGUI::GUIManager* manager = IMGUI::GetGUIManager())
        manager->AddBehaviour(node);
}

uint32_t GUIStyleModule::GetGUITargetDisplays(ScriptingClassPtr klass)
{
    return IMGUI::GetGUITargetDisplays(klass);
}

void GUIStyleModule::DestroyGUIStateBlock(GUIStateBlock* controlIDs)
{
    IMGUI::DestroyGUIStateBlock(controlIDs);
}

// The style must be freed through DestroyGUIStyle, which uses the matching wrapped-value delete.
void* GUIStyleModule::CreateGUIStyle()
{
    return NewWrappedNativeValue<GUIStyle>(kStyleModuleSourceFile, __LINE__);
}

void GUIStyleModule::DestroyGUIStyle(void* style)
{
    DeleteWrappedNativeValue(static_cast<GUIStyle*>(style));
}

// This is a plain assignment, so the destination must already be a constructed style, not raw
// memory.
void GUIStyleModule::CopyGUIStyle(void* destination, const void* source)
{
    *static_cast<GUIStyle*>(destination) = *static_cast<const GUIStyle*>(source);
}

// Each overload runs the style's own Transfer, so reading, writing and type tree building all
// follow one field list.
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
    // Every state's background is remapped as well as the font; a new reference field in the style
    // would have to be added here too.
    for (GUIStyleState& state : native.m_States)
        transfer.RemapInstanceID(state.m_Background);
    transfer.RemapInstanceID(native.m_Font);
}
