#pragma once
// What the core asks of the immediate-mode GUI module: its managed style
// class and the native style behind every managed style. The style stays
// opaque here; the module owns its layout and its stored form.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class SafeBinaryRead;
class TypeTreeBuildTransfer;

class IMGUIModule
{
public:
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
