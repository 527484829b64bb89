/*
 * Implements the test script classes and registers them with their methods and attributes under
 * the test image's name. Registration hands over the addresses of attribute class slots, which
 * stay null until FillExportAttributeSlots looks the classes up in the core module. Small
 * initialiser functions then write the fields of an attribute instance directly. What the scripts
 * do is left in static state, a list of call names and two counters, for the tests to read. A
 * static entry also registers the engine's internal calls, since managed code can't reach the
 * engine without them.
 */
#include "tests/Runtime/Export/ExportTestClasses.h"
#include <cstring>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace ExportTests
{
// One list for all script classes, so the order of entries is the order of calls across objects.
// ExportTest empties it before and after each test, which lets a test compare the whole list.
std::vector<std::string> gExportCalls;

void Probe::Tick()
{
    gExportCalls.push_back("Tick");
}

namespace
{
// Invokes the first method of the class with this name and parameter count; the count tells
// overloads apart. Null can mean that no method matched, that the method returned nothing or that
// it threw, so callers must check the result before using it.
KavexObject* CallByName(KavexClass* klass, const char* name, int32_t parameterCount, void* target, void** arguments)
{
    // Holds the position of the walk between calls, so it has to live outside the loop and start
    // as null.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
        {
            // An exception from the method ends here; the caller sees only the returned object.
            KavexObject* exception = nullptr;
            return KavexRuntimeInvoke(method, target, arguments, &exception);
        }
    return nullptr;
}
} // namespace

// Static, so the counts cover all sinks together and carry over from one test to the next unless a
// test resets them.
int32_t CapturingSink::s_Formats = 0;
int32_t CapturingSink::s_Exceptions = 0;

void CapturingSink::LogFormat(int32_t, QuarnEngine::Object*, KavexString*, KavexArrayOf<KavexObject*>*)
{
    ++s_Formats;
}

void CapturingSink::LogException(KavexException*, QuarnEngine::Object*)
{
    ++s_Exceptions;
}

namespace
{
// The runtime reads an attribute's class slot when it is asked.
KavexClass* gExportRequireComponent = nullptr;
// Registration stores the addresses of these slots, not their values, so they may still be null
// when the classes below are registered.
KavexClass* gExportDisallowMultiple = nullptr;
KavexClass* gExportExecuteAlways = nullptr;
KavexClass* gExportExecuteInEditMode = nullptr;
KavexClass* gExportDefaultExecutionOrder = nullptr;

KavexClass* ExportCoreClass(const char* name)
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name);
}

// Writes straight to the field's offset within the object, without conversion or check. T must
// therefore have the field's exact size, and the name must be a field that the attribute's class
// has, because the lookup result is used as it is.
template <class T>
void SetExportAttributeField(KavexObject* attribute, const char* name, T value)
{
    KavexField* field = KavexClassGetFieldFromName(KavexObjectGetClass(attribute), name);
    *reinterpret_cast<T*>(reinterpret_cast<char*>(attribute) + KavexFieldGetOffset(field)) = value;
}

void RequireTransform(KavexObject* attribute)
{
    SetExportAttributeField<KavexObject*>(attribute, "m_Type0", KavexClassGetSystemType(ExportCoreClass("Transform")));
}
// Writes m_Type0 and m_Type2 but no m_Type1, so a reader that stops at the first unset type would
// miss Behaviour.
void RequireGameObjectAndBehaviour(KavexObject* attribute)
{
    SetExportAttributeField<KavexObject*>(attribute, "m_Type0", KavexClassGetSystemType(ExportCoreClass("GameObject")));
    SetExportAttributeField<KavexObject*>(attribute, "m_Type2", KavexClassGetSystemType(ExportCoreClass("Behaviour")));
}
void RequireComponentClass(KavexObject* attribute)
{
    SetExportAttributeField<KavexObject*>(attribute, "m_Type0", KavexClassGetSystemType(ExportCoreClass("Component")));
}
void OrderEarly(KavexObject* attribute)
{
    SetExportAttributeField<int32_t>(attribute, "m_Order", -100);
}
} // namespace

