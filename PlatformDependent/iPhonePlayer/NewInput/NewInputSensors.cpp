#include "PlatformDependent/iPhonePlayer/NewInput/NewInputSensors.h"
#include <cstring>
#include <new>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Platform/Sensors/ShellMotion.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputDevices.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace iphone::NewInput
{
namespace
{
constexpr int32_t kCommandEnable = int32_t(MakeInputFourCC("ENBL"));
constexpr int32_t kCommandDisable = int32_t(MakeInputFourCC("DSBL"));
constexpr int32_t kCommandQueryEnabled = int32_t(MakeInputFourCC("QENB"));
constexpr int32_t kCommandGetSamplingFrequency = int32_t(MakeInputFourCC("SMPL"));
constexpr int32_t kCommandSetSamplingFrequency = int32_t(MakeInputFourCC("SSPL"));

template <int N>
void RegisterSensor(SensorStateEvent<N>& state, const char* type, const char (&format)[5], InputDeviceCallbacks* callbacks)
{
    DeviceDescriptionFields fields;
    fields.interface = core::string("iOS");
    fields.type = core::string(type);
    const int32_t id = RegisterDeviceFromFields(fields, callbacks);
    state = {};
    state.header.header = {kInputEventState, uint16_t(sizeof(state)), uint16_t(id), 0.0, 0};
    state.header.stateFormat = MakeInputFourCC(format);
}

template <int N>
void QueueSensorState(SensorStateEvent<N>& state, double time, const double (&values)[N])
{
    state.header.header.time = time;
    for (int i = 0; i < N; ++i)
        state.values[i] = float(values[i]);
    QueueInputEvent(&state.header.header);
}

// The newest sample of a running stream, once: null when there is none or it was sent.
template <class Sample>
const Sample* NewSample(const Sample* sample, double& lastTime)
{
    if (!sample || sample->timestamp == lastTime)
        return nullptr;
    lastTime = sample->timestamp;
    return sample;
}

template <class T>
T* NewSensor(ShellMotionManager& manager)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemInput, 0, __FILE__, __LINE__);
    return new (memory) T(manager);
}

template <class T>
void DeleteSensor(T*& sensor)
{
    if (!sensor)
        return;
    sensor->~T();
    FreeMemory(sensor, kMemInput);
    sensor = nullptr;
}
} // namespace

int64_t SensorDeviceBase::ExecuteCommand(int32_t code, void* buffer, int32_t bufferSize)
{
    if (code == kCommandEnable)
    {
        Start();
        return 1;
    }
    if (code == kCommandDisable)
    {
        Stop();
        return 1;
    }
    if (code == kCommandQueryEnabled)
    {
        if (bufferSize != 1 || !buffer)
            return -1;
        *static_cast<uint8_t*>(buffer) = IsActive() ? 1 : 0;
        return 1;
    }
    if (code == kCommandGetSamplingFrequency)
    {
        const double interval = GetInterval();
        if (bufferSize != 4 || !buffer)
            return -1;
        const float frequency = interval > 0 ? float(1.0 / interval) : 0.0f;
        std::memcpy(buffer, &frequency, 4);
        return 1;
    }
    if (code == kCommandSetSamplingFrequency)
    {
        if (bufferSize != 4 || !buffer)
            return -1;
        float frequency;
        std::memcpy(&frequency, buffer, 4);
        SetInterval(1.0 / double(frequency));
        return 1;
    }
    return -1;
}

AccelerometerDevice::AccelerometerDevice(ShellMotionManager& manager) : SensorDeviceBase(manager)
{
    RegisterSensor(m_State, "Accelerometer", "ACCL", this);
}
AccelerometerDevice::~AccelerometerDevice()
{
    RemoveInputDevice(GetDeviceId(), -1);
    Stop();
}
void AccelerometerDevice::Start() { m_Manager.StartAccelerometerUpdates(); }
void AccelerometerDevice::Stop() { m_Manager.StopAccelerometerUpdates(); }
bool AccelerometerDevice::IsActive() const { return m_Manager.IsAccelerometerActive(); }
double AccelerometerDevice::GetInterval() const { return m_Manager.GetAccelerometerUpdateInterval(); }
void AccelerometerDevice::SetInterval(double seconds) { m_Manager.SetAccelerometerUpdateInterval(seconds); }
void AccelerometerDevice::DeliverSample()
{
    if (const ShellAccelerometerData* sample = NewSample(m_Manager.GetAccelerometerData(), m_LastSampleTime))
    {
        const double values[3] = {sample->acceleration.x, sample->acceleration.y, sample->acceleration.z};
        QueueSensorState(m_State, UptimeToInputTime(sample->timestamp), values);
    }
}

