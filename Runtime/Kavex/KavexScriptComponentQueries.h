#pragma once
// The scripting layer's answers to what adding and destroying components ask
// about scripts, from script components and the manager's script list.
// Installed while the KavexBehaviour class is set up.
#include "Runtime/Scripting/ScriptComponentQueries.h"

class KavexScriptComponentQueries : public ScriptComponentQueries
{
public:
    const Type* GetScriptComponentType() const override;
    Object* FindScriptForClass(ScriptingClassPtr klass) const override;
    Object* FindScriptByClassName(const char* name) const override;
    ScriptingClassPtr GetScriptClass(const Object& script) const override;
    int32_t GetScriptClassStatus(const Object& script) const override;
    ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr klass) const override;
    void GetRequiredScriptClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) const override;
    ScriptingClassPtr GetManagedClassForType(const Type* type) const override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) const override;
    const char* GetClassName(ScriptingClassPtr klass) const override;
    const char* GetClassNamespace(ScriptingClassPtr klass) const override;
    ScriptingClassPtr GetComponentScriptClass(const Component& component) const override;
    bool HasManagedInstance(const Component& component) const override;
    bool IsBeingDestroyed(const Component& component) const override;
    bool SetScriptOfComponent(Component& component, Object* script, ScriptingClassPtr klass) override;
};

void InstallKavexScriptComponentQueries();
void UninstallKavexScriptComponentQueries();
