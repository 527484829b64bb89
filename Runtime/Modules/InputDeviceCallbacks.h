#pragma once
// What a device registered with the input system's native back end offers
// it and the managed side; any module may present devices through it.
#include <cstdint>

class InputDeviceCallbacks
{
public:
    // A device command; the result is the command's own (-1 when unknown).
    virtual int64_t ExecuteCommand(int32_t /*code*/, void* /*buffer*/, int32_t /*bufferSize*/) { return -1; }
    // Called from the polling thread with the registry read-locked: must not
    // register or remove devices.
    virtual void Poll() {}
    // Asked once, at registration.
    virtual bool WantsPolling() { return false; }
    virtual ~InputDeviceCallbacks() = default;
};
