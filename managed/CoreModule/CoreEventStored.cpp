// The events' serialized records (stored arguments, stored listeners and
// their list), the binding of stored listeners by reflection, and the bound
// listener set.
#include <algorithm>
#include <string>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/corlib/CorlibReflection.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine::Events
{
namespace
{
using System::Reflection::MethodInfo;

// Tidying a stored type name: the version, culture and key parts of an
// assembly-qualified name are cut; a module assembly becomes the engine's
// main one, whose lookups reach every module.
const char16_t kVersionMarker[] = u", Version=";
const char16_t kCultureMarker[] = u", Culture=";
const char16_t kPublicKeyTokenMarker[] = u", PublicKeyToken=";
const char16_t kModuleAssemblyStart[] = u", QuarnEngine.";
const char16_t kModuleAssemblyEnd[] = u"Module";
const char16_t kMainAssembly[] = u", QuarnEngine";
// Names without an assembly are looked up here first.
const char kCoreModuleAssembly[] = ", QuarnEngine.CoreModule";

// The former names of the stored fields.
constexpr char kFormerObjectArgument[] = "objectArgument";
constexpr char kFormerObjectTypeName[] = "objectArgumentAssemblyTypeName";
constexpr char kFormerIntArgument[] = "intArgument";
constexpr char kFormerFloatArgument[] = "floatArgument";
constexpr char kFormerStringArgument[] = "stringArgument";
constexpr char kFormerTarget[] = "instance";
constexpr char kFormerMethodName[] = "methodName";
constexpr char kFormerMode[] = "mode";
constexpr char kFormerArguments[] = "arguments";
constexpr char kFormerStateEnabled[] = "m_Enabled";
constexpr char kFormerState[] = "enabled";
constexpr char kFormerCalls[] = "m_Listeners";
constexpr char kFormerPersistentCalls[] = "m_PersistentListeners";

template <const char* Name>
void SetFormerName(KavexObject* attribute)
{
    KavexGCWriteBarrier(&static_cast<FormerlySerializedAsAttribute*>(attribute)->m_oldName, KavexStringNew(Name));
}

void TidyTypeName(KavexString** field)
{
    const KavexString* name = *field;
    if (!name || name->m_Length == 0)
        return;
    std::u16string text(name->m_Chars, size_t(name->m_Length));
    size_t cut = std::u16string::npos;
    for (const char16_t* marker : {kVersionMarker, kCultureMarker, kPublicKeyTokenMarker})
        cut = std::min(cut, text.find(marker));
    if (cut != std::u16string::npos)
        text.erase(cut);
    const size_t module = text.find(kModuleAssemblyStart);
    const std::u16string ending(kModuleAssemblyEnd);
    if (module != std::u16string::npos && text.size() >= ending.size() &&
        text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        text = text.substr(0, module) + kMainAssembly;
    if (int32_t(text.size()) != name->m_Length)
        KavexGCWriteBarrier(field, KavexStringNewUTF16(text.data(), int32_t(text.size())));
}

template <class T>
T* NewOf()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

ListenerList* NewListenerList()
{
    return NewOf<ListenerList>();
}

StoredArgument* NewStoredArgument()
{
    return NewOf<StoredArgument>();
}

KavexObject* InvokeVirtual(KavexObject* target, KavexMethod* declared, void** arguments)
{
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(target, declared), target, arguments);
}

const KavexMethod* MethodOf(KavexObject* info)
{
    return info ? CorlibMethodInfoGetMethod(static_cast<MethodInfo*>(info)) : nullptr;
}

// The event's virtual ResolveEventMethod (name, target).
const KavexMethod* ResolveEventMethod(QuarnEventBase* event, KavexString* name, Object* target)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, "ResolveEventMethod", 2);
    void* arguments[] = {name, target};
    return MethodOf(InvokeVirtual(event, declared, arguments));
}

// The event's virtual MakeBoundListener (target, method).
BoundListener* MakeBoundListener(QuarnEventBase* event, Object* target, const KavexMethod* method)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<QuarnEventBase>, "MakeBoundListener", 2);
    void* arguments[] = {target, CorlibMethodInfoNew(method)};
    return static_cast<BoundListener*>(InvokeVirtual(event, declared, arguments));
}

