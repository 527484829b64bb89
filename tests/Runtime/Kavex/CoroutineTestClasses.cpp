/*
 * Implements the scripted enumerator and the host behaviour the coroutine tests run, and registers
 * them with two further classes through the class builder. Steps plays back a list of yields and
 * logs each MoveNext in gSteps, which the tests compare. The hooks let a test run its own code
 * inside a step or inside OnDisable.
 */
#include "tests/Runtime/Kavex/CoroutineTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"

std::vector<std::string> gSteps;
std::function<void(CoroutineTests::Steps&, int32_t index)> gStepHook;
std::function<void(CoroutineTests::Host&)> gOnDisableHook;

namespace CoroutineTests
{
KavexObject* Host::s_Next = nullptr;
KavexObject* Host::s_Argument = nullptr;

// Logs before it checks for the end. With two yields, the calls log indices 0, 1 and 2, and the
// third returns false.
bool Steps::MoveNext()
{
    const int32_t index = m_Index;
    gSteps.push_back(std::to_string(m_Name) + ":" + std::to_string(index));
    // Runs before the throw and end checks, so a hook can still influence this same step.
    if (gStepHook)
        gStepHook(*this, index);
    if (index == m_ThrowAt)
        CorlibRaise("InvalidOperationException", "the step failed");
    // The unsigned cast turns a negative index into a huge one, which ends the sequence instead of
    // reading before the array.
    if (!m_Yields || uintptr_t(index) >= m_Yields->Length())
        return false;
    KavexGCWriteBarrier(&m_Current, (*m_Yields)[index]);
    ++m_Index;
    return true;
}

void Host::OnDisable()
{
    if (gOnDisableHook)
        gOnDisableHook(*this);
}


KX_CLASS(kImage, "CoroutineTests", "Steps", Steps, KavexObject)
    KX_FIELD(m_Yields)
    KX_FIELD(m_Current)
    KX_FIELD(m_Index)
    KX_FIELD(m_ThrowAt)
    KX_FIELD(m_Name)
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
    // NotAnEnumerator lacks this interface, which is what the start-failure tests rely on.
    kx.Implements<System::Collections::IEnumerator>();
KX_END()

KX_CLASS(kImage, "CoroutineTests", "NotAnEnumerator", NotAnEnumerator, KavexObject)
KX_END()

KX_CLASS(kImage, "CoroutineTests", "Host", Host, QuarnEngine::KavexBehaviour)
    KX_METHOD(Routine)
    KX_METHOD(RoutineWith)
    KX_METHOD(OnDisable)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AsyncOperation", ManagedAsyncOperation, KavexObject)
    KX_FIELD(m_Ptr)
    KX_METHOD(InvokeCompletionEvent)
KX_END()
} // namespace CoroutineTests
