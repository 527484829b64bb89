/*
 * Routes the managed events of one subsystem kind into a list that tests can inspect. XRKindTest
 * installs the recorder, gives its descriptor a provider that answers zero, and creates one
 * instance. Events raised from then on reach RecordKindEvent, which splits integer from pointer
 * arguments and appends an entry to gKindEvents. The list is shared by everything in the test
 * program and is emptied in SetUp, so it describes the current test only.
 */
#pragma once
// The kinds' tests: one instance of a kind over its own descriptor with a
// lifecycle provider that starts, its interface table, and the managed events
// it raises recorded with copies of their payloads.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/PluginInterface/PluginInterface.h"

namespace XRTests
{
struct RecordedKindEvent
{
    XRSubsystem* instance;
    std::string method;
    std::vector<std::vector<uint8_t>> payloads; // one per pointer argument, in order
    std::vector<int32_t> ints;
};
inline std::vector<RecordedKindEvent> gKindEvents;

// Bytes copied from each pointer argument of the events that carry them.
inline size_t KindEventPayloadSize(const std::string& method, size_t pointerIndex)
{
    // Prefix match: the methods whose names begin with InvokePlane share one payload size.
    if (method.rfind("InvokePlane", 0) == 0)
        return 96;
    if (method == "InvokeReferencePointUpdatedEvent")
        return pointerIndex == 0 ? 48 : 28;
    if (method == "InvokeHoldChanged" || method == "InvokeRecognitionChanged" || method == "InvokeTappedChanged")
        return 56;
    if (method == "InvokeManipulationChanged")
        return 64;
    if (method == "InvokeNavigationChanged")
        return 72;
    // An unlisted method yields zero, so its pointers are recorded as empty payloads and never
    // read.
    return 0;
}

inline void RecordKindEvent(XRSubsystem& instance, const char* method, const XRKindEventArgument* arguments, size_t count)
{
    RecordedKindEvent event{&instance, method, {}, {}};
    for (size_t i = 0; i < count; ++i)
    {
        if (arguments[i].kind == XRKindEventArgument::kInt)
        {
            event.ints.push_back(arguments[i].value);
            continue;
        }
        // The index counts pointers already stored, not arguments, so integers in between do not
        // shift it: InvokeReferencePointUpdatedEvent copies 48 bytes from its first pointer and 28
        // from its second.
        const size_t size = KindEventPayloadSize(method, event.payloads.size());
        const auto* bytes = static_cast<const uint8_t*>(arguments[i].pointer);
        event.payloads.emplace_back(bytes, bytes + size);
    }
    gKindEvents.push_back(std::move(event));
}

inline int32_t StartingInitialize(void*, void*)
{
    return 0;
}
inline int32_t StartingStart(void*, void*)
{
    return 0;
}
inline void StartingStop(void*, void*) {}
inline void StartingShutdown(void*, void*) {}
inline const QuarnLifecycleProvider kStartingProvider{nullptr, &StartingInitialize, &StartingStart, &StartingStop, &StartingShutdown};

// The kind's table as a plug-in fetches it.
template <class Table>
const Table& KindTable(const PluginInterfaceGUID& guid)
{
    const void* table = GetPluginInterfaces()->FindInterface(&guid);
    EXPECT_NE(table, nullptr);
    return *static_cast<const Table*>(table);
}

template <class Descriptor, class Instance>
class XRKindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gKindEvents.clear();
        // Installed before the instance exists, so events raised during creation are recorded too.
        SetXRKindEventRecorderForTests(&RecordKindEvent);
        m_Descriptor.RegisterProviderInterface();
        m_Descriptor.SetLifecycleProvider(kStartingProvider);
        // The cast is unchecked: Instance must be the type that this Descriptor creates.
        m_Instance = static_cast<Instance*>(m_Descriptor.CreateInstance());
        m_Instance->SetDescriptor(&m_Descriptor);
    }
    void TearDown() override
    {
        if (m_Instance)
        {
            // Shutdown runs while the descriptor and recorder are still in place; only then is the
            // instance deleted.
            m_Instance->Shutdown();
            XRDelete(m_Instance);
        }
        SetXRKindEventRecorderForTests(nullptr);
    }

    std::vector<std::string> EventNames() const
    {
        std::vector<std::string> names;
        for (const RecordedKindEvent& event : gKindEvents)
            names.push_back(event.method);
        return names;
    }

    Descriptor m_Descriptor;
    Instance* m_Instance = nullptr;
};
} // namespace XRTests
