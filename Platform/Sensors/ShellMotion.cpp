/*
 * Holds one shared set of sensor flags and latest samples, which every motion manager reads
 * through its own active flags. A pushed sample is stored only if the hardware flags include its
 * sensor, and it replaces the one before; there is no queue. A manager sees a sample once it has
 * started that sensor and a sample has arrived, so the hardware must be set before both starting
 * and pushing.
 */
#include "Platform/Sensors/ShellMotion.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
struct MotionSamples
{
    ShellMotionHardware hardware;
    ShellAccelerometerData accelerometer;
    ShellGyroData gyro;
    ShellDeviceMotion deviceMotion;
    bool haveAccelerometer = false;
    bool haveGyro = false;
    bool haveDeviceMotion = false;
};

MotionSamples gMotion;
} // namespace

ShellMotionManager* ShellMotionManager::Create()
{
    void* memory = AllocateMemory(sizeof(ShellMotionManager), alignof(ShellMotionManager), kMemInput, 0, __FILE__, __LINE__);
    return new (memory) ShellMotionManager();
}

void ShellMotionManager::Destroy(ShellMotionManager* manager)
{
    if (!manager)
        return;
    // Placement new built the object in AllocateMemory's block, so the destructor is called by
    // hand and the block is freed under the same label, kMemInput.
    manager->~ShellMotionManager();
    FreeMemory(manager, kMemInput);
}

bool ShellMotionManager::IsAccelerometerAvailable() const { return gMotion.hardware.accelerometer; }
bool ShellMotionManager::IsGyroAvailable() const { return gMotion.hardware.gyroscope; }
bool ShellMotionManager::IsDeviceMotionAvailable() const { return gMotion.hardware.deviceMotion; }

// Availability is checked only at the start: a sensor added to the hardware later needs another
// start.
void ShellMotionManager::StartAccelerometerUpdates() { m_AccelerometerActive = IsAccelerometerAvailable(); }
void ShellMotionManager::StartGyroUpdates() { m_GyroActive = IsGyroAvailable(); }
void ShellMotionManager::StartDeviceMotionUpdates() { m_DeviceMotionActive = IsDeviceMotionAvailable(); }

const ShellAccelerometerData* ShellMotionManager::GetAccelerometerData() const
{
    // The pointer leads to the shared sample itself, so the next push changes what an earlier
    // caller still holds.
    return m_AccelerometerActive && gMotion.haveAccelerometer ? &gMotion.accelerometer : nullptr;
}

const ShellGyroData* ShellMotionManager::GetGyroData() const
{
    return m_GyroActive && gMotion.haveGyro ? &gMotion.gyro : nullptr;
}

const ShellDeviceMotion* ShellMotionManager::GetDeviceMotion() const
{
    return m_DeviceMotionActive && gMotion.haveDeviceMotion ? &gMotion.deviceMotion : nullptr;
}

void ShellSetMotionHardware(const ShellMotionHardware& hardware)
{
    gMotion.hardware = hardware;
}

ShellMotionHardware ShellGetMotionHardware()
{
    return gMotion.hardware;
}

void ShellUseScriptedMotion()
{
    // The other two flags keep their false defaults, so this also turns off a gyroscope set
    // before.
    ShellMotionHardware hardware;
    hardware.accelerometer = true;
    ShellSetMotionHardware(hardware);
}

void ShellPushAccelerometerSample(const ShellAccelerometerData& data)
{
    if (!gMotion.hardware.accelerometer)
        return;
    gMotion.accelerometer = data;
    gMotion.haveAccelerometer = true;
}

void ShellPushGyroSample(const ShellGyroData& data)
{
    if (!gMotion.hardware.gyroscope)
        return;
    gMotion.gyro = data;
    gMotion.haveGyro = true;
}

void ShellPushDeviceMotion(const ShellDeviceMotion& motion)
{
    if (!gMotion.hardware.deviceMotion)
        return;
    gMotion.deviceMotion = motion;
    gMotion.haveDeviceMotion = true;
}

void ResetShellMotion()
{
    // Managers keep their active flags, but their getters return null until new samples arrive.
    gMotion = MotionSamples();
}
