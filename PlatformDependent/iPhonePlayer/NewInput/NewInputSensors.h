#pragma once
// The motion sensors as input-system devices: each answers the enable,
// disable, query and sampling-frequency commands and, while enabled, sends
// every new sample of its sensor as a state record.
#include <cstdint>
#include "Runtime/Modules/InputDeviceCallbacks.h"
#include "Modules/Input/InputEventRecords.h"

class ShellMotionManager;

namespace iphone::NewInput
{
#pragma pack(push, 4)
template <int N>
struct SensorStateEvent
{
    InputStateEventHeader header;
    float values[N];
};
#pragma pack(pop)
static_assert(sizeof(SensorStateEvent<3>) == 36 && sizeof(SensorStateEvent<4>) == 40);

// The commands' shared rules over one sensor stream.
class SensorDeviceBase : public InputDeviceCallbacks
{
public:
    int64_t ExecuteCommand(int32_t code, void* buffer, int32_t bufferSize) override;
    // Sends the stream's newest sample once (the frame's sensor read).
    virtual void DeliverSample() = 0;

protected:
    explicit SensorDeviceBase(ShellMotionManager& manager) : m_Manager(manager) {}
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual double GetInterval() const = 0;
    virtual void SetInterval(double seconds) = 0;

    ShellMotionManager& m_Manager;
    double m_LastSampleTime = -1.0;
};

class AccelerometerDevice final : public SensorDeviceBase
{
public:
    explicit AccelerometerDevice(ShellMotionManager& manager);
    ~AccelerometerDevice() override;
    void DeliverSample() override;
    int32_t GetDeviceId() const { return m_State.header.header.deviceId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;
    SensorStateEvent<3> m_State = {};
};

class GyroscopeDevice final : public SensorDeviceBase
{
public:
    explicit GyroscopeDevice(ShellMotionManager& manager);
    ~GyroscopeDevice() override;
    void DeliverSample() override;
    int32_t GetDeviceId() const { return m_State.header.header.deviceId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;
    SensorStateEvent<3> m_State = {};
};

// One device-motion stream reported as three devices: gravity, attitude and
// linear acceleration.
class MotionDevice final : public SensorDeviceBase
{
public:
    explicit MotionDevice(ShellMotionManager& manager);
    ~MotionDevice() override;
    void DeliverSample() override;
    int32_t GetGravityDeviceId() const { return m_Gravity.header.header.deviceId; }
    int32_t GetAttitudeDeviceId() const { return m_Attitude.header.header.deviceId; }
    int32_t GetLinearAccelerationDeviceId() const { return m_LinearAcceleration.header.header.deviceId; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    double GetInterval() const override;
    void SetInterval(double seconds) override;
    SensorStateEvent<3> m_Gravity = {};
    SensorStateEvent<4> m_Attitude = {};
    SensorStateEvent<3> m_LinearAcceleration = {};
};
} // namespace iphone::NewInput
