#pragma once
// The base of every asset that carries a name of its own.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Containers/CoreString.h"

class NamedObject : public EditorExtension
{
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode);
    ~NamedObject() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const char* GetName() const override { return m_Name.c_str(); }
    // Equal text changes (and allocates) nothing.
    void SetName(const char* name) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    // Engine string until the common string table is in place.
    core::string m_Name;
};
