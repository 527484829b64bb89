#pragma once
// The managed events of the XR kinds: a method of the instance's managed
// class ("Namespace.Class", GetManagedClass) called on the instance's managed
// wrapper with the event's arguments: a pointer argument is the address of a
// record the method takes by value, an int is an i32 or enum. Main thread
// only. Nothing is called while scripting is down, when the method is not in
// the managed module, or when the instance has no wrapper.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

class XRSubsystem;

struct XRKindEventArgument
{
    enum Kind : uint8_t
    {
        kPointer,
        kInt,
    };
    Kind kind;
    const void* pointer;
    int32_t value;

    static XRKindEventArgument Pointer(const void* pointer) { return {kPointer, pointer, 0}; }
    static XRKindEventArgument Int(int32_t value) { return {kInt, nullptr, value}; }
};

void RaiseXRKindEvent(XRSubsystem& instance, const char* methodName, std::initializer_list<XRKindEventArgument> arguments = {});

// Tests: every event goes to the recorder (whether or not scripting is up) instead.
using XRKindEventRecorder = void (*)(XRSubsystem& instance, const char* methodName, const XRKindEventArgument* arguments, size_t count);
void SetXRKindEventRecorderForTests(XRKindEventRecorder recorder);
