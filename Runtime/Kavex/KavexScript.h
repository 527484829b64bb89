#pragma once
// A script asset (class 115): the assembly, namespace and class of a managed
// class behind script components, its execution order, and the class's
// message-method cache, rebuilt after every read.
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/Hash128.h"

class KavexScriptCache;

class KavexScript : public TextAsset
{
public:
    KavexScript(MemLabelId label, ObjectCreationMode mode);
    ~KavexScript() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    // Right after the script's data is read.
    void AfterDataRead() override;
    void CleanupBeforeDelete() override;
    bool QueryClassFlag() const override { return true; }

    void Init(const core::string& text, const core::string& className, const core::string& nameSpace,
              const core::string& assemblyName);
    // Looks the class up again and takes its cache (only once assemblies are loaded).
    void Rebuild();

    const core::string& GetScriptClassName() const { return m_ClassName; }
    // "Namespace.Class", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    ScriptingClassPtr GetClass() const;
    KavexScriptCache* GetScriptCache() const { return m_ScriptCache; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

    DECLARE_OBJECT_TRANSFER();

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    KavexScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// A script made at run time for a class no loaded script names: nested
// classes are named by their enclosing classes, outermost first, joined by
// "/"; it joins the manager's script list and builds its cache.
KavexScript* CreateKavexScriptForClass(ScriptingClassPtr klass);
