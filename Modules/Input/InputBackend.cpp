// Registration and queueing of the input backend.
#include "Modules/Input/InputBackend.h"
#include <cstring>
#include "Modules/Input/InputBackendState.h"
#include "Runtime/Modules/InputDeviceCallbacks.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char kInputBackendSourceFile[] = "Modules/Input/InputBackend.cpp";
RuntimeStatic<InputBackendState> gInputBackendState(kMemInput, "Input", "InputBackendState");

// The state bytes a "DLTA" piece carries at most: 1024 minus its header.
constexpr uint32_t kDeltaPieceCapacity = kInputMaxEventSize - sizeof(InputDeltaEventHeader);

// Cuts an oversized state record into pieces of 996 state bytes (1,024 minus the 28-byte header).
// A 2,024-byte record holds 2,000 state bytes and gives pieces at offsets 0, 996 and 1,992 with
// 996, 996 and 8 bytes. Each piece returns to QueueInputEvent, where it is small enough not to be
// split again. The result is true whether or not the pieces were accepted.
bool QueueSplitStateEvent(const InputEventHeader* event)
{
    const auto* state = reinterpret_cast<const InputStateEventHeader*>(event);
    const uint8_t* stateBytes = reinterpret_cast<const uint8_t*>(event) + sizeof(InputStateEventHeader);
    // Cannot underflow: the caller comes here only with more than 1,024 bytes.
    const uint32_t stateSize = event->sizeInBytes - uint32_t(sizeof(InputStateEventHeader));
    // One scratch record serves all pieces, because the queue copies a piece before the next one
    // overwrites it.
    alignas(8) uint8_t scratch[kInputMaxEventSize];
    auto* piece = reinterpret_cast<InputDeltaEventHeader*>(scratch);
    for (uint32_t offset = 0; offset < stateSize; offset += kDeltaPieceCapacity)
    {
        const uint32_t count = stateSize - offset < kDeltaPieceCapacity ? stateSize - offset : kDeltaPieceCapacity;
        piece->header.type = kInputEventDelta;
        piece->header.sizeInBytes = uint16_t(sizeof(InputDeltaEventHeader) + count);
        piece->header.deviceId = event->deviceId;
        piece->header.time = event->time;
        // A placeholder, since QueueInputEvent stamps each piece with an id of its own. The time,
        // by contrast, is shared by all pieces.
        piece->header.eventId = 0;
        piece->stateFormat = state->stateFormat;
        piece->stateOffset = offset;
        std::memcpy(scratch + sizeof(InputDeltaEventHeader), stateBytes + offset, count);
        // A refused piece does not stop the others.
        QueueInputEvent(&piece->header);
    }
    return true;
}
} // namespace

// The buffer is resized, not just reserved: its size() is the room available, while bytesInUse
// tells how much of it is filled.
InputBackendState::InputBackendState() : buffer(kMemInput), pendingDiscoveries(kMemDynamicArray), deviceCallbacks(kMemDynamicArray)
{
    buffer.resize(kInitialBufferSize);
    pollingThread.SetName("Input Polling");
}

InputBackendState& GetInputBackendState()
{
    return *gInputBackendState;
}

// Must run on the main thread, as the buffer and its two counters have no lock. Each record starts
// at a multiple of 4: with 30 bytes in use, a 24-byte record goes to offset 32 and bytesInUse
// becomes 56. The end is computed in 64 bits so that the sum cannot wrap before the limit check.
bool AppendInputEventOnMainThread(InputBackendState& state, const void* event, uint32_t size)
{
    const uint32_t offset = RoundUpInputEventSize(uint32_t(state.bytesInUse));
    const uint64_t end = uint64_t(offset) + size;
    if (end > uint64_t(state.buffer.size()))
    {
        // Nothing may read the buffer for a long time (no managed handlers):
        // past the limit records are refused rather than piling up.
        if (end > uint64_t(kInputMainThreadBufferLimit))
        {
            // One log line per overflow, not one per lost event. The flag is cleared when an
            // update leaves the buffer below the limit.
            if (!state.bufferLimitReported)
            {
                state.bufferLimitReported = true;
                SubmitLogEntry(MakeLogEntry("Input events are not being consumed: the main-thread input buffer is full "
                                            "(1 MiB) and later events are dropped",
                                            kLogModeAssetWarning, kInputBackendSourceFile, __LINE__));
            }
            return false;
        }
        // Doubling keeps the copies of a busy frame few; a step is never below 1024 bytes or the record.
        uint64_t step = state.buffer.size();
        if (step < InputBackendState::kBufferGrowthStep)
            step = InputBackendState::kBufferGrowthStep;
        if (step < RoundUpInputEventSize(size))
            step = RoundUpInputEventSize(size);
        // A full 8,192-byte buffer grows to 16,384. Capping at the limit still leaves room for the
        // record, whose end was checked against that same limit above.
        uint64_t length = state.buffer.size() + step;
        if (length > uint64_t(kInputMainThreadBufferLimit))
            length = kInputMainThreadBufferLimit;
        state.buffer.resize(size_t(length));
    }
    std::memcpy(state.buffer.data() + offset, event, size);
    state.bytesInUse = int32_t(end);
    ++state.eventCount;
    return true;
}

