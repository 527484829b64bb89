/*
 * Gathers the two routes an event record can take and the device registry beside them. The main
 * thread writes into the buffer directly; other threads commit to the ring, and an update moves
 * those records into the same buffer. Counters touched by several threads are atomic, while the
 * buffer's own counters rely on main-thread use.
 */
#pragma once
// The backend's one process-wide state, shared by its queue, update and
// polling units. Internal to Modules/Input.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class InputDeviceCallbacks;

struct PendingInputDiscovery
{
    int32_t deviceId;
    core::string description;
    InputDeviceCallbacks* callbacks;
};
template <>
struct IsTriviallyRelocatable<PendingInputDiscovery> : std::true_type
{
};

struct InputDeviceCallbacksEntry
{
    int32_t deviceId;
    InputDeviceCallbacks* callbacks;
    bool polled;
};

struct InputBackendState
{
    static constexpr int32_t kRingSize = 8192;
    static constexpr int32_t kInitialBufferSize = 8192;
    static constexpr uint32_t kBufferGrowthStep = 1024;

    InputBackendState();

    MultiWriterSingleReaderAtomicCircularBuffer ring{kRingSize};
    // Follows the ring: raised after a commit, lowered after each read.
    std::atomic<int64_t> ringEventCount{0};
    std::atomic<int64_t> runState{0};
    std::atomic<int64_t> nextEventId{1};
    dynamic_array<uint8_t> buffer;
    // End of the last record, not rounded up; the next append adds the padding to a multiple of 4.
    int32_t bytesInUse = 0;
    int32_t eventCount = 0;
    bool bufferLimitReported = false;
    // Guards registrationCount, pendingDiscoveries and deviceCallbacks.
    SemaphoreReadWriteLock registryLock;
    // Also the highest id given so far, so valid ids run from 1 to this value.
    int32_t registrationCount = 0;
    bool deviceDiscoveredCallback = false;
    dynamic_array<PendingInputDiscovery> pendingDiscoveries;
    dynamic_array<InputDeviceCallbacksEntry> deviceCallbacks;
    Thread pollingThread;
    std::atomic<int32_t> pollingThreadStarted{0};
};

InputBackendState& GetInputBackendState();
// Appends a record to the main-thread buffer; false past the buffer's limit.
bool AppendInputEventOnMainThread(InputBackendState& state, const void* event, uint32_t size);
// Starts the polling thread unless it runs.
void StartInputPollingThread(InputBackendState& state);
void StopInputPollingThread(InputBackendState& state);
