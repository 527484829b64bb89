#pragma once
// The immediate-mode GUI module's face to the core: behaviours' OnGUI calls
// and their registration, native styles made, copied, freed and stored, and
// the managed style class, which the module names when it publishes itself
// (GetIMGUIModule).
#include "Runtime/Modules/IMGUIModuleInterface.h"

class GUIStyleModule : public IMGUIModule
{
public:
    // The class's first field must hold its object's native style.
    explicit GUIStyleModule(ScriptingClassPtr styleClass) : m_StyleClass(styleClass) {}
    virtual ~GUIStyleModule() = default;

    bool CallOnGUI(int32_t displayIndex, GUIStateBlock*& controlIDs, int32_t layoutType, int32_t skinMode, ScriptingMethodPtr method,
                   int32_t instanceID) override;
    // Ignored while the GUI manager does not run.
    void RegisterGUIBehaviour(BehaviourListNode& node) override;
    uint32_t GetGUITargetDisplays(ScriptingClassPtr klass) override;
    void DestroyGUIStateBlock(GUIStateBlock* controlIDs) override;
    void* CreateGUIStyle() override;
    void DestroyGUIStyle(void* style) override;
    ScriptingClassPtr GetGUIStyleClass() override { return m_StyleClass; }
    void CopyGUIStyle(void* destination, const void* source) override;
    void TransferGUIStyle(BinaryReadTransfer& transfer, void* style) override;
    void TransferGUIStyle(BinaryWriteTransfer& transfer, void* style) override;
    void TransferGUIStyle(SafeBinaryRead& transfer, void* style) override;
    void TransferGUIStyle(TypeTreeBuildTransfer& transfer, void* style) override;
    void RemapGUIStyleReferences(PPtrRemapTransfer& transfer, void* style) override;

private:
    ScriptingClassPtr m_StyleClass;
};
