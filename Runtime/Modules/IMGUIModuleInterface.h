#pragma once
// What the core asks of the immediate-mode GUI module: the OnGUI call of one
// behaviour, the list of behaviours with OnGUI, a script class's target
// displays, its managed style class and the native style behind every
// managed style. Styles and control-ID blocks stay opaque here; the module
// owns their layout and the style's stored form.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class SafeBinaryRead;
class TypeTreeBuildTransfer;
struct BehaviourListNode;
struct GUIStateBlock;

class IMGUIModule
{
public:
    // Runs the behaviour's OnGUI on the display with its control IDs (the
    // block is made on first use); layout type 1 runs GUI layout. Answers
    // whether the event was used.
    virtual bool CallOnGUI(int32_t displayIndex, GUIStateBlock*& controlIDs, int32_t layoutType, int32_t skinMode,
                           ScriptingMethodPtr method, int32_t instanceID) = 0;
    // Appends the behaviour's node to the GUI behaviours, first taking it out of any list.
    virtual void RegisterGUIBehaviour(BehaviourListNode& node) = 0;
    // The display bit mask of the class's OnGUI: 1 for a null class, an
    // exception or no target attribute.
    virtual uint32_t GetGUITargetDisplays(ScriptingClassPtr klass) = 0;
    virtual void DestroyGUIStateBlock(GUIStateBlock* controlIDs) = 0;
    // A new native style holding the default style; DestroyGUIStyle frees it.
    virtual void* CreateGUIStyle() = 0;
    virtual void DestroyGUIStyle(void* style) = 0;
    // The managed style class: it keys the style row of the script-field
    // tables, and its first field points at the object's native style.
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
    // Member by member, the name as a copy.
    virtual void CopyGUIStyle(void* destination, const void* source) = 0;
    virtual void TransferGUIStyle(BinaryReadTransfer& transfer, void* style) = 0;
    virtual void TransferGUIStyle(BinaryWriteTransfer& transfer, void* style) = 0;
    virtual void TransferGUIStyle(SafeBinaryRead& transfer, void* style) = 0;
    virtual void TransferGUIStyle(TypeTreeBuildTransfer& transfer, void* style) = 0;
    // Hands the style's object references to the remapper: the backgrounds of
    // the eight states in their stored order, then the font.
    virtual void RemapGUIStyleReferences(PPtrRemapTransfer& transfer, void* style) = 0;

protected:
    ~IMGUIModule() = default;
};