bool IsComplete(const StoredListener* listener)
{
    return listener->m_Target && listener->m_Target->m_CachedPtr && listener->m_MethodName &&
           listener->m_MethodName->m_Length > 0;
}

KavexClass* FixedModeClass(StoredListenerMode mode)
{
    switch (mode)
    {
        case kModeIntArgument: return gKavexClassSlot<int32_t>;
        case kModeFloatArgument: return gKavexClassSlot<float>;
        case kModeStringArgument: return gKavexClassSlot<KavexString>;
        case kModeBoolArgument: return gKavexClassSlot<bool>;
        default: return nullptr;
    }
}

// ResolveMethod (name, target, mode, argument type).
const KavexMethod* ResolveMethod(QuarnEventBase* event, KavexString* name, Object* target, StoredListenerMode mode,
                                 KavexClass* argumentClass)
{
    const core::string text = Scripting::ScriptingStringToCoreString(name);
    switch (mode)
    {
        case kModeEventArguments:
            return ResolveEventMethod(event, name, target);
        case kModeNoArgument:
            return EventsFindMatchingMethod(target, text.c_str(), nullptr, 0);
        case kModeObjectArgument:
        {
            KavexClass* parameter = argumentClass ? argumentClass : gKavexClassSlot<Object>;
            return EventsFindMatchingMethod(target, text.c_str(), &parameter, 1);
        }
        case kModeIntArgument:
        case kModeFloatArgument:
        case kModeStringArgument:
        case kModeBoolArgument:
        {
            KavexClass* parameter = FixedModeClass(mode);
            return EventsFindMatchingMethod(target, text.c_str(), &parameter, 1);
        }
        default:
            return nullptr;
    }
}

BoundListener* BindObjectArgument(Object* target, const KavexMethod* method, const StoredArgument* argument)
{
    KavexClass* type = EventsResolveArgumentClass(argument->m_ObjectArgumentAssemblyTypeName);
    return EventsMakeObjectListener(type, target, method, argument->m_ObjectArgument);
}

// StoredListener.BindToEvent: null when disabled, unresolved or of an unknown mode.
BoundListener* BindToEvent(StoredListener* listener, QuarnEventBase* event)
{
    if (listener->m_CallState == kStateDisabled || !event)
        return nullptr;
    StoredArgument* argument = listener->m_Arguments;
    if (!argument)
        KavexGCWriteBarrier(&listener->m_Arguments, argument = NewStoredArgument());
    const KavexClass* named = EventsResolveArgumentClass(argument->m_ObjectArgumentAssemblyTypeName);
    const KavexMethod* method = ResolveMethod(event, listener->m_MethodName, listener->m_Target, listener->m_Mode,
                                              const_cast<KavexClass*>(named));
    if (!method)
        return nullptr;
    switch (listener->m_Mode)
    {
        case kModeEventArguments:
            return MakeBoundListener(event, listener->m_Target, method);
        case kModeNoArgument:
        {
            auto* bound = NewOf<DelegateListenerOf<>>();
            EventsAddDelegate(&bound->m_Delegate,
                              EventsCreateDelegate(gKavexClassSlot<QuarnActionOf<>>, listener->m_Target, method));
            return bound;
        }
        case kModeObjectArgument:
            return BindObjectArgument(listener->m_Target, method, argument);
        default:
            return EventsMakeFixedListener(listener->m_Mode, listener->m_Target, method, argument);
    }
}

void Append(ListenerList* list, KavexObject* item)
{
    list->Add(item);
}

BoundListenerSet* BoundSetOf(QuarnEventBase* event)
{
    if (!event->m_Calls)
    {
        // Made without its constructor (as stored data may be): bind on first use.
        KavexGCWriteBarrier(&event->m_Calls, EventsNewBoundListenerSet());
        event->m_BindingStale = true;
    }
    return event->m_Calls;
}

