/*
 * Turns animation curve bindings (hashed path, attribute, type, script) into places in live
 * objects that a curve can read and write. CreateGenericBinding makes the hashed binding, the Bind
 * methods resolve it against a Transform's GameObject into a BoundCurveTarget, and the free Get
 * and Set functions then work on that target by its kind. Plain fields are found through property
 * tables built from an object's type tree on first use and kept per engine type or per script
 * class; other properties go to registered IAnimationBinding handlers. The single cache must be
 * created before use, and script tables are dropped at player cleanup because they are keyed by
 * scripting class.
 */
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Animation/AnimationModuleImage.h"
#include <new>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char kBindingCacheSourceFile[] = "Modules/Animation/GenericAnimationBindingCache";
// Type tree offsets with this bit set lie inside the scripting instance, the others inside the
// native object. The bit is masked off before storing, so 0x80000018 becomes offset 24.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
// Read as unsigned, -1 also carries the managed bit, so it has to be tested before that bit is.
constexpr int32_t kNoOffset = -1;
// Kavex type kinds of fields (value type, class).
constexpr int32_t kTypeKindClass = 0x12;
// The animated-write mode of AwakeFromLoad.
constexpr int32_t kAwakeFromAnimationWrite = 16;
// Curve values within this distance of zero count as false: 0.0005 gives false, 0.5 and -0.5 both
// give true.
constexpr float kBoolThreshold = 0.001f;

// Null before creation and after destruction; the shutdown callback tests it for that reason.
GenericAnimationBindingCache* gCache = nullptr;

const Type* FloatType() { return GetMessageParameterType(kMessageParameterFloat); }
const Type* BoolType() { return GetMessageParameterType(kMessageParameterBool); }
const Type* IntType() { return GetMessageParameterType(kMessageParameterInt); }

// Extends an unfinished CRC, so a parent's state can be carried on into its children without
// hashing the whole path again.
uint32_t ContinueHash(uint32_t state, const char* text)
{
    return Crc32UpdateWithTable(state, text, std::strlen(text));
}

// Null when the module image cannot be opened; the collector then skips the attribute test and
// treats fields as keyable.
ScriptingClassPtr NotKeyableAttributeClass()
{
    ScriptingImagePtr image = Scripting::OpenAssembly(kAnimationModuleImage);
    return image ? Scripting::GetClassFromName(image, "QuarnEngine.Animations", "NotKeyableAttribute") : nullptr;
}

// A field of the class or one of its bases.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name)
{
    // Goes from the class towards its bases, so a field in a derived class wins over one of the
    // same name in a base.
    for (ScriptingClassPtr current = klass; current; current = Scripting::GetParentClass(current))
    {
        if (ScriptingFieldPtr field = Scripting::GetFieldFromName(current, name))
            return field;
    }
    return nullptr;
}

ScriptingClassPtr FieldClass(ScriptingFieldPtr field)
{
    ScriptingTypePtr type = Scripting::GetFieldType(field);
    return type ? Scripting::ClassFromType(type) : nullptr;
}

// The engine type a managed class stands for, through its bases.
const Type* EngineTypeOfClass(ScriptingClassPtr klass)
{
    const ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    // The nearest class with an engine type decides, so a script class without one of its own
    // yields that of its closest base that has one.
    for (ScriptingClassPtr current = klass; current; current = Scripting::GetParentClass(current))
    {
        if (const Type* type = manager->GetEngineTypeForClass(current))
            return type;
    }
    return nullptr;
}

// The script a binding names, when it is a script asset.
KavexScript* ResolveScript(int32_t instanceID)
{
    Object* object = ResolvePPtrInstanceID(instanceID);
    return object && object->Is<KavexScript>() ? static_cast<KavexScript*>(object) : nullptr;
}

// Several scripts can sit on one GameObject under the same engine type, so the component is
// matched by script as well. Null when the ID does not resolve to a script.
KavexBehaviour* FindBehaviourWithScript(GameObject& gameObject, int32_t scriptInstanceID)
{
    const KavexScript* script = ResolveScript(scriptInstanceID);
    return script ? static_cast<KavexBehaviour*>(QueryComponentByTypeAndScript(gameObject, KavexBehaviour::GetClassType(), script)) : nullptr;
}