// Holds the write lock throughout, so concurrent registrations get distinct ids. The device is
// also put on the pending list, where its description waits until an update reports it.
int32_t RegisterInputDevice(const core::string& description, InputDeviceCallbacks* callbacks)
{
    InputBackendState& state = GetInputBackendState();
    SemaphoreReadWriteLock::AutoWriteLock lock(state.registryLock);
    const int32_t previous = state.registrationCount;
    // The last id given is 65,535, the largest that fits the 16-bit deviceId of an event header.
    if (previous >= kInputMaxDeviceRegistrations)
    {
        ConsolePrintf("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n",
                      description.c_str());
        return 0;
    }
    const int32_t id = previous + 1;
    state.registrationCount = id;
    state.pendingDiscoveries.push_back(PendingInputDiscovery{id, core::string(description.c_str(), kMemString), callbacks});
    if (callbacks)
    {
        // Called with the registry lock held for writing; the answer is kept in the entry. The
        // entry is added before the polling thread is started.
        const bool polled = callbacks->WantsPolling();
        state.deviceCallbacks.push_back(InputDeviceCallbacksEntry{id, callbacks, polled});
        if (polled)
            StartInputPollingThread(state);
    }
    return id;
}

int32_t RegisterDeviceFromFields(const DeviceDescriptionFields& fields, InputDeviceCallbacks* callbacks)
{
    return RegisterInputDevice(WriteDeviceDescription(fields), callbacks);
}

// The separate overload matters: through the base type the JSON would lose its capabilities
// member.
int32_t RegisterDeviceFromFields(const DeviceDescriptionFieldsWithCapabilities& fields, InputDeviceCallbacks* callbacks)
{
    return RegisterInputDevice(WriteDeviceDescription(fields), callbacks);
}

// Sorts a record by size, then by thread. Above 1,024 bytes only a state record is accepted, by
// splitting; below 8 bytes the type, size and device id would not be complete. The main thread
// appends straight to the buffer, while other threads go through the ring that the next update
// drains. The caller's record is modified when the id is stamped.
bool QueueInputEvent(InputEventHeader* event)
{
    const uint32_t size = event->sizeInBytes;
    if (size > kInputMaxEventSize)
        return event->type == kInputEventState ? QueueSplitStateEvent(event) : false;
    if (size < kInputMinEventSize)
        return false;
    InputBackendState& state = GetInputBackendState();
    // The id field exists only from 20 bytes on; smaller records are copied as they are.
    const uint32_t id = uint32_t(state.nextEventId.fetch_add(1));
    if (size >= sizeof(InputEventHeader))
        event->eventId = id;
    if (IsMainThread())
        return AppendInputEventOnMainThread(state, event, size);
    void* slot = state.ring.Reserve(size);
    if (!slot)
        return false;
    state.ring.Commit(slot, event, 0, size);
    // Raised only after the commit, because the update takes this count as the number of records
    // to read from the ring.
    state.ringEventCount.fetch_add(1);
    return true;
}

// Ids of removed devices still pass, since registrationCount does not drop on removal. A time of
// -1 becomes the current time, while 0 is kept.
void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time)
{
    InputBackendState& state = GetInputBackendState();
    {
        // The scope ends the read lock before the event is queued.
        SemaphoreReadWriteLock::AutoReadLock lock(state.registryLock);
        if (deviceId < 1 || deviceId > state.registrationCount)
            return;
    }
    InputEventHeader event{type, uint16_t(sizeof(InputEventHeader)), uint16_t(deviceId), time < 0 ? GetInputTime() : time, 0};
    QueueInputEvent(&event);
}

