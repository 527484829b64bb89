/*
 * Builds raw input event records, takes buffers of them apart again, and supplies managed handlers
 * that log what the input backend passes them. The handlers are static methods of a class
 * described to the managed runtime at the end; InstallInputHandlers finds them by name and stores
 * delegates to them in the static fields of NativeInputSystem. Having no instance, they share one
 * HandlerLog, which both records their calls and holds the answers they give. A test installs the
 * handlers, sets the log's switches, drives the backend and reads the log, while the fixture
 * resets all of this state around it.
 */
#include "tests/Modules/Input/InputTestSupport.h"
#include "Modules/Input/InputScriptingClasses.h"
#include "managed/InputModule/InputModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace InputTests
{
std::vector<uint8_t> MakeInputRecord(uint32_t type, uint32_t size, uint16_t deviceId, double time)
{
    // The buffer is at least as long as the header, so the copy below fits even for size 0. The
    // header still states the size that was asked for, cut to 16 bits.
    std::vector<uint8_t> record(size < sizeof(InputEventHeader) ? sizeof(InputEventHeader) : size, 0);
    InputEventHeader header{type, uint16_t(size), deviceId, time, 0};
    std::memcpy(record.data(), &header, sizeof(header));
    return record;
}

std::vector<std::vector<uint8_t>> SplitInputRecords(const uint8_t* data, int32_t count)
{
    std::vector<std::vector<uint8_t>> records;
    size_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The size is the 16-bit field at byte 4 of each record. Nothing here knows where the
        // buffer ends, so count must match the records in data.
        const uint16_t size = ReadInputField<uint16_t>(data + offset, 4);
        // The copy has the stated size without padding, while the step is rounded: a record of 22
        // bytes gives a 22-byte copy and moves the offset by 24.
        records.emplace_back(data + offset, data + offset + size);
        offset += RoundUpInputEventSize(size);
    }
    return records;
}

std::vector<std::vector<uint8_t>> MainThreadInputRecords()
{
    // The records are copied out, so the result stays valid after the backend changes its buffer.
    const InputMainThreadEvents events = GetInputMainThreadEvents();
    return SplitInputRecords(events.data, events.eventCount);
}

HandlerLog& GetHandlerLog()
{
    static HandlerLog log;
    return log;
}

// The test's own managed class holding the handler bodies.
struct InputTestHandlers : KavexObject
{
    static bool ShouldRun(int32_t kind)
    {
        GetHandlerLog().calls.push_back("should " + std::to_string(kind));
        return GetHandlerLog().run;
    }
    static void BeforeUpdate(int32_t kind) { GetHandlerLog().calls.push_back("before " + std::to_string(kind)); }
    static void Discovered(int32_t id, KavexString* description)
    {
        GetHandlerLog().calls.push_back("discovered " + std::to_string(id) + " " +
                                        Scripting::ScriptingStringToCoreString(description).c_str());
    }
    static void Update(int32_t kind, void* bufferAddress)
    {
        HandlerLog& log = GetHandlerLog();
        log.calls.push_back("update " + std::to_string(kind));
        auto* buffer = static_cast<InputEventBuffer*>(bufferAddress);
        // The records are copied before the buffer is touched, so the log shows what was handed
        // over even when it is replaced or emptied below.
        for (auto& record : SplitInputRecords(static_cast<const uint8_t*>(buffer->events), buffer->eventCount))
            log.records.push_back(record);
        // A replacement wins over consume. The buffer then points into the test's own vector,
        // which must outlive the backend's use of it; count and bytes are passed on as the test
        // set them. With neither switch the buffer goes back unchanged.
        if (log.replacement)
        {
            buffer->events = log.replacement->data();
            buffer->capacityInBytes = int32_t(log.replacement->size());
            buffer->eventCount = log.replacementCount;
            buffer->sizeInBytes = log.replacementBytes;
        }
        else if (log.consume)
        {
            buffer->eventCount = 0;
            buffer->sizeInBytes = 0;
        }
    }
};

namespace
{
// The engine's internal calls, registered before the test domain starts as the runtime's start-up does.
void RegisterInputTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gInputTestInternalCallsStaticInit(&RegisterInputTestInternalCalls, nullptr, 10);

System::Delegate* MakeHandler(KavexClass* delegateClass, const char* method, int32_t parameterCount)
{
    // The target is null because the handlers are static. The lookup goes by name and parameter
    // count, so both must match a method listed in the class description below.
    return CorlibDelegateCreate(delegateClass, nullptr,
                                ManagedMethod(gKavexClassSlot<InputTestHandlers>, method, parameterCount));
}
} // namespace

void InstallInputHandlers()
{
    namespace Managed = QuarnEngineInternal::Input;
    using Managed::NativeInputSystem;
    // The static_cast checks nothing at run time: the class slot given to MakeHandler must name
    // the same delegate type as the cast.
    NativeInputSystem::shouldRunUpdateHandler = static_cast<Managed::InputShouldRunUpdateDelegate*>(
        MakeHandler(gKavexClassSlot<Managed::InputShouldRunUpdateDelegate>, "ShouldRun", 1));
    NativeInputSystem::beforeUpdateHandler = static_cast<Managed::InputBeforeUpdateDelegate*>(
        MakeHandler(gKavexClassSlot<Managed::InputBeforeUpdateDelegate>, "BeforeUpdate", 1));
    NativeInputSystem::deviceDiscoveredHandler = static_cast<Managed::InputDeviceDiscoveredDelegate*>(
        MakeHandler(gKavexClassSlot<Managed::InputDeviceDiscoveredDelegate>, "Discovered", 2));
    NativeInputSystem::updateHandler = static_cast<Managed::InputUpdateDelegate*>(
        MakeHandler(gKavexClassSlot<Managed::InputUpdateDelegate>, "Update", 2));
}

void ClearInputHandlers()
{
    using QuarnEngineInternal::Input::NativeInputSystem;
    NativeInputSystem::shouldRunUpdateHandler = nullptr;
    NativeInputSystem::beforeUpdateHandler = nullptr;
    NativeInputSystem::deviceDiscoveredHandler = nullptr;
    NativeInputSystem::updateHandler = nullptr;
}

void InputBackendTest::SetUp()
{
    // The domain comes first, since the steps below work on managed state. A failure here is
    // fatal, and gtest then skips the test body.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    FreeScriptingClassesTables();
    ResetScriptingClassesTablesForTests();
    ResetInputBackendForTests();
    ClearInputHandlers();
    // A new log also sets run and consume back to true and drops a replacement pointer left by an
    // earlier test.
    GetHandlerLog() = HandlerLog{};
}

void InputBackendTest::TearDown()
{
    ClearInputHandlers();
    ResetInputBackendForTests();
    FreeScriptingClassesTables();
    ResetScriptingClassesTablesForTests();
}
} // namespace InputTests

// MakeHandler finds a handler through this description, so a new one needs its own KX_STATIC line
// besides the method in the struct.
KX_CLASS("QuarnEngine.InputModule.dll", "InputTests", "InputTestHandlers", InputTests::InputTestHandlers, KavexObject)
    KX_STATIC(ShouldRun)
    KX_STATIC(BeforeUpdate)
    KX_STATIC(Discovered)
    KX_STATIC(Update)
KX_END()
