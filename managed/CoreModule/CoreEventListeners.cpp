// The events' delegates and bound listeners, and the factory table of the
// fixed-argument listeners by argument type name.
#include <cstring>
#include <string>
#include <tuple>
#include "managed/CoreModule/CoreEventClasses.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/corlib/CorlibReflection.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::Events
{
namespace
{
// ---- The factory table ----
using MakeFixedListener = BoundListener* (*)(KavexObject* target, const KavexMethod* method, const void* value,
                                             bool checkSignature);

template <class T>
BoundListener* MakeFixed(KavexObject* target, const KavexMethod* method, const void* value, bool checkSignature)
{
    auto* listener = static_cast<FixedArgumentListenerOf<T>*>(KavexObjectNew(gKavexClassSlot<FixedArgumentListenerOf<T>>));
    KavexClass* action = gKavexClassSlot<QuarnActionOf<T>>;
    System::Delegate* delegate =
        checkSignature ? EventsCreateDelegate(action, target, method) : CorlibDelegateCreate(action, target, method);
    EventsAddDelegate(&listener->m_Delegate, delegate);
    StoreValue(&listener->m_Argument, *static_cast<const T*>(value));
    return listener;
}

struct FixedListenerFactory
{
    const char* m_TypeName;
    MakeFixedListener m_Make;
};

#define QUARN_EVENT_FACTORY_ROW(Type, name) {name, &MakeFixed<Type>},
const FixedListenerFactory kFixedListenerFactories[] = {QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_FACTORY_ROW)};
#undef QUARN_EVENT_FACTORY_ROW

const FixedListenerFactory* FindFactory(const char* typeName)
{
    for (const FixedListenerFactory& factory : kFixedListenerFactories)
        if (std::strcmp(factory.m_TypeName, typeName) == 0)
            return &factory;
    return nullptr;
}

std::string FullNameOf(const KavexClass* klass)
{
    const char* nameSpace = KavexClassGetNamespace(klass);
    std::string name = nameSpace && *nameSpace ? std::string(nameSpace) + "." : std::string();
    return name + KavexClassGetName(klass);
}

bool IsInstanceMethodOf(const KavexObject* target, const KavexMethod* method)
{
    return !(KavexMethodGetFlags(method) & kKavexMethodStatic) &&
           KavexClassIsSubclassOf(KavexObjectGetClass(target), KavexMethodGetClass(method), true);
}
} // namespace

System::Delegate* EventsCreateDelegate(KavexClass* delegateClass, KavexObject* target, const KavexMethod* method)
{
    return CorlibCreateDelegateChecked(delegateClass, target, method);
}

void EventsAddDelegate(System::Delegate** field, System::Delegate* delegate)
{
    CorlibEventAdd(field, delegate);
}

bool EventsTargetAlive(const System::Delegate* delegate)
{
    const KavexObject* target = delegate ? delegate->m_Target : nullptr;
    if (!target)
        return true;
    // Invokes ask about the same few classes again and again: the last answer is kept.
    thread_local const KavexClass* tLastClass = nullptr;
    thread_local bool tLastIsEngineObject = false;
    const KavexClass* klass = KavexObjectGetClass(target);
    if (klass != tLastClass)
    {
        tLastIsEngineObject = KavexClassIsSubclassOf(klass, gKavexClassSlot<Object>, false);
        tLastClass = klass;
    }
    return !tLastIsEngineObject || static_cast<const Object*>(target)->m_CachedPtr != nullptr;
}

BoundListener* EventsMakeObjectListener(KavexClass* argumentClass, Object* target, const KavexMethod* method, Object* value)
{
    // Only the table's types make their own listener; any other type (a name
    // from scene data included) binds through the QuarnEngine.Object one.
    const FixedListenerFactory* factory = FindFactory(FullNameOf(argumentClass).c_str());
    if (!factory || KavexClassIsValueType(argumentClass) || argumentClass == gKavexClassSlot<KavexString>)
        factory = FindFactory("QuarnEngine.Object");
    if (!target || !method || KavexMethodGetParamCount(method) != 1 || !IsInstanceMethodOf(target, method))
        return nullptr;
    // The method's own parameter decides what it may receive: the Object
    // listener may hold a method of a class the table lacks.
    KavexClass* parameterClass = KavexTypeGetClass(KavexMethodGetParam(method, 0));
    if (!parameterClass || KavexClassIsValueType(parameterClass))
        return nullptr;
    if (value && !KavexClassIsSubclassOf(KavexObjectGetClass(value), parameterClass, true))
        value = nullptr;
    return factory->m_Make(target, method, &value, false);
}

