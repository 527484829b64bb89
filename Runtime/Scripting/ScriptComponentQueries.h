#pragma once
// What adding and destroying components ask about scripts: the script assets
// registered for managed classes, their validity, the classes a script
// requires or allows only once, and the state of script components. The
// scripting layer installs its answers here; until it does, every question is
// answered with "no script": no class carries a script, no asset is found.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class Object;
struct Type;

// Validity codes of a script's class.
enum ScriptClassStatus : int32_t
{
    kScriptClassUsable = 0,
    kScriptClassNotCompiled = -1,
    kScriptClassNameMismatch = -3,
    kScriptClassAbstract = -4,
    kScriptClassInterface = -5,
    kScriptClassGeneric = -6,
};

class ScriptComponentQueries
{
public:
    virtual ~ScriptComponentQueries() = default;

    // The class whose components (its subclasses' too) carry a managed script
    // object; null while there is none.
    virtual const Type* GetScriptComponentType() const { return nullptr; }

    // Script assets: the first live one registered for a class, one by class name.
    virtual Object* FindScriptForClass(ScriptingClassPtr /*klass*/) const { return nullptr; }
    virtual Object* FindScriptByClassName(const char* /*name*/) const { return nullptr; }
    virtual ScriptingClassPtr GetScriptClass(const Object& /*script*/) const { return nullptr; }
    virtual int32_t GetScriptClassStatus(const Object& /*script*/) const { return kScriptClassNotCompiled; }

    // Managed classes.
    virtual ScriptingClassPtr GetDisallowMultipleClass(ScriptingClassPtr /*klass*/) const { return nullptr; }
    // Appends the classes the script class declares as required, in declaration order.
    virtual void GetRequiredScriptClasses(ScriptingClassPtr /*klass*/, dynamic_array<ScriptingClassPtr>& /*out*/) const {}
    virtual ScriptingClassPtr GetManagedClassForType(const Type* /*type*/) const { return nullptr; }
    // True for the class itself too.
    virtual bool ClassIsSubclassOf(ScriptingClassPtr /*klass*/, ScriptingClassPtr /*base*/) const { return false; }
    virtual const char* GetClassName(ScriptingClassPtr /*klass*/) const { return ""; }
    virtual const char* GetClassNamespace(ScriptingClassPtr /*klass*/) const { return ""; }

    // Script components.
    virtual ScriptingClassPtr GetComponentScriptClass(const Component& /*component*/) const { return nullptr; }
    virtual bool HasManagedInstance(const Component& /*component*/) const { return false; }
    // Set while the script component is being destroyed.
    virtual bool IsBeingDestroyed(const Component& /*component*/) const { return false; }
    // Attaches the script (by asset when given, else by class) and creates the
    // managed instance; false on failure. The component may be gone afterwards.
    virtual bool SetScriptOfComponent(Component& /*component*/, Object* /*script*/, ScriptingClassPtr /*klass*/) { return false; }
};

ScriptComponentQueries& GetScriptComponentQueries();
// Null puts back the answers of "no script". The caller keeps ownership.
void SetScriptComponentQueries(ScriptComponentQueries* queries);
void ResetScriptComponentQueriesForTests();

// Whether the object's class carries a managed script object.
bool IsScriptComponentType(const Type* type);
bool IsScriptComponent(const Object& object);