// Walks a type tree into property entries.
class PropertyCollector
{
public:
    // A null instance selects native mode: native offsets are collected and no scripting fields
    // are consulted. With an instance, managed offsets are collected and the class is used to
    // check the fields.
    PropertyCollector(ScriptingObjectPtr instance, ScriptingClassPtr klass)
        : m_Instance(instance), m_Class(klass), m_NotKeyable(klass ? NotKeyableAttributeClass() : nullptr), m_Entries(kMemTempAlloc),
          m_Path(kMemTempAlloc)
    {
    }

    // Visits a node and then its children, depth first. The hash covers the dotted path from the
    // top-level node: for x below m_Center it is the CRC of "m_Center.x". It has to agree with
    // ComputeAnimationPathHash of the same text, or lookups by a binding's attribute miss.
    void Collect(const TypeTreeIterator& node, uint32_t parentState, bool topLevel)
    {
        uint32_t state = parentState;
        if (!topLevel)
            state = ContinueHash(state, ".");
        state = ContinueHash(state, node.Name());
        // Only the copy used for the entry is finished; the children continue from the unfinished
        // state.
        const uint32_t hash = Crc32Finish(state);
        m_Path.push_back(node.Name());
        const int32_t offset = node.ByteOffset();
        // A node is considered only when its side, managed or native, matches the table being
        // built. A top-level node without an offset may still be an engine object reference in a
        // script.
        const bool managed = offset != kNoOffset && (static_cast<uint32_t>(offset) & kManagedOffsetBit) != 0;
        if (offset != kNoOffset && managed == (m_Instance != nullptr))
            Consider(node, hash, static_cast<int32_t>(static_cast<uint32_t>(offset) & ~kManagedOffsetBit), topLevel);
        else if (offset == kNoOffset && m_Instance && topLevel)
            ConsiderReference(hash);
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            Collect(child, state, false);
        // Balances the push above, so m_Path is exactly the route to the node being visited when
        // the fields are checked.
        m_Path.pop_back();
    }

    dynamic_array<PropertyTableEntry>& GetEntries() { return m_Entries; }

private:
    void Consider(const TypeTreeIterator& node, uint32_t hash, int32_t offset, bool topLevel)
    {
        uint32_t kind = TypeTreeNodeToTargetKind(node);
        // Native properties have no scripting field to check, so the node's kind alone decides.
        if (!m_Instance)
        {
            if (kind != kTargetNone)
                m_Entries.push_back(PropertyTableEntry{hash, offset, kind, nullptr});
            return;
        }
        if (kind != kTargetNone)
        {
            // Every field on the way must be keyable; an integer of an enum
            // type is written as an enum.
            ScriptingFieldPtr field = FindKeyableFieldOnPath();
            if (!field)
                return;
            ScriptingClassPtr fieldClass = FieldClass(field);
            if (kind == kTargetInt && fieldClass && Scripting::ClassIsEnum(fieldClass))
                kind = kTargetEnum;
            m_Entries.push_back(PropertyTableEntry{hash, offset, kind, nullptr});
            return;
        }
        // A node of no value kind can still be the stored form of an object reference, which is
        // accepted only directly on the script, not inside a nested struct.
        if (topLevel)
            ConsiderReference(hash);
    }

    // A top-level script field holding an engine object: its node is the
    // reference's stored form, which has no place in the instance, so the
    // field's own offset is taken.
    void ConsiderReference(uint32_t hash)
    {
        ScriptingFieldPtr field = FindKeyableFieldOnPath();
        ScriptingTypePtr fieldType = field ? Scripting::GetFieldType(field) : nullptr;
        if (!fieldType || Scripting::GetTypeKind(fieldType) != kTypeKindClass)
            return;
        // A script class climbs to KavexBehaviour and is refused, as is a field typed as the base
        // Object. What remains is a reference to a specific engine type, which becomes the entry's
        // referenceType.
        const Type* engineType = EngineTypeOfClass(Scripting::ClassFromType(fieldType));
        if (!engineType || engineType == KavexBehaviour::GetClassType() || engineType == Object::GetClassType())
            return;
        m_Entries.push_back(PropertyTableEntry{hash, Scripting::GetFieldOffset(field), kTargetScriptObjectReference, engineType});
    }

