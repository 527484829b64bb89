#pragma once
// The objects that one run over a script object's fields meets in fields
// serialized by reference, each under the id it is stored as. Every run of a
// script object's command lists owns one, and the transfer points at it for
// the length of the run. Writers hand out ids in meeting order (null is a
// value like any other); readers record where each id read must be stored
// once the referenced objects are read after the fields.
#include <cstdint>
#include <map>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

// Where a referenced object goes: a field (the target object, the field's
// offset, and for a field of a struct inside the target the struct's offset)
// or an element of a managed array.
struct ManagedReferenceAssignment
{
    ScriptingObjectPtr target = nullptr;
    int32_t fieldOffset = 0;
    // -1: the field lies in the target itself (not in an embedded struct).
    int32_t structOffset = -1;
    // -1: a field; else the target is an array and this the element.
    int32_t elementIndex = -1;
    // The field's or the elements' declared class: other objects are stored as null.
    ScriptingClassPtr declaredClass = nullptr;
};

class ManagedReferencesRegistry
{
public:
    ManagedReferencesRegistry();
    ManagedReferencesRegistry(const ManagedReferencesRegistry&) = delete;
    ManagedReferencesRegistry& operator=(const ManagedReferencesRegistry&) = delete;

    // The object's id: the one it has, else the next one (the object count).
    int32_t GetOrAddId(ScriptingObjectPtr object);
    // Records the target under the id; an id at or above the object count adds
    // one empty slot, however large the id.
    void AddPendingReference(int32_t id, const ManagedReferenceAssignment& target);

    // Whether any object was given an id (or any id was read).
    bool IsEmpty() const { return m_Objects.empty(); }
    int32_t GetObjectCount() const { return static_cast<int32_t>(m_Objects.size()); }
    ScriptingObjectPtr GetObject(int32_t id) const;
    void SetObject(int32_t id, ScriptingObjectPtr object);
    // The targets waiting for the id's object; null when none.
    const dynamic_array<ManagedReferenceAssignment>* FindPendingReferences(int32_t id) const;

private:
    using IdMap = std::map<ScriptingObjectPtr, int32_t, std::less<ScriptingObjectPtr>,
                           LabelledAllocator<std::pair<const ScriptingObjectPtr, int32_t>>>;
    using PendingMap = std::map<int32_t, dynamic_array<ManagedReferenceAssignment>, std::less<int32_t>,
                                LabelledAllocator<std::pair<const int32_t, dynamic_array<ManagedReferenceAssignment>>>>;

    dynamic_array<ScriptingObjectPtr> m_Objects;
    PendingMap m_Pending;
    IdMap m_Ids;
};