GyroscopeDevice::GyroscopeDevice(ShellMotionManager& manager) : SensorDeviceBase(manager)
{
    RegisterSensor(m_State, "Gyroscope", "GYRO", this);
}
GyroscopeDevice::~GyroscopeDevice()
{
    RemoveInputDevice(GetDeviceId(), -1);
    Stop();
}
void GyroscopeDevice::Start() { m_Manager.StartGyroUpdates(); }
void GyroscopeDevice::Stop() { m_Manager.StopGyroUpdates(); }
bool GyroscopeDevice::IsActive() const { return m_Manager.IsGyroActive(); }
double GyroscopeDevice::GetInterval() const { return m_Manager.GetGyroUpdateInterval(); }
void GyroscopeDevice::SetInterval(double seconds) { m_Manager.SetGyroUpdateInterval(seconds); }
void GyroscopeDevice::DeliverSample()
{
    if (const ShellGyroData* sample = NewSample(m_Manager.GetGyroData(), m_LastSampleTime))
    {
        const double values[3] = {sample->rotationRate.x, sample->rotationRate.y, sample->rotationRate.z};
        QueueSensorState(m_State, UptimeToInputTime(sample->timestamp), values);
    }
}

MotionDevice::MotionDevice(ShellMotionManager& manager) : SensorDeviceBase(manager)
{
    RegisterSensor(m_Gravity, "Gravity", "GRV ", this);
    RegisterSensor(m_Attitude, "Attitude", "ATTD", this);
    RegisterSensor(m_LinearAcceleration, "LinearAcceleration", "LACC", this);
}
MotionDevice::~MotionDevice()
{
    RemoveInputDevice(GetGravityDeviceId(), -1);
    RemoveInputDevice(GetAttitudeDeviceId(), -1);
    RemoveInputDevice(GetLinearAccelerationDeviceId(), -1);
    Stop();
}
void MotionDevice::Start() { m_Manager.StartDeviceMotionUpdates(); }
void MotionDevice::Stop() { m_Manager.StopDeviceMotionUpdates(); }
bool MotionDevice::IsActive() const { return m_Manager.IsDeviceMotionActive(); }
double MotionDevice::GetInterval() const { return m_Manager.GetDeviceMotionUpdateInterval(); }
void MotionDevice::SetInterval(double seconds) { m_Manager.SetDeviceMotionUpdateInterval(seconds); }
void MotionDevice::DeliverSample()
{
    const ShellDeviceMotion* sample = NewSample(m_Manager.GetDeviceMotion(), m_LastSampleTime);
    if (!sample)
        return;
    const double time = UptimeToInputTime(sample->timestamp);
    const double linear[3] = {sample->userAcceleration.x, sample->userAcceleration.y, sample->userAcceleration.z};
    const double attitude[4] = {sample->attitude.x, sample->attitude.y, sample->attitude.z, sample->attitude.w};
    const double gravity[3] = {sample->gravity.x, sample->gravity.y, sample->gravity.z};
    QueueSensorState(m_LinearAcceleration, time, linear);
    QueueSensorState(m_Attitude, time, attitude);
    QueueSensorState(m_Gravity, time, gravity);
}
} // namespace iphone::NewInput

void CreateMotionSensors(NewInputBackend& backend)
{
    using namespace iphone::NewInput;
    DestroyMotionSensors(backend);
    backend.motionManager = ShellMotionManager::Create();
    ShellMotionManager& manager = *backend.motionManager;
    if (manager.IsAccelerometerAvailable())
        backend.accelerometer = NewSensor<AccelerometerDevice>(manager);
    if (manager.IsGyroAvailable())
        backend.gyroscope = NewSensor<GyroscopeDevice>(manager);
    if (manager.IsDeviceMotionAvailable())
        backend.motion = NewSensor<MotionDevice>(manager);
}

void DestroyMotionSensors(NewInputBackend& backend)
{
    using namespace iphone::NewInput;
    DeleteSensor(backend.accelerometer);
    DeleteSensor(backend.gyroscope);
    DeleteSensor(backend.motion);
    if (backend.motionManager)
        ShellMotionManager::Destroy(backend.motionManager);
    backend.motionManager = nullptr;
}

void DeliverNewInputMotionSamples(NewInputBackend& backend)
{
    iphone::NewInput::SensorDeviceBase* sensors[] = {backend.accelerometer, backend.gyroscope, backend.motion};
    for (iphone::NewInput::SensorDeviceBase* sensor : sensors)
        if (sensor)
            sensor->DeliverSample();
}
