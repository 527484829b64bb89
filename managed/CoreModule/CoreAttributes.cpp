// The core module's attribute classes that engine code recognises on script
// classes, fields and methods.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Defines attribute classes that carry data or merely mark a script class, and answers the
// engine's questions about them. WalkScriptClasses climbs from a type towards KavexBehaviour and
// ForEachOwnAttribute reads one class's attributes; the component lookups build on these helpers,
// while the editor and execution order lookups do their own search. The lookups identify
// attributes through gKavexClassSlot, and the class descriptions at the end register the types
// with their fields. Nothing is cached, so each question reads the attributes again.
struct HideInInspector : System::Attribute {};

// One attribute names up to three component types. Unused slots are null, and a class may carry
// several of these attributes.
struct RequireComponent : System::Attribute
{
    KavexTypeObject* m_Type0;
    KavexTypeObject* m_Type1;
    KavexTypeObject* m_Type2;
};

// Carries no data; its presence is the whole message, and
// GetParentTypeDisallowingMultipleInclusion looks for it.
struct DisallowMultipleComponent : System::Attribute {};

struct ExecuteInEditMode : System::Attribute {};

// Gives 2 in CheckIsEditorScript, where ExecuteInEditMode gives 1, and wins when one class has
// both.
struct ExecuteAlways : System::Attribute {};

struct AddComponentMenu : System::Attribute
{
    KavexString* m_AddComponentMenu;
    int32_t m_Ordering;
};

// Read by GetDefaultExecutionOrderFor; a class without this attribute gets order 0.
struct DefaultExecutionOrder : System::Attribute
{
    int32_t m_Order;
};

struct RuntimeInitializeOnLoadMethodAttribute : System::Attribute
{
    int32_t m_LoadType;
};

struct PreferBinarySerialization : System::Attribute {};

struct ExtensionOfNativeClassAttribute : System::Attribute {};

struct HelpURLAttribute : System::Attribute
{
    KavexString* m_Url;
};

struct PreserveAttribute : System::Attribute {};

// A menu item of a behaviour's method: name, validate flag, priority.
struct ContextMenu : System::Attribute
{
    KavexString* m_MenuItem;
    bool m_Validate;
    int32_t m_Priority;
};
// Used by the two shorter constructors, so menu items without a stated priority all share this
// value.
constexpr int32_t kContextMenuDefaultPriority = 1000000;

// Adds constructors but no fields, so it has the same layout as ContextMenu and can work on
// objects of that class.
struct ContextMenuMembers : ContextMenu
{
    void ctorFull(KavexString* item, bool validate, int32_t priority)
    {
        // The string is a collected reference and needs the write barrier; the bool and the
        // integer are plain values and do not.
        KavexGCWriteBarrier(&m_MenuItem, item);
        m_Validate = validate;
        m_Priority = priority;
    }
    void ctor(KavexString* item) { ctorFull(item, false, kContextMenuDefaultPriority); }
    void ctorValidate(KavexString* item, bool validate) { ctorFull(item, validate, kContextMenuDefaultPriority); }
};

// The classes from the type up to, not including, KavexBehaviour.
template <class Visit>
void WalkScriptClasses(KavexTypeObject* type, Visit visit)
{
    // KavexBehaviour itself is not visited. A type that does not derive from it is followed up to
    // its root class, where the parent is null.
    KavexClass* behaviour = gKavexClassSlot<KavexBehaviour>;
    for (KavexClass* klass = type ? KavexClassFromSystemType(type) : nullptr; klass && klass != behaviour;
         klass = KavexClassGetParent(klass))
        if (!visit(klass))
            return;
}

// The class's own attributes of the attribute class, in declaration order.
template <class Attribute, class Visit>
void ForEachOwnAttribute(KavexClass* klass, Visit visit)
{
    KavexCustomAttrInfo* info = KavexCustomAttrsFromClass(klass);
    if (!info)
        return;
    KavexArray* all = KavexCustomAttrsConstruct(info);
    // Freed before visiting, so the info is released however the visits go; the array already
    // holds the constructed attributes.
    KavexCustomAttrsFree(info);
    auto* items = static_cast<KavexArrayOf<KavexObject*>*>(all);
    for (uintptr_t i = 0; items && i < items->Length(); ++i)
        if (KavexClassIsSubclassOf(KavexObjectGetClass((*items)[i]), gKavexClassSlot<Attribute>, false))
            visit(static_cast<Attribute*>((*items)[i]));
}