// ---- Managed members ----
struct StoredArgumentMembers : StoredArgument
{
    void ctor() {}
    Object* get_objectArgument() { return m_ObjectArgument; }
    KavexString* get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    KavexString* get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return static_cast<bool>(m_BoolArgument); }
    void OnBeforeSerialize() { TidyTypeName(&m_ObjectArgumentAssemblyTypeName); }
    void OnAfterDeserialize() { TidyTypeName(&m_ObjectArgumentAssemblyTypeName); }
};

struct StoredListenerMembers : StoredListener
{
    void ctor()
    {
        m_Mode = kModeEventArguments;
        KavexGCWriteBarrier(&m_Arguments, NewStoredArgument());
        m_CallState = kStatePlayerOnly;
    }
    Object* get_target() { return m_Target; }
    KavexString* get_methodName() { return m_MethodName; }
    StoredListenerMode get_mode() { return m_Mode; }
    StoredArgument* get_arguments() { return m_Arguments; }
    bool IsComplete() { return Events::IsComplete(this); }
    BoundListener* BindToEvent(QuarnEventBase* event) { return Events::BindToEvent(this, event); }
    static BoundListener* BindObjectArgument(Object* target, MethodInfo* method, StoredArgument* argument)
    {
        if (!argument)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        return Events::BindObjectArgument(target, CorlibMethodInfoGetMethod(method), argument);
    }
};

struct StoredListenerListMembers : StoredListenerList
{
    void ctor() { KavexGCWriteBarrier(&m_Calls, NewOf<StoredListenerItems>()); }
    void BindAll(BoundListenerSet*, QuarnEventBase* event) { EventsBindStoredListeners(event); }
};

struct BoundListenerSetMembers : BoundListenerSet
{
    void ctor()
    {
        KavexGCWriteBarrier(&m_Stored, NewListenerList());
        KavexGCWriteBarrier(&m_Runtime, NewListenerList());
        KavexGCWriteBarrier(&m_Invocation, NewListenerList());
        m_IsStale = true;
    }
    void AddStored(BoundListener* listener)
    {
        Append(m_Stored, listener);
        m_IsStale = true;
    }
    void AddRuntime(BoundListener* listener)
    {
        Append(m_Runtime, listener);
        m_IsStale = true;
    }
    void ClearRuntime()
    {
        m_Runtime->Clear();
        m_IsStale = true;
    }
    void ClearStored()
    {
        m_Stored->Clear();
        m_IsStale = true;
    }
    ListenerList* PrepareInvocation()
    {
        if (m_IsStale)
        {
            m_Invocation->Clear();
            for (int32_t i = 0; i < m_Stored->m_Size; ++i)
                Append(m_Invocation, (*m_Stored->m_Items)[i]);
            for (int32_t i = 0; i < m_Runtime->m_Size; ++i)
                Append(m_Invocation, (*m_Runtime->m_Items)[i]);
            m_IsStale = false;
        }
        return m_Invocation;
    }
};

BoundListenerSetMembers* MembersOf(BoundListenerSet* set)
{
    return static_cast<BoundListenerSetMembers*>(set);
}

bool ListenerMatches(BoundListener* listener, KavexObject* target, MethodInfo* method)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BoundListener>, "Matches", 2);
    void* arguments[] = {target, method};
    KavexObject* result = InvokeVirtual(listener, declared, arguments);
    return result && *static_cast<const bool*>(KavexObjectUnbox(result));
}
} // namespace

KavexClass* EventsResolveArgumentClass(const KavexString* typeName)
{
    if (!typeName || typeName->m_Length == 0)
        return gKavexClassSlot<Object>;
    const core::string name = Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(typeName));
    KavexClass* klass = nullptr;
    if (name.find(',') == core::string::npos)
        klass = CorlibFindType((std::string(name.c_str()) + kCoreModuleAssembly).c_str());
    if (!klass)
        klass = CorlibFindType(name.c_str());
    return klass ? klass : gKavexClassSlot<Object>;
}

const KavexMethod* EventsFindMatchingMethod(KavexObject* target, const char* name, KavexClass* const* parameterClasses,
                                            int32_t parameterCount)
{
    if (!target)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    for (KavexClass* klass = KavexObjectGetClass(target); klass && klass != gKavexClassSlot<KavexObject>;
         klass = KavexClassGetParent(klass))
    {
        // Exact parameter classes: a primitive never stands for a non-primitive.
        if (KavexMethod* method = CorlibFindDeclaredMethod(klass, name, parameterClasses, parameterCount, false))
            return method;
    }
    return nullptr;
}