    // Resolves m_Path name by name, starting at the script class and moving into the class of the
    // field just found. One missing or not keyable field rejects the whole path, so marking a
    // struct field also excludes its members.
    ScriptingFieldPtr FindKeyableFieldOnPath() const
    {
        ScriptingClassPtr klass = m_Class;
        ScriptingFieldPtr field = nullptr;
        for (const char* name : m_Path)
        {
            field = klass ? FindField(klass, name) : nullptr;
            if (!field || (m_NotKeyable && Scripting::FieldHasAttribute(field, m_NotKeyable)))
                return nullptr;
            klass = FieldClass(field);
        }
        return field;
    }

    ScriptingObjectPtr m_Instance;
    ScriptingClassPtr m_Class;
    ScriptingClassPtr m_NotKeyable;
    dynamic_array<PropertyTableEntry> m_Entries;
    // Borrowed name pointers from the type tree, which must therefore outlive the collection.
    dynamic_array<const char*> m_Path;
};

// The table of the object's running type tree, as one block.
PropertyTable* BuildPropertyTable(const Type* type, ScriptingObjectPtr instance, ScriptingClassPtr klass, Object& object)
{
    // The tree and the collected entries are temporary; what the table needs is copied out before
    // they go.
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(&object, 0, tree);
    PropertyCollector collector(instance, klass);
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        collector.Collect(child, Crc32Init(), true);
    dynamic_array<PropertyTableEntry>& entries = collector.GetEntries();
    // Sorted by hash for the binary search in LookupProperty. The stable sort keeps tree order
    // among equal hashes, so the search finds the entry collected first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PropertyTableEntry& a, const PropertyTableEntry& b) { return a.attributeHash < b.attributeHash; });
    // Header and entries share one allocation, with the entries right behind the header; a table
    // of 3 entries is the header plus 3 entry sizes. One FreeMemory call therefore releases both.
    const size_t bytes = sizeof(PropertyTable) + entries.size() * sizeof(PropertyTableEntry);
    void* memory = AllocateMemory(bytes, alignof(PropertyTable), kMemAnimation, 0, kBindingCacheSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    PropertyTable* table = static_cast<PropertyTable*>(memory);
    table->scriptClass = klass;
    table->type = type;
    table->count = static_cast<uint32_t>(entries.size());
    table->entries = reinterpret_cast<PropertyTableEntry*>(table + 1);
    if (!entries.empty())
        std::memcpy(table->entries, entries.data(), entries.size() * sizeof(PropertyTableEntry));
    return table;
}

void FreePropertyTable(PropertyTable* table)
{
    FreeMemory(table, kMemAnimation);
}

// The entry of the binding's attribute written into the target.
const Type* LookupProperty(const PropertyTable* table, const GenericBinding& binding, Object& targetObject, uint8_t* base, BoundCurveTarget& out)
{
    // Cleared before the first exit, so a failed lookup leaves a target of kind none rather than
    // an earlier place.
    out.m_TargetKind = kTargetNone;
    out.m_TargetPtr = nullptr;
    out.m_TargetObject = nullptr;
    if (!table)
        return nullptr;
    const PropertyTableEntry* const begin = table->entries;
    const PropertyTableEntry* const end = begin + table->count;
    const PropertyTableEntry* entry = std::lower_bound(begin, end, binding.attribute,
                                                       [](const PropertyTableEntry& e, uint32_t hash) { return e.attributeHash < hash; });
    if (entry == end || entry->attributeHash != binding.attribute)
        return nullptr;
    // The curve's form must fit the entry: a PPtr curve takes only a script object reference,
    // other curves only float, bool, int or enum. A mismatch leaves this null and counts as not
    // found.
    const Type* result = nullptr;
    if (!binding.isPPtrCurve)
    {
        if (entry->kind == kTargetInt || entry->kind == kTargetEnum)
            result = IntType();
        else if (entry->kind == kTargetBool)
            result = BoolType();
        else if (entry->kind == kTargetFloat)
            result = FloatType();
    }
    else if (entry->kind == kTargetScriptObjectReference)
    {
        result = entry->referenceType;
    }
    if (!result)
        return nullptr;
    out.m_TargetObject = &targetObject;
    // The base must be the object the offsets were measured in: the scripting instance for a
    // script table, the native component for a class table.
    out.m_TargetPtr = base + entry->offset;
    out.m_TargetKind = entry->kind;
    return result;
}

// The script tables go with the classes they were built for: the engine's
// shutdown drops them.
void ClearScriptCachesAtShutdown()
{
    if (gCache)
        gCache->ClearScriptCaches();
}

void InitializeBindingCacheShutdown(void*)
{
    // Register and Unregister must name the same function, otherwise the callback would outlive
    // its cleanup.
    GlobalCallbacks::Get().playerCleanup.Register(&ClearScriptCachesAtShutdown);
}

void CleanupBindingCacheShutdown(void*)
{
    GlobalCallbacks::Get().playerCleanup.Unregister(&ClearScriptCachesAtShutdown);
}
} // namespace

