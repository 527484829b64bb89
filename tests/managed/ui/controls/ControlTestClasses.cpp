// The controls tests' clock, value logger, input source and logging creation hook.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"
#include "tests/managed/ui/controls/DefaultControlsTestSupport.h"
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

namespace UITests
{
// Gives the control tests a clock they step by hand and classes that write what they receive to
// the shared UI event log. The fixture sets and advances the clock through the returned reference,
// while the time manager reads it through a source function. The class blocks let the runtime find
// the loggers' methods by name.
double& ControlTestClock()
{
    static double now = 0.0;
    return now;
}

void ValueLogger::OnRecord(QuarnEngine::UI::BaseEventData* eventData)
{
    // Logging comes first, so the entry remains even when this callback empties the list or
    // raises.
    Log(eventData ? "record" : "(none)");
    if (m_ClearsList)
        m_ClearsList->Clear();
    if (Scripting::ScriptingStringToCoreString(m_Tag).c_str()[0] == '!')
        QuarnEngine::CoreRaise("QuarnException", "callback failed");
}
} // namespace UITests

using namespace UITests;

KX_CLASS(kUITestsImage, "UITests", "ValueLogger", ValueLogger, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Tag)
    KX_FIELD(m_ClearsList)
    KX_METHOD(OnBool)
    KX_METHOD(OnFloat)
    KX_METHOD(OnVector)
    KX_METHOD(OnInt)
    KX_METHOD(OnString)
    KX_METHOD(OnRecord)
KX_END()

KX_CLASS(kUITestsImage, "UITests", "CompositionInput", CompositionInput, QuarnEngine::UI::BaseInput)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Composition)
    kx.Method<&Self::get_compositionString>("get_compositionString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

QuarnEngine::GameObject* UITests::RecordingControlFactory::CreateGameObject(KavexString* name, QuarnEngine::UI::ComponentTypeArray* components)
{
    std::string entry = Scripting::ScriptingStringToCoreString(name).c_str();
    entry += ":";
    // The first type follows a space and later ones a comma: types A and B under the name "N" give
    // "N: A,B", and no components give "N:".
    for (uintptr_t i = 0; i < components->Length(); ++i)
        entry += std::string(i ? "," : " ") + KavexClassGetName(KavexClassFromSystemType((*components)[i]));
    UIEventLog().push_back(entry);
    return QuarnEngine::UI::DefaultControlObjectFactory::s_Instance->CreateGameObject(name, components);
}

KX_CLASS(kUITestsImage, "UITests", "RecordingControlFactory", RecordingControlFactory, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::UI::IControlObjectFactory>();
    kx.Method<&Self::CreateGameObject>("CreateGameObject", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