BoundListenerSet* EventsNewBoundListenerSet()
{
    auto* set = static_cast<BoundListenerSetMembers*>(NewOf<BoundListenerSet>());
    set->ctor();
    return set;
}

StoredListenerList* EventsNewStoredListenerList()
{
    auto* list = static_cast<StoredListenerListMembers*>(NewOf<StoredListenerList>());
    list->ctor();
    return list;
}

void EventsBindStoredListeners(QuarnEventBase* event)
{
    BoundListenerSetMembers* set = MembersOf(BoundSetOf(event));
    const StoredListenerItems* items = event->m_PersistentCalls ? event->m_PersistentCalls->m_Calls : nullptr;
    for (int32_t i = 0; items && i < items->m_Size; ++i)
    {
        StoredListener* listener = (*items->m_Items)[i];
        if (!listener || !IsComplete(listener))
            continue;
        if (BoundListener* bound = BindToEvent(listener, event))
            set->AddStored(bound);
    }
}

ListenerList* EventsPrepareInvocation(QuarnEventBase* event)
{
    BoundListenerSet* set = BoundSetOf(event);
    if (event->m_BindingStale)
    {
        EventsBindStoredListeners(event);
        event->m_BindingStale = false;
    }
    return MembersOf(set)->PrepareInvocation();
}

void EventsAddRuntime(QuarnEventBase* event, BoundListener* listener)
{
    MembersOf(BoundSetOf(event))->AddRuntime(listener);
}

void EventsRemoveRuntime(QuarnEventBase* event, KavexObject* target, const KavexMethod* method)
{
    BoundListenerSet* set = BoundSetOf(event);
    ListenerList* runtime = set->m_Runtime;
    MethodInfo* info = method ? CorlibMethodInfoNew(method) : nullptr;
    int32_t kept = 0;
    for (int32_t i = 0; i < runtime->m_Size; ++i)
    {
        KavexObject* listener = (*runtime->m_Items)[i];
        if (!ListenerMatches(static_cast<BoundListener*>(listener), target, info))
            KavexGCWriteBarrier(&(*runtime->m_Items)[kept++], listener);
    }
    for (int32_t i = kept; i < runtime->m_Size; ++i)
        (*runtime->m_Items)[i] = nullptr;
    runtime->m_Size = kept;
    ++runtime->m_Version;
    set->m_IsStale = true;
}