struct AttributeHelperEngine : KavexObject
{
    // Each match overwrites the one before, so the class nearest KavexBehaviour wins. Example: if
    // Leaf derives from Mid and Mid from Base, and both Leaf and Base are marked, the answer is
    // Base. With no mark anywhere it is null.
    static KavexTypeObject* GetParentTypeDisallowingMultipleInclusion(KavexTypeObject* type)
    {
        KavexClass* found = nullptr;
        WalkScriptClasses(type, [&](KavexClass* klass) {
            if (KavexClassHasAttribute(klass, gKavexClassSlot<DisallowMultipleComponent>))
                found = klass;
            return true;
        });
        return found ? static_cast<KavexTypeObject*>(KavexClassGetSystemType(found)) : nullptr;
    }

    // Returns null when nothing is required, and otherwise one of two shapes. The shortcut gives
    // exactly three slots, some possibly null; the general path gives an array of exact length
    // without nulls, nearest class first, with duplicates kept. Callers have to cope with null
    // entries.
    static KavexArrayOf<KavexTypeObject*>* GetRequiredComponents(KavexTypeObject* type)
    {
        KavexClass* typeClass = KavexTypeGetClass(&KavexTypeOf<KavexTypeObject*>::kType);
        KavexArrayOf<KavexObject*>* collected = nullptr;
        uintptr_t count = 0;
        // Stays true until a class with the attribute has been passed; classes without it do not
        // clear it, as they return earlier.
        bool first = true;
        KavexArrayOf<KavexTypeObject*>* single = nullptr;
        WalkScriptClasses(type, [&](KavexClass* klass) {
            uintptr_t own = 0;
            RequireComponent* only = nullptr;
            ForEachOwnAttribute<RequireComponent>(klass, [&](RequireComponent* attribute) {
                only = attribute;
                ++own;
                for (KavexTypeObject* slot : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                {
                    if (!slot)
                        continue;
                    // The buffer starts at 4 and doubles when full. With six types, the fifth
                    // finds count equal to the length 4, so an array of 8 is made and the four
                    // earlier entries are copied over.
                    if (!collected || count == collected->Length())
                    {
                        auto* grown = static_cast<KavexArrayOf<KavexObject*>*>(
                            KavexArrayNew(typeClass, collected ? collected->Length() * 2 : 4));
                        for (uintptr_t i = 0; i < count; ++i)
                            KavexGCWriteBarrier(&(*grown)[i], (*collected)[i]);
                        collected = grown;
                    }
                    KavexGCWriteBarrier(&(*collected)[count++], slot);
                }
            });
            if (own == 0)
                return true;
            // One attribute on a direct subclass of KavexBehaviour: its three slots as they are.
            if (first && own == 1 && KavexClassGetParent(klass) == gKavexClassSlot<KavexBehaviour>)
            {
                single = static_cast<KavexArrayOf<KavexTypeObject*>*>(KavexArrayNew(typeClass, 3));
                KavexGCWriteBarrier(&(*single)[0], only->m_Type0);
                KavexGCWriteBarrier(&(*single)[1], only->m_Type1);
                KavexGCWriteBarrier(&(*single)[2], only->m_Type2);
                // Ends the walk; the types already gathered from this class in collected are
                // dropped in favour of the three slots.
                return false;
            }
            first = false;
            return true;
        });
        if (single)
            return single;
        if (count == 0)
            return nullptr;
        // The buffer may have spare room at its end, so exactly count entries are copied into an
        // array of the right length.
        auto* result = static_cast<KavexArrayOf<KavexTypeObject*>*>(KavexArrayNew(typeClass, count));
        for (uintptr_t i = 0; i < count; ++i)
            KavexGCWriteBarrier(&(*result)[i], (*collected)[i]);
        return result;
    }

    // The nearest class with either attribute decides. If the type has ExecuteInEditMode and its
    // parent has ExecuteAlways, the answer is 1, because the loop stops at the first non-zero
    // answer.
    static int32_t CheckIsEditorScript(KavexTypeObject* type)
    {
        int32_t answer = 0;
        KavexClass* behaviour = gKavexClassSlot<KavexBehaviour>;
        for (KavexClass* klass = type ? KavexClassFromSystemType(type) : nullptr; klass && !answer; klass = KavexClassGetParent(klass))
        {
            if (KavexClassHasAttribute(klass, gKavexClassSlot<ExecuteAlways>))
                answer = 2;
            else if (KavexClassHasAttribute(klass, gKavexClassSlot<ExecuteInEditMode>))
                answer = 1;
            // Tested after the attributes, so KavexBehaviour is examined too before the climb
            // ends, unlike in WalkScriptClasses.
            if (klass == behaviour)
                break;
        }
        return answer;
    }

    // Asks only about the class of the type itself and does not climb to parents as the other
    // lookups do. A result of 0 can mean no attribute or an attribute whose order is 0.
    static int32_t GetDefaultExecutionOrderFor(KavexTypeObject* type)
    {
        KavexClass* klass = type ? KavexClassFromSystemType(type) : nullptr;
        KavexCustomAttrInfo* info = klass ? KavexCustomAttrsFromClass(klass) : nullptr;
        if (!info)
            return 0;
        KavexObject* attribute = KavexCustomAttrsGet(info, gKavexClassSlot<DefaultExecutionOrder>);
        // The attribute has to be fetched before the info is freed; its order is read from the
        // object afterwards.
        KavexCustomAttrsFree(info);
        return attribute ? static_cast<DefaultExecutionOrder*>(attribute)->m_Order : 0;
    }
};
} // namespace
} // namespace QuarnEngine

