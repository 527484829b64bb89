// The controls tests' clock and value logger.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
double& ControlTestClock()
{
    static double now = 0.0;
    return now;
}

void ValueLogger::OnRecord(QuarnEngine::UI::BaseEventData* eventData)
{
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