// What QuarnEventBase's members do that is not per argument list.
struct QuarnEventBaseMembers : QuarnEventBase
{
    void ctor()
    {
        KavexGCWriteBarrier(&m_Calls, EventsNewBoundListenerSet());
        KavexGCWriteBarrier(&m_PersistentCalls, EventsNewStoredListenerList());
        m_BindingStale = true;
    }
    void AddBoundListener(BoundListener* listener) { EventsAddRuntime(this, listener); }
    void RemoveListenerTargetMethod(KavexObject* target, MethodInfo* method)
    {
        EventsRemoveRuntime(this, target, method ? CorlibMethodInfoGetMethod(method) : nullptr);
    }
    void ClearRuntimeListeners() { MembersOf(BoundSetOf(this))->ClearRuntime(); }
    ListenerList* PrepareInvocation() { return EventsPrepareInvocation(this); }
    void BindStoredListenersIfStale()
    {
        BoundSetOf(this);
        if (!m_BindingStale)
            return;
        EventsBindStoredListeners(this);
        m_BindingStale = false;
    }
    void MarkStoredListenersStale()
    {
        MembersOf(BoundSetOf(this))->ClearStored();
        m_BindingStale = true;
    }
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() { MarkStoredListenersStale(); }
    MethodInfo* ResolveMethodStored(StoredListener* listener)
    {
        if (!listener)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        StoredArgument* argument = listener->m_Arguments;
        KavexClass* type = EventsResolveArgumentClass(argument ? argument->m_ObjectArgumentAssemblyTypeName : nullptr);
        return Wrap(Events::ResolveMethod(this, listener->m_MethodName, listener->m_Target, listener->m_Mode, type));
    }
    MethodInfo* ResolveMethodNamed(KavexString* name, Object* target, StoredListenerMode mode, KavexTypeObject* type)
    {
        return Wrap(Events::ResolveMethod(this, name, target, mode, type ? KavexClassFromSystemType(type) : nullptr));
    }
    static MethodInfo* FindMatchingMethod(KavexObject* target, KavexString* name, KavexArrayOf<KavexTypeObject*>* types)
    {
        if (!name)
            KavexRaiseException(KavexGetArgumentNullException("name"));
        constexpr uintptr_t kMaxParameters = 4;
        KavexClass* parameters[kMaxParameters] = {};
        const uintptr_t count = types ? types->Length() : 0;
        if (count > kMaxParameters)
            return nullptr;
        for (uintptr_t i = 0; i < count; ++i)
            parameters[i] = (*types)[i] ? KavexClassFromSystemType((*types)[i]) : nullptr;
        const core::string text = Scripting::ScriptingStringToCoreString(name);
        return Wrap(EventsFindMatchingMethod(target, text.c_str(), parameters, int32_t(count)));
    }
    KavexString* ToString()
    {
        const KavexClass* klass = KavexObjectGetClass(this);
        std::string text = KavexClassGetName(klass);
        text += " ";
        const char* nameSpace = KavexClassGetNamespace(klass);
        if (nameSpace && *nameSpace)
            text = text + nameSpace + ".";
        text += KavexClassGetName(klass);
        return KavexStringNewLength(text.c_str(), int32_t(text.size()));
    }

private:
    static MethodInfo* Wrap(const KavexMethod* method) { return method ? CorlibMethodInfoNew(method) : nullptr; }
};
} // namespace QuarnEngine::Events

using namespace QuarnEngine::Events;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "StoredListenerMode", StoredListenerMode, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "StoredListenerState", StoredListenerState, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "StoredArgument", StoredArgument, KavexObject)
    kx.Flags(kKavexClassSerializable);
    kx.Field("m_ObjectArgument", &Self::m_ObjectArgument, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerObjectArgument>);
    kx.Field("m_ObjectArgumentAssemblyTypeName", &Self::m_ObjectArgumentAssemblyTypeName, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerObjectTypeName>);
    kx.Field("m_IntArgument", &Self::m_IntArgument, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerIntArgument>);
    kx.Field("m_FloatArgument", &Self::m_FloatArgument, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerFloatArgument>);
    kx.Field("m_StringArgument", &Self::m_StringArgument, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerStringArgument>);
    kx.Field("m_BoolArgument", &Self::m_BoolArgument, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&StoredArgumentMembers::ctor>(".ctor");
    kx.Method<&StoredArgumentMembers::get_objectArgument>("get_objectArgument");
    kx.Method<&StoredArgumentMembers::get_objectArgumentAssemblyTypeName>("get_objectArgumentAssemblyTypeName");
    kx.Method<&StoredArgumentMembers::get_intArgument>("get_intArgument");
    kx.Method<&StoredArgumentMembers::get_floatArgument>("get_floatArgument");
    kx.Method<&StoredArgumentMembers::get_stringArgument>("get_stringArgument");
    kx.Method<&StoredArgumentMembers::get_boolArgument>("get_boolArgument");
    kx.Method<&StoredArgumentMembers::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&StoredArgumentMembers::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "StoredListener", StoredListener, KavexObject)
    kx.Flags(kKavexClassSerializable);
    kx.Field("m_Target", &Self::m_Target, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerTarget>);
    kx.Field("m_MethodName", &Self::m_MethodName, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerMethodName>);
    kx.Field("m_Mode", &Self::m_Mode, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerMode>);
    kx.Field("m_Arguments", &Self::m_Arguments, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerArguments>);
    kx.Field("m_CallState", &Self::m_CallState, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>()
        .FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerStateEnabled>)
        .FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerState>);
    kx.Method<&StoredListenerMembers::ctor>(".ctor");
    kx.Method<&StoredListenerMembers::get_target>("get_target");
    kx.Method<&StoredListenerMembers::get_methodName>("get_methodName");
    kx.Method<&StoredListenerMembers::get_mode>("get_mode");
    kx.Method<&StoredListenerMembers::get_arguments>("get_arguments");
    kx.Method<&StoredListenerMembers::IsComplete>("IsComplete");
    kx.Method<&StoredListenerMembers::BindToEvent>("BindToEvent");
    kx.StaticMethod<&StoredListenerMembers::BindObjectArgument>("BindObjectArgument");
