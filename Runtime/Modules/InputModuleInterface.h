#pragma once
// The input-system module as the engine and platform code reach it through
// GetIInput (Runtime/Modules/ModuleInterfaces.h).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class InputDeviceCallbacks;
struct DeviceDescriptionFields;
struct DeviceDescriptionFieldsWithCapabilities;
struct InputEventHeader;

class IInput
{
public:
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void NotifyDeviceConfigurationChanged(int32_t deviceId, double time) = 0;
    virtual double GetCurrentTime() = 0;
    virtual void SetRunState(int64_t state) = 0;
    virtual bool QueueEvent(InputEventHeader* event) = 0;
    virtual void QueueValueEvent(uint32_t type, int32_t deviceId, uint32_t value, double time) = 0;
    virtual void RemoveDevice(int32_t deviceId, double time) = 0;
    virtual int32_t RegisterDevice(const DeviceDescriptionFields& fields, InputDeviceCallbacks* callbacks) = 0;
    virtual int32_t RegisterDevice(const core::string& description, InputDeviceCallbacks* callbacks) = 0;
    virtual int32_t RegisterDevice(const DeviceDescriptionFieldsWithCapabilities& fields, InputDeviceCallbacks* callbacks) = 0;

protected:
    ~IInput() = default;
};