// Class tables are indexed by runtime type index and start out null, to be filled on first bind.
// Without a TypeManager the array starts empty and BindComponentProperty grows it.
GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_Registrations(kMemAnimation), m_CustomBindings(kMemAnimation), m_ClassTables(kMemAnimation), m_ScriptTables(kMemAnimation),
      m_IsActiveHash(ComputeAnimationPathHash("m_IsActive"))
{
    m_CustomBindings.resize_filled(kCustomBindingCount, nullptr);
    if (TypeManager* types = TypeManager::Get())
        m_ClassTables.resize_filled(types->GetRuntimeTypes().count, nullptr);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    ClearScriptCaches();
    for (PropertyTable* table : m_ClassTables)
    {
        if (table)
            FreePropertyTable(table);
    }
}

// Kind 0 and below, kinds past the slots and the muscle kind are logged and refused;
// CreateGenericBinding assigns the muscle kind itself. The handler is borrowed: the cache never
// deletes it, so its owner must unregister it before destroying it.
void GenericAnimationBindingCache::RegisterCustomBinding(const Type* type, int32_t kind, IAnimationBinding* binding)
{
    if (!type || kind <= 0 || kind >= kCustomBindingCount || kind == kCustomBindingAnimatorMuscle)
    {
        SubmitLogEntry(MakeLogEntry("An animation binding was registered under a kind that has no slot.", kLogModeError, kBindingCacheSourceFile, __LINE__));
        return;
    }
    m_Registrations.push_back(Registration{type, kind});
    m_CustomBindings[kind] = binding;
}

// Empties the slots holding the handler, then drops the registrations whose slot is now null.
void GenericAnimationBindingCache::UnregisterCustomBinding(IAnimationBinding* binding)
{
    if (!binding)
        return;
    for (IAnimationBinding*& slot : m_CustomBindings)
    {
        if (slot == binding)
            slot = nullptr;
    }
    // Compacts in place. The write index never passes the element being read, so nothing unread is
    // overwritten, and the remaining registrations keep the order in which they are tried.
    uint64_t kept = 0;
    for (const Registration& registration : m_Registrations)
    {
        if (m_CustomBindings[registration.kind])
            m_Registrations[kept++] = registration;
    }
    m_Registrations.resize_uninitialized(kept);
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int32_t kind) const
{
    return kind >= 0 && kind < kCustomBindingCount ? m_CustomBindings[kind] : nullptr;
}

void GenericAnimationBindingCache::CreateGenericBinding(const core::string& path, const Type* type, int32_t scriptInstanceID,
                                                        const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    // Starts from defaults, so nothing from an earlier use of the caller's record survives in
    // fields not set here.
    out = GenericBinding();
    out.path = ComputeAnimationPathHash(path);
    out.attribute = ComputeAnimationPathHash(attribute);
    out.typeID = type ? type->GetPersistentTypeID() : 0;
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    out.script = scriptInstanceID;
    if (!type)
        return;
    // Marks enum fields as integer curves by looking the attribute up in the script's class; if
    // the script or field is not found, the flag stays 0.
    if (!isPPtrCurve && type->IsDerivedFrom(KavexBehaviour::GetClassType()))
    {
        if (const KavexScript* script = ResolveScript(scriptInstanceID))
        {
            ScriptingFieldPtr field = script->GetClass() ? FindField(script->GetClass(), attribute.c_str()) : nullptr;
            ScriptingClassPtr fieldClass = field ? FieldClass(field) : nullptr;
            out.isIntCurve = fieldClass && Scripting::ClassIsEnum(fieldClass) ? 1 : 0;
        }
    }
    if (!isPPtrCurve && type == Animator::GetClassType())
    {
        // For a known Animator attribute the hash is replaced by its table index and the muscle
        // kind marks the change. The attribute must then no longer be read as a hash.
        const int32_t index = kinora::FindAnimatorAttribute(out.attribute);
        if (index >= 0)
        {
            out.attribute = static_cast<uint32_t>(index);
            out.customType = kCustomBindingAnimatorMuscle;
            return;
        }
    }
    // Handlers are asked in registration order and the first to accept the attribute sets the
    // kind, so order matters when two cover the same type. If none accepts, the binding remains a
    // plain property hash.
    for (const Registration& registration : m_Registrations)
    {
        IAnimationBinding* binding = m_CustomBindings[registration.kind];
        if (!binding || !type->IsDerivedFrom(registration.type))
            continue;
        if (binding->GenerateBinding(attribute, isPPtrCurve, out))
        {
            out.customType = static_cast<uint8_t>(registration.kind);
            return;
        }
    }
}

