#pragma once
// The base of every component that draws (class 25): its material slots and
// the static batch root it was batched under (no reference of its own). The
// drawing state is added by the renderer module.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer : public Component
{
public:
    Renderer(MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    virtual int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    virtual int32_t GetMaterialInstanceID(int32_t slot) const { return m_Materials[slot].GetInstanceID(); }
    virtual void SetMaterialInstanceID(int32_t slot, int32_t instanceID) { m_Materials[slot].SetInstanceID(instanceID); }
    // New slots are empty.
    void SetMaterialCount(int32_t count);
    void SetStaticBatchRoot(PPtr<Object> root) { m_StaticBatchRoot = root; }

    DECLARE_OBJECT_TRANSFER();

private:
    dynamic_array<PPtr<Object>> m_Materials{kMemRenderer};
    PPtr<Object> m_StaticBatchRoot;
};