using namespace QuarnEngine;

// This struct and some others registered below are not defined above but come from an included
// header, so their layouts have to be changed there.
KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializeField", SerializeField, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializePrivateVariables", SerializePrivateVariables, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializeReference", SerializeReference, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "HideInInspector", HideInInspector, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RequireComponent", RequireComponent, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // GetRequiredComponents returns these slots in this order on its shortcut path.
    kx.Field("m_Type0", &Self::m_Type0, kKavexFieldPrivate);
    kx.Field("m_Type1", &Self::m_Type1, kKavexFieldPrivate);
    kx.Field("m_Type2", &Self::m_Type2, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DisallowMultipleComponent", DisallowMultipleComponent, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExecuteInEditMode", ExecuteInEditMode, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExecuteAlways", ExecuteAlways, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AddComponentMenu", AddComponentMenu, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_AddComponentMenu", &Self::m_AddComponentMenu, kKavexFieldPrivate);
    kx.Field("m_Ordering", &Self::m_Ordering, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DefaultExecutionOrder", DefaultExecutionOrder, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Order", &Self::m_Order, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RuntimeInitializeOnLoadMethodAttribute", RuntimeInitializeOnLoadMethodAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_LoadType", &Self::m_LoadType, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PreferBinarySerialization", PreferBinarySerialization, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExtensionOfNativeClassAttribute", ExtensionOfNativeClassAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "HelpURLAttribute", HelpURLAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Url", &Self::m_Url, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Serialization", "FormerlySerializedAsAttribute", FormerlySerializedAsAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Each attribute holds a single old name.
    kx.Field("m_oldName", &Self::m_oldName, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Scripting", "PreserveAttribute", PreserveAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ContextMenu", ContextMenu, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_MenuItem", &Self::m_MenuItem, kKavexFieldPrivate);
    kx.Field("m_Validate", &Self::m_Validate, kKavexFieldPrivate);
    kx.Field("m_Priority", &Self::m_Priority, kKavexFieldPrivate);
    // All three constructors share the name ".ctor" and differ only in their parameters: item;
    // item and validate; item, validate and priority. The first two end in ctorFull, so there is
    // one place that fills the fields.
    kx.Method<&ContextMenuMembers::ctor>(".ctor");
    kx.Method<&ContextMenuMembers::ctorValidate>(".ctor");
    kx.Method<&ContextMenuMembers::ctorFull>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AttributeHelperEngine", AttributeHelperEngine, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // A null type is accepted by all four lookups: the first two then return null and the other
    // two return 0.
    KX_STATIC(GetParentTypeDisallowingMultipleInclusion)
    KX_STATIC(GetRequiredComponents)
    KX_STATIC(CheckIsEditorScript)
    KX_STATIC(GetDefaultExecutionOrderFor)
KX_END()