BoundListener* EventsMakeFixedListener(StoredListenerMode mode, Object* target, const KavexMethod* method,
                                       const StoredArgument* argument)
{
    const bool boolValue = static_cast<bool>(argument->m_BoolArgument);
    switch (mode)
    {
        case kModeIntArgument:
            return FindFactory("System.Int32")->m_Make(target, method, &argument->m_IntArgument, true);
        case kModeFloatArgument:
            return FindFactory("System.Single")->m_Make(target, method, &argument->m_FloatArgument, true);
        case kModeStringArgument:
            return FindFactory("System.String")->m_Make(target, method, &argument->m_StringArgument, true);
        case kModeBoolArgument:
            return FindFactory("System.Boolean")->m_Make(target, method, &boolValue, true);
        default:
            return nullptr;
    }
}

void EventsInvokeWithArray(BoundListener* listener, KavexArrayOf<KavexObject*>* arguments)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BoundListener>, "Invoke", 1);
    void* values[] = {arguments};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(listener, declared), listener, values);
}
} // namespace QuarnEngine::Events

using namespace QuarnEngine::Events;
using System::Collections::Generic::GenericParameter;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "BoundListener", BoundListener, KavexObject)
    kx.Flags(kKavexClassAbstract);
    kx.Method<&BoundListenerMembers::ctor>(".ctor");
    kx.Method<&BoundListenerMembers::ctorTargetMethod>(".ctor");
    kx.Abstract<void(KavexArrayOf<KavexObject*>*)>("Invoke");
    kx.Abstract<bool(KavexObject*, System::Reflection::MethodInfo*)>("Matches");
    kx.StaticMethod<&BoundListenerMembers::TargetAlive>("TargetAlive");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction", QuarnActionOf<>, System::MulticastDelegate)
    DescribeAction<>(kx);
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`1", QuarnActionOf<GenericParameter*>, System::MulticastDelegate)
    DescribeAction<GenericParameter*>(kx);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "DelegateListener", DelegateListenerOf<>, BoundListener)
    DescribeDelegateListener<>(kx);
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "DelegateListener`1", DelegateListenerOf<GenericParameter*>, BoundListener)
    DescribeDelegateListener<GenericParameter*>(kx);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "FixedArgumentListener`1", FixedArgumentListenerOf<GenericParameter*>,
         DelegateListenerOf<GenericParameter*>)
    DescribeFixedListener<GenericParameter*>(kx);
    kx.GenericDefinition();
KX_END()

#define QUARN_EVENT_LISTENER_CLASSES(Type, name)                                                                      \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`1", QuarnActionOf<Type>, System::MulticastDelegate) \
        DescribeAction<Type>(kx);                                                                                      \
        kx.InflatedFrom<QuarnActionOf<GenericParameter*>>();                                                           \
    KX_END()                                                                                                           \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "DelegateListener`1", DelegateListenerOf<Type>, BoundListener)    \
        DescribeDelegateListener<Type>(kx);                                                                            \
        kx.InflatedFrom<DelegateListenerOf<GenericParameter*>>();                                                      \
    KX_END()                                                                                                           \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "FixedArgumentListener`1", FixedArgumentListenerOf<Type>,         \
             DelegateListenerOf<Type>)                                                                                 \
        DescribeFixedListener<Type>(kx);                                                                               \
        kx.InflatedFrom<FixedArgumentListenerOf<GenericParameter*>>();                                                 \
    KX_END()
QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_LISTENER_CLASSES)
#undef QUARN_EVENT_LISTENER_CLASSES

// The delegates of the scene manager's events: only the actions, as no
// event class is closed over scenes.
using QuarnAction2Definition = QuarnActionOf<GenericParameter*, GenericParameter*>;
using QuarnEngine::SceneManagement::SceneAction;
using QuarnEngine::SceneManagement::SceneChangedAction;
using QuarnEngine::SceneManagement::SceneLoadedAction;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`1", SceneAction, System::MulticastDelegate)
    DescribeAction(kx);
    kx.InflatedFrom<QuarnActionOf<GenericParameter*>>();
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`2", QuarnAction2Definition, System::MulticastDelegate)
    DescribeAction(kx);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`2", SceneLoadedAction, System::MulticastDelegate)
    DescribeAction(kx);
    kx.InflatedFrom<QuarnAction2Definition>();
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`2", SceneChangedAction, System::MulticastDelegate)
    DescribeAction(kx);
    kx.InflatedFrom<QuarnAction2Definition>();
KX_END()