// Returns the type of value the curve delivers, or null when nothing could be bound. A custom type
// is decided first, since its attribute may no longer be a name hash. For Animator curves only the
// value type is reported and out is not filled.
const Type* GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& target, BoundCurveTarget& out)
{
    if (binding.customType != kCustomBindingNone)
        return BindCustom(binding, target, out);
    if (binding.typeID == GameObject::GetClassType()->GetPersistentTypeID())
    {
        // The root's own active flag is never animated.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        // There is no address to write to: the flag is changed through the GameObject, so the
        // target carries the object instead of a pointer.
        out.m_TargetPtr = nullptr;
        out.m_TargetKind = kTargetGameObjectActive;
        out.m_CustomBinding = nullptr;
        out.m_TargetObject = target.GetGameObjectPtr();
        return BoolType();
    }
    // The Animator consumes its own curves.
    if (binding.typeID == Animator::GetClassType()->GetPersistentTypeID())
        return FloatType();
    if (binding.typeID == KavexBehaviour::GetClassType()->GetPersistentTypeID())
        return BindScript(binding, target, out);
    return BindComponentProperty(binding, target, out);
}

// Object references can be bound only through a custom handler or into a script field; other
// components give null.
const Type* GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurveTarget& out)
{
    if (binding.customType != kCustomBindingNone)
        return BindCustom(binding, target, out);
    if (binding.typeID == KavexBehaviour::GetClassType()->GetPersistentTypeID())
        return BindScript(binding, target, out);
    return nullptr;
}

const Type* GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& target, BoundCurveTarget& out)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    Component* component = nullptr;
    if (binding.typeID == KavexBehaviour::GetClassType()->GetPersistentTypeID())
    {
        component = FindBehaviourWithScript(*gameObject, binding.script);
    }
    else if (const Type* type = FindTypeByClassIDGlobal(binding.typeID))
    {
        component = gameObject->QueryComponentByType(type);
    }
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (!component || !custom)
        return nullptr;
    // Filled locally and copied out only on success, so a refusal by the handler leaves the
    // caller's target unchanged.
    BoundCurveTarget bound;
    // The custom type serves as the target kind and sends the value functions to their default
    // branch, so custom kinds must not share numbers with the built-in target kinds they switch
    // on.
    bound.m_TargetKind = binding.customType;
    bound.m_CustomBinding = custom;
    bound.m_TargetObject = component;
    const Type* result = custom->BindValue(*component, binding, bound);
    if (result)
        out = bound;
    return result;
}

// One table serves all instances of a class, built from the first one bound, because it holds
// offsets and not addresses. A failed build is not stored, so the next bind tries again.
const PropertyTable* GenericAnimationBindingCache::GetScriptTable(KavexBehaviour& behaviour, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    for (const PropertyTable* table : m_ScriptTables)
    {
        if (table->scriptClass == klass)
            return table;
    }
    PropertyTable* table = BuildPropertyTable(KavexBehaviour::GetClassType(), instance, klass, behaviour);
    if (table)
        m_ScriptTables.push_back(table);
    return table;
}