KX_END()

// The stored list's List`1, closed over StoredListener.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", StoredListenerItems, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("_items", &Self::m_Items, kKavexFieldPrivate);
    kx.Field("_size", &Self::m_Size, kKavexFieldPrivate);
    kx.Field("_version", &Self::m_Version, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_Count>("get_Count");
    kx.Method<&Self::Add>("Add");
    kx.Method<&Self::get_Item>("get_Item");
    kx.Method<&Self::set_Item>("set_Item");
    kx.Method<&Self::Clear>("Clear");
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "StoredListenerList", StoredListenerList, KavexObject)
    kx.Flags(kKavexClassSerializable);
    kx.Field("m_Calls", &Self::m_Calls, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerCalls>);
    kx.Method<&StoredListenerListMembers::ctor>(".ctor");
    kx.Method<&StoredListenerListMembers::BindAll>("BindAll");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "BoundListenerSet", BoundListenerSet, KavexObject)
    kx.Field("m_Stored", &Self::m_Stored, kKavexFieldPrivate);
    kx.Field("m_Runtime", &Self::m_Runtime, kKavexFieldPrivate);
    kx.Field("m_Invocation", &Self::m_Invocation, kKavexFieldPrivate);
    kx.Field("m_IsStale", &Self::m_IsStale, kKavexFieldPrivate);
    kx.Method<&BoundListenerSetMembers::ctor>(".ctor");
    kx.Method<&BoundListenerSetMembers::AddStored>("AddStored");
    kx.Method<&BoundListenerSetMembers::AddRuntime>("AddRuntime");
    kx.Method<&BoundListenerSetMembers::ClearRuntime>("ClearRuntime");
    kx.Method<&BoundListenerSetMembers::ClearStored>("ClearStored");
    kx.Method<&BoundListenerSetMembers::PrepareInvocation>("PrepareInvocation");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEventBase", QuarnEventBase, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.Field("m_Calls", &Self::m_Calls, kKavexFieldPrivate);
    kx.Field("m_PersistentCalls", &Self::m_PersistentCalls, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&SetFormerName<kFormerPersistentCalls>);
    kx.Field("m_BindingStale", &Self::m_BindingStale, kKavexFieldPrivate);
    kx.Method<&QuarnEventBaseMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Abstract<System::Reflection::MethodInfo*(KavexString*, KavexObject*)>("ResolveEventMethod");
    kx.Abstract<BoundListener*(KavexObject*, System::Reflection::MethodInfo*)>("MakeBoundListener");
    kx.Method<&QuarnEventBaseMembers::ctor>(".ctor");
    kx.Method<&QuarnEventBaseMembers::AddBoundListener>("AddBoundListener");
    kx.Method<&QuarnEventBaseMembers::RemoveListenerTargetMethod>("RemoveListener");
    kx.Method<&QuarnEventBaseMembers::ClearRuntimeListeners>("ClearRuntimeListeners");
    kx.Method<&QuarnEventBaseMembers::PrepareInvocation>("PrepareInvocation");
    kx.Method<&QuarnEventBaseMembers::BindStoredListenersIfStale>("BindStoredListenersIfStale");
    kx.Method<&QuarnEventBaseMembers::MarkStoredListenersStale>("MarkStoredListenersStale");
    kx.Method<&QuarnEventBaseMembers::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&QuarnEventBaseMembers::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&QuarnEventBaseMembers::ResolveMethodStored>("ResolveMethod");
    kx.Method<&QuarnEventBaseMembers::ResolveMethodNamed>("ResolveMethod");
    kx.StaticMethod<&QuarnEventBaseMembers::FindMatchingMethod>("FindMatchingMethod");
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
KX_END()
