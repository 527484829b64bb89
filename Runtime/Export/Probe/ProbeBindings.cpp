// The native side of "QuarnProbe.dll", the script class of the player's
// end-to-end tests: a line on the console naming the script's game object,
// a line of the memory manager's statistics (per allocator and per memory
// label) with the main thread's clocks,
// a full managed collection, a quit request as scripts make one, and a
// segmentation fault for the crash-reporting tests.
#include <ctime>
#include <string>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabelUsage.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void ProbeWriteLine(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    const GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    const core::string line = Scripting::ScriptingStringToCoreString(text);
    ConsolePrintf("probe %s: %s\n", gameObject ? gameObject->GetName() : "?", line.c_str());
}

int64_t ClockNanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// "TEXT cpu NS wall NS", for each allocator " alloc NAME USED COUNT" (spaces
// in names become '_'): the statistics the memory manager keeps per
// allocator, each serving its labels; then for each memory label whose
// figure is not 0 " label NAME BYTES", the bytes it gained since the first
// of these lines, which starts the counting. Called on the main thread, so
// cpu is the main thread's own time.
void ProbeWriteMemoryStatistics(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    const GameObject* gameObject = ScriptingObjectOfType<Component>(self).GetReference().GetGameObjectPtr();
    std::string line = Scripting::ScriptingStringToCoreString(text).c_str();
    line += " cpu " + std::to_string(ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID)) + " wall " + std::to_string(ClockNanoseconds(CLOCK_MONOTONIC));
    const MemoryManager* manager = GetMemoryManager();
    for (int i = -1; i < manager->GetAllocatorCount(); ++i)
    {
        const BaseAllocator* allocator = i < 0 ? manager->GetBootstrapAllocator() : manager->GetAllocatorByIndex(i);
        if (!allocator)
            continue;
        // The bootstrap allocator shares its class's name with the one serving NewDelete.
        std::string name = i < 0 ? "bootstrap" : allocator->GetName();
        for (char& c : name)
            c = c == ' ' ? '_' : c;
        line += " alloc " + name + " " + std::to_string(allocator->GetUsedBytes()) + " " + std::to_string(allocator->GetNumberOfAllocations());
    }
    StartCountingMemoryLabelUsage();
    for (int32_t identifier = 0; identifier < kMemLabelCount; ++identifier)
    {
        const MemLabelId label{identifier};
        if (const int64_t bytes = GetMemoryLabelUsage(label))
            line += std::string(" label ") + GetMemLabelName(label) + " " + std::to_string(bytes);
    }
    ConsolePrintf("probe %s: %s\n", gameObject ? gameObject->GetName() : "?", line.c_str());
}

// A full collection of the managed heap; the player loop runs the
// finalizers it queues in the frames that follow.
void ProbeCollectGarbage()
{
    Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
}

void ProbeQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit(0);
}

// Ends the process as a faulty native call would: a write through a null
// pointer, read from a volatile so that the compiler keeps it a real store.
volatile uintptr_t gProbeNowhere = 0;
void ProbeCrashWithSegmentationFault()
{
    *reinterpret_cast<volatile int*>(gProbeNowhere) = 1;
}

void RegisterProbeInternalCalls(void*)
{
    RegisterInternalCall("QuarnProbe.Probe::WriteLine", reinterpret_cast<const void*>(&ProbeWriteLine));
    RegisterInternalCall("QuarnProbe.Probe::Quit", reinterpret_cast<const void*>(&ProbeQuit));
    RegisterInternalCall("QuarnProbe.Probe::WriteMemoryStatistics", reinterpret_cast<const void*>(&ProbeWriteMemoryStatistics));
    RegisterInternalCall("QuarnProbe.Probe::CollectGarbage", reinterpret_cast<const void*>(&ProbeCollectGarbage));
    RegisterInternalCall("QuarnProbe.Probe::CrashWithSegmentationFault", reinterpret_cast<const void*>(&ProbeCrashWithSegmentationFault));
}
} // namespace

static StaticInitCleanupEntry gProbeBindingsStaticInit(&RegisterProbeInternalCalls, nullptr, 0);
