#pragma once
// Turns a curve's stored identity (GenericBinding) and the transform its path
// leads to into what the curve writes (BoundCurveTarget): transforms, the
// active flag of game objects, serialized fields of components and scripts,
// and the properties of the engine classes that registered a custom binding.
// Property tables of component and script classes are built from their type
// trees on first use and kept. Binding and the value accessors run on the
// main thread; the cache has no lock. Binding failures are quiet: the curve
// is simply unbound.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class KavexBehaviour;
class Transform;
class TypeTreeIterator;

// One animatable value of a class: its attribute hash (the CRC-32 of its
// dotted field path), its byte offset in the object (or its managed
// instance), its CurveTargetKind and, for object references, the
// referenced class.
struct PropertyTableEntry
{
    uint32_t attributeHash;
    int32_t offset;
    uint32_t kind;
    const Type* referenceType;
};

// One block: the header, then the entries sorted by hash.
struct PropertyTable
{
    ScriptingClassPtr scriptClass; // null for component classes
    const Type* type;
    uint32_t count;
    PropertyTableEntry* entries;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    // A class's binding under a custom kind (1-40); bindings stay owned by
    // their class. Earlier registrations win where several accept a curve.
    void RegisterCustomBinding(const Type* type, int32_t kind, IAnimationBinding* binding);
    // Before its class frees it: the kinds it holds lose it and their registrations.
    void UnregisterCustomBinding(IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int32_t kind) const;

    // The identity of a curve on the class's attribute; scriptInstanceID
    // names the script of a script field (0 for none).
    void CreateGenericBinding(const core::string& path, const Type* type, int32_t scriptInstanceID, const core::string& attribute,
                              bool isPPtrCurve, GenericBinding& out) const;

    // Value curves; the result is the value's type ("float", "bool", "int")
    // or null when the curve does not bind.
    const Type* BindGeneric(const GenericBinding& binding, Transform& target, BoundCurveTarget& out);
    // Object-reference curves; the result is the referenced class.
    const Type* BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurveTarget& out);

    // Frees the tables of script classes (their classes go with the domain).
    void ClearScriptCaches();
    uint64_t GetScriptTableCount() const { return m_ScriptTables.size(); }

private:
    struct Registration
    {
        const Type* type;
        int32_t kind;
    };

    const Type* BindCustom(const GenericBinding& binding, Transform& target, BoundCurveTarget& out);
    const Type* BindScript(const GenericBinding& binding, Transform& target, BoundCurveTarget& out);
    const Type* BindComponentProperty(const GenericBinding& binding, Transform& target, BoundCurveTarget& out);
    const PropertyTable* GetScriptTable(KavexBehaviour& behaviour, ScriptingObjectPtr instance, ScriptingClassPtr klass);

    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<PropertyTable*> m_ClassTables;
    dynamic_array<PropertyTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// The cache of the animation module: made at its start-up, destroyed at its
// shutdown; null in between.
GenericAnimationBindingCache* GetGenericAnimationBindingCache();
void CreateGenericAnimationBindingCache();
void DestroyGenericAnimationBindingCache();

// A transform curve: kind 1 position, 2 rotation, 3 scale, 4 Euler angles.
void CreateTransformBinding(const core::string& path, int32_t kind, GenericBinding& out);
bool IsAnimatorMuscleBinding(const GenericBinding& binding);
// The target kind of a serialized field's node: "float" 5, "bool" and a
// "UInt8" shown as a bool 6, "int" 10; the inner fields of references and
// everything else 0.
uint32_t TypeTreeNodeToTargetKind(const TypeTreeIterator& node);
// Type names by content; two nulls are equal.
bool TypeNameEquals(const char* a, const char* b);

// Bound values. The setters of fields say whether the stored value changed;
// custom kinds go through their binding.
float GetBoundCurveFloatValue(const BoundCurveTarget& target);
// Bools are set outside +-0.001, integers and enums rounded (floor(v + 0.5)).
bool SetBoundCurveFloatValue(const BoundCurveTarget& target, float value);
// The instance id of the object a reference field holds (0 for none).
int32_t GetBoundCurveIntValue(const BoundCurveTarget& target);
// A reference field gets the wrapper of the object with that id.
bool SetBoundCurveIntValue(const BoundCurveTarget& target, int32_t instanceID);
// Lets the written object react to animated fields.
void AwakeAfterAnimationWrite(Object& object);
