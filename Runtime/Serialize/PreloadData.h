#pragma once
// The list of assets a file asks to be loaded together: at local id 1 of a
// scene's shared-assets file (and of "globalgamemanagers.assets") it names the
// assets to read before the scene's own objects, and the asset bundles they
// depend on.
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
    DECLARE_OBJECT_TRANSFER();

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }
    dynamic_array<core::string>& GetDependencies() { return m_Dependencies; }
    bool GetExplicitDataLayout() const { return m_ExplicitDataLayout; }
    void SetExplicitDataLayout(bool value) { m_ExplicitDataLayout = value; }

private:
    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
    bool m_ExplicitDataLayout;
};