const Type* GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& target, BoundCurveTarget& out)
{
    out.m_TargetKind = kTargetNone;
    GameObject* gameObject = target.GetGameObjectPtr();
    KavexBehaviour* behaviour = gameObject ? FindBehaviourWithScript(*gameObject, binding.script) : nullptr;
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    // The class is taken from the live instance, so the table matches the layout of the object
    // actually written to.
    ScriptingClassPtr klass = instance ? Scripting::GetObjectClass(instance) : nullptr;
    if (!klass)
        return nullptr;
    const PropertyTable* table = GetScriptTable(*behaviour, instance, klass);
    return LookupProperty(table, binding, *behaviour, reinterpret_cast<uint8_t*>(instance), out);
}

const Type* GenericAnimationBindingCache::BindComponentProperty(const GenericBinding& binding, Transform& target, BoundCurveTarget& out)
{
    const Type* type = FindTypeByClassIDGlobal(binding.typeID);
    GameObject* gameObject = target.GetGameObjectPtr();
    Component* component = type && gameObject ? gameObject->QueryComponentByType(type) : nullptr;
    if (!component)
        return nullptr;
    const uint32_t index = type->GetRuntimeTypeIndex();
    // Covers type indices beyond the count the constructor saw: index 700 with 650 slots grows the
    // array to 701, the new slots null.
    if (index >= m_ClassTables.size())
        m_ClassTables.resize_filled(index + 1, nullptr);
    if (!m_ClassTables[index])
        m_ClassTables[index] = BuildPropertyTable(type, nullptr, nullptr, *component);
    return LookupProperty(m_ClassTables[index], binding, *component, reinterpret_cast<uint8_t*>(component), out);
}

// Targets already bound do not point into these tables, since LookupProperty copies out what it
// needs; later binds rebuild the tables.
void GenericAnimationBindingCache::ClearScriptCaches()
{
    for (PropertyTable* table : m_ScriptTables)
        FreePropertyTable(table);
    m_ScriptTables.clear();
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return gCache;
}

void CreateGenericAnimationBindingCache()
{
    if (gCache)
        return;
    void* memory = AllocateMemory(sizeof(GenericAnimationBindingCache), alignof(GenericAnimationBindingCache), kMemAnimation, 0, kBindingCacheSourceFile,
                                  __LINE__);
    gCache = new (memory) GenericAnimationBindingCache();
}

// Reverses the placement new: the destructor runs explicitly, then the block goes back under the
// label it was allocated with. The pointer is cleared so that a later create starts afresh.
void DestroyGenericAnimationBindingCache()
{
    if (!gCache)
        return;
    gCache->~GenericAnimationBindingCache();
    FreeMemory(gCache, kMemAnimation);
    gCache = nullptr;
}

// The attribute holds the transform kind itself, not a hash of a name.
void CreateTransformBinding(const core::string& path, int32_t kind, GenericBinding& out)
{
    out = GenericBinding();
    out.path = ComputeAnimationPathHash(path);
    out.attribute = static_cast<uint32_t>(kind);
    out.typeID = Transform::GetClassType()->GetPersistentTypeID();
}

bool IsAnimatorMuscleBinding(const GenericBinding& binding)
{
    // Both tests are needed, because the custom type is meaningful only together with the type it
    // was assigned for.
    return binding.typeID == Animator::GetClassType()->GetPersistentTypeID() && binding.customType == kCustomBindingAnimatorMuscle;
}

// Enum is never returned: the tree shows an enum as an int, and the collector refines it from the
// scripting field. A UInt8 counts as bool only when flagged as one, otherwise it cannot be
// animated.
uint32_t TypeTreeNodeToTargetKind(const TypeTreeIterator& node)
{
    const TypeTreeNode& stored = node.GetNode();
    if ((stored.m_MetaFlag & kNotAnimatableFlag) != 0)
        return kTargetNone;
    const char* type = node.Type();
    if (TypeNameEquals(type, "float"))
        return kTargetFloat;
    if (TypeNameEquals(type, "bool"))
        return kTargetBool;
    if (TypeNameEquals(type, "UInt8") && (stored.m_MetaFlag & kTreatIntegerValueAsBoolean) != 0)
        return kTargetBool;
    if (TypeNameEquals(type, "int"))
        return kTargetInt;
    return kTargetNone;
}

bool TypeNameEquals(const char* a, const char* b)
{
    // Identical pointers skip the comparison, and two nulls are equal; one null against a string
    // is not.
    if (a == b)
        return true;
    return a && b && std::strcmp(a, b) == 0;
}