// Unlike QueueDeviceEvent, this neither checks the id against the registrations nor replaces a
// negative time.
bool QueueValueEvent(uint32_t type, int32_t deviceId, uint32_t value, double time)
{
    InputValueEvent event{{type, uint16_t(sizeof(InputValueEvent)), uint16_t(deviceId), time, 0}, value};
    return QueueInputEvent(&event.header);
}

// The event is queued first, before the write lock is taken, because QueueDeviceEvent takes the
// same lock for reading. Only the callbacks entry goes: a discovery still pending stays on its
// list, and the id is not given out again.
void RemoveInputDevice(int32_t deviceId, double time)
{
    QueueDeviceEvent(kInputEventDeviceRemoved, deviceId, time);
    InputBackendState& state = GetInputBackendState();
    SemaphoreReadWriteLock::AutoWriteLock lock(state.registryLock);
    for (size_t i = 0; i < state.deviceCallbacks.size(); ++i)
    {
        if (state.deviceCallbacks[i].deviceId == deviceId)
        {
            state.deviceCallbacks.erase(state.deviceCallbacks.begin() + i);
            break;
        }
    }
}

double GetInputTime()
{
    return GetTimeSinceStartup();
}

void SetInputDeviceDiscoveredCallback(bool enabled)
{
    GetInputBackendState().deviceDiscoveredCallback = enabled;
}

bool GetInputDeviceDiscoveredCallback()
{
    return GetInputBackendState().deviceDiscoveredCallback;
}

void InitializeInputBackend()
{
    ConsolePrintf("New input system (experimental) initialized\n");
    GetInputBackendState().runState.store(0);
}

// Stops polling but leaves devices, callbacks and queued records in place.
void ShutdownInputBackend()
{
    InputBackendState& state = GetInputBackendState();
    state.runState.store(1);
    StopInputPollingThread(state);
}

void SetInputRunState(int64_t runState)
{
    GetInputBackendState().runState.store(runState);
}

int64_t GetInputRunState()
{
    return GetInputBackendState().runState.load();
}

// The pointer refers to the live buffer, so it holds only until an append grows the buffer or an
// update replaces it. Records still in the ring are not counted.
InputMainThreadEvents GetInputMainThreadEvents()
{
    InputBackendState& state = GetInputBackendState();
    return {state.buffer.data(), state.eventCount, state.bytesInUse, int32_t(state.buffer.size())};
}

int64_t GetInputRingEventCount()
{
    return GetInputBackendState().ringEventCount.load();
}

// Returns a copy made under the lock. Once an update has reported the device, its entry is gone
// and the result is empty.
core::string GetPendingInputDeviceDescription(int32_t deviceId)
{
    InputBackendState& state = GetInputBackendState();
    SemaphoreReadWriteLock::AutoReadLock lock(state.registryLock);
    for (const PendingInputDiscovery& discovery : state.pendingDiscoveries)
        if (discovery.deviceId == deviceId)
            return discovery.description;
    return core::string();
}

void DiscardInputMainThreadEventsForTests()
{
    InputBackendState& state = GetInputBackendState();
    state.bytesInUse = 0;
    state.eventCount = 0;
}

// The polling thread is stopped first so that it cannot queue more while the ring is emptied.
// Registrations restart at id 1, which is why the pending and callback lists must be emptied along
// with the counter.
void ResetInputBackendForTests()
{
    InputBackendState& state = GetInputBackendState();
    StopInputPollingThread(state);
    alignas(16) uint8_t scratch[kInputMaxEventSize];
    while (state.ring.Read(scratch))
        state.ringEventCount.fetch_sub(1);
    SemaphoreReadWriteLock::AutoWriteLock lock(state.registryLock);
    // Releasing before resizing drops a grown buffer, or memory adopted from the managed side, and
    // returns to 8,192 bytes.
    state.buffer.clear_dealloc();
    state.buffer.resize(InputBackendState::kInitialBufferSize);
    state.bytesInUse = 0;
    state.eventCount = 0;
    state.bufferLimitReported = false;
    state.registrationCount = 0;
    state.deviceDiscoveredCallback = false;
    state.pendingDiscoveries.clear();
    state.deviceCallbacks.clear();
    state.nextEventId.store(1);
    state.runState.store(0);
}
