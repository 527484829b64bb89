#pragma once
// The list of assets a file asks to be loaded together. A stand-in with the
// asset list only, until serialized files bring the full class; not yet in the
// engine's class list (its persistent class id comes with that change).
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 150;

    PreloadData(MemLabelId label, ObjectCreationMode mode);
    ~PreloadData() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }

private:
    dynamic_array<PPtr<Object>> m_Assets;
};