float GetBoundCurveFloatValue(const BoundCurveTarget& target)
{
    switch (target.m_TargetKind)
    {
    case kTargetFloat:
        return *static_cast<const float*>(target.m_TargetPtr);
    case kTargetBool:
        return *static_cast<const uint8_t*>(target.m_TargetPtr) != 0 ? 1.0f : 0.0f;
    case kTargetGameObjectActive:
        return static_cast<const GameObject*>(target.m_TargetObject)->IsSelfActive() ? 1.0f : 0.0f;
    case kTargetInt:
    case kTargetEnum:
        // A float holds integers exactly only up to 16777216 in magnitude, so 16777217 reads back
        // as 16777216.
        return static_cast<float>(*static_cast<const int32_t*>(target.m_TargetPtr));
    default:
        return target.m_CustomBinding ? target.m_CustomBinding->GetFloatValue(target) : 0.0f;
    }
}

// Returns true only when a value stored directly in memory changed. The GameObject flag and custom
// handlers are applied through calls and report false even if they changed something.
bool SetBoundCurveFloatValue(const BoundCurveTarget& target, float value)
{
    switch (target.m_TargetKind)
    {
    case kTargetBool:
    {
        uint8_t& stored = *static_cast<uint8_t*>(target.m_TargetPtr);
        const uint8_t written = value < -kBoolThreshold || value > kBoolThreshold ? 1 : 0;
        const bool changed = stored != written;
        stored = written;
        return changed;
    }
    case kTargetFloat:
    {
        float& stored = *static_cast<float*>(target.m_TargetPtr);
        // NaN compares unequal to itself, so writing NaN reports a change each time.
        const bool changed = stored != value;
        stored = value;
        return changed;
    }
    case kTargetInt:
    case kTargetEnum:
    {
        int32_t& stored = *static_cast<int32_t*>(target.m_TargetPtr);
        // Out of the integer range (and NaN) the value cannot be stored as one.
        const float rounded = std::floor(value + 0.5f);
        // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. The upper limit is 2^31, one
        // more than INT32_MAX, so it must saturate before the cast. NaN fails all three tests and
        // leaves 0.
        int32_t written = 0;
        if (rounded >= 2147483648.0f)
            written = INT32_MAX;
        else if (rounded <= -2147483648.0f)
            written = INT32_MIN;
        else if (rounded == rounded)
            written = static_cast<int32_t>(rounded);
        const bool changed = stored != written;
        stored = written;
        return changed;
    }
    case kTargetGameObjectActive:
        static_cast<GameObject*>(target.m_TargetObject)->SetSelfActive(value < -kBoolThreshold || value > kBoolThreshold);
        return false;
    default:
        if (target.m_CustomBinding)
            target.m_CustomBinding->SetFloatValue(target, value);
        return false;
    }
}

// For a script reference the slot holds a scripting wrapper, which is translated back to the
// engine object's instance ID.
int32_t GetBoundCurveIntValue(const BoundCurveTarget& target)
{
    if (target.m_TargetKind == kTargetScriptObjectReference)
        return Scripting::GetInstanceIDFromScriptingWrapper(*static_cast<ScriptingObjectPtr*>(target.m_TargetPtr));
    return target.m_CustomBinding ? target.m_CustomBinding->GetPPtrValue(target) : 0;
}

bool SetBoundCurveIntValue(const BoundCurveTarget& target, int32_t instanceID)
{
    if (target.m_TargetKind != kTargetScriptObjectReference)
    {
        if (target.m_CustomBinding)
            target.m_CustomBinding->SetPPtrValue(target, instanceID);
        return false;
    }
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(target.m_TargetPtr);
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(ResolvePPtrInstanceID(instanceID));
    // Compares wrappers, so assigning the object already referenced is no change and skips the
    // barrier.
    if (*slot == wrapper)
        return false;
    // The slot lies inside a garbage-collected instance; a plain store could hide the new
    // reference from the collector.
    Scripting::GCWriteBarrier(slot, wrapper);
    return true;
}

// The direct setters write into memory without telling the object; this call lets it react once
// the values are in place.
void AwakeAfterAnimationWrite(Object& object)
{
    object.AwakeFromLoad(kAwakeFromAnimationWrite);
}

static StaticInitCleanupEntry gGenericAnimationBindingCacheStaticInit(&InitializeBindingCacheShutdown, &CleanupBindingCacheShutdown, 0);