// Call this once the core module's image can be found, and before asking about attributes of the
// test classes. Calling it again only repeats the lookups.
void FillExportAttributeSlots()
{
    gExportRequireComponent = ExportCoreClass("RequireComponent");
    gExportDisallowMultiple = ExportCoreClass("DisallowMultipleComponent");
    gExportExecuteAlways = ExportCoreClass("ExecuteAlways");
    gExportExecuteInEditMode = ExportCoreClass("ExecuteInEditMode");
    gExportDefaultExecutionOrder = ExportCoreClass("DefaultExecutionOrder");
}

// The engine's internal calls, registered before the test domain starts as
// the runtime's start-up does.
void RegisterExportTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gExportTestInternalCallsStaticInit(&RegisterExportTestInternalCalls, nullptr, 10);

// Goes through managed calls, as a script would, and destroys the object from inside its own
// wake-up. "Thing" has five characters and is left alone; "Thing(Clone)" has twelve and ends in a
// bracket, so it is destroyed. The original must survive, or there would be nothing to copy.
void DestroysItsGameObject::Awake()
{
    KavexObject* gameObject = CallByName(gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0, this, nullptr);
    const auto* name = static_cast<const KavexString*>(CallByName(gKavexClassSlot<QuarnEngine::Object>, "get_name", 0, gameObject, nullptr));
    // Only copies: their names end in "(Clone)".
    if (!name || name->m_Length < 7 || name->m_Chars[name->m_Length - 1] != u')')
        return;
    // A reference argument is passed as the object pointer itself, not as its address. The method
    // is static, hence the null target, and the count of 1 picks the overload without further
    // parameters.
    void* arguments[] = {gameObject};
    CallByName(gKavexClassSlot<QuarnEngine::Object>, "DestroyImmediate", 1, nullptr, arguments);
}
} // namespace ExportTests

KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "Probe", ExportTests::Probe, QuarnEngine::KavexBehaviour)
    KX_METHOD(Tick)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "DerivedProbe", ExportTests::DerivedProbe, ExportTests::Probe)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "Unloaded", ExportTests::Unloaded, QuarnEngine::KavexBehaviour)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "NotAComponent", ExportTests::NotAComponent, KavexObject)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "DestroysItsGameObject", ExportTests::DestroysItsGameObject, QuarnEngine::KavexBehaviour)
    KX_METHOD(Awake)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "Settings", ExportTests::Settings, QuarnEngine::ScriptableObject)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "CapturingSink", ExportTests::CapturingSink, KavexObject)
    kx.Implements<QuarnEngine::LogSink>();
    // CapturingSink derives directly from KavexObject, so this declaration is what makes it
    // acceptable as a LogSink.
    KX_METHOD(LogFormat)
    KX_METHOD(LogException)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RequiresOne", ExportTests::RequiresOne, QuarnEngine::KavexBehaviour)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportRequireComponent, &ExportTests::RequireTransform);
// RequiresOneDerived, next, attaches nothing itself, so a requirement found on it has to come from
// this base.
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RequiresOneDerived", ExportTests::RequiresOneDerived, ExportTests::RequiresOne)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RequiresMore", ExportTests::RequiresMore, ExportTests::RequiresOne)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportRequireComponent, &ExportTests::RequireGameObjectAndBehaviour);
    // A second attribute of the same class on one type. Together with the base's Transform, the
    // chain names four types spread over three attributes.
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportRequireComponent, &ExportTests::RequireComponentClass);
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "DisallowBase", ExportTests::DisallowBase, QuarnEngine::KavexBehaviour)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportDisallowMultiple, nullptr);
// No initialiser is passed, as this attribute is used for its presence alone.
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "DisallowLeaf", ExportTests::DisallowLeaf, ExportTests::DisallowBase)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportDisallowMultiple, nullptr);
// Base and leaf both carry the attribute, so a search up the hierarchy meets it twice and has to
// settle which class it applies to.
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RunsAlways", ExportTests::RunsAlways, QuarnEngine::KavexBehaviour)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportExecuteAlways, nullptr);
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RunsInEditMode", ExportTests::RunsInEditMode, QuarnEngine::KavexBehaviour)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportExecuteInEditMode, nullptr);
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RunsEarly", ExportTests::RunsEarly, QuarnEngine::KavexBehaviour)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &ExportTests::gExportDefaultExecutionOrder, &ExportTests::OrderEarly);
KX_END()
