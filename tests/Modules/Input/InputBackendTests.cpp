/*
 * Queues hand-built byte records and checks where the backend keeps them and what it hands to the
 * installed handlers. Records from the main thread go to one buffer, those from other threads to a
 * ring, and RunInputUpdate passes both on when handlers are present. The backend and the handler
 * log are shared state reached through free functions, so tests set them up and read them in a
 * fixed order. The checks read fields by offset: type at 0, size at 4, device at 6, time at 8, id
 * at 16, payload from 20.
 */
#include <atomic>
#include <cerrno>
#include <set>
#include <thread>
#include "Modules/Input/InputBackend.h"
#include "Runtime/Modules/InputDeviceCallbacks.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Modules/Input/InputTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace InputTests
{
namespace
{
// Takes the record by non-const reference because the queue writes the event id into the caller's
// bytes.
bool QueueRecord(std::vector<uint8_t>& record)
{
    return QueueInputEvent(reinterpret_cast<InputEventHeader*>(record.data()));
}

// Answering true to WantsPolling is what makes registration ask for the polling thread. The count
// is atomic because that thread raises it while the test reads it.
class CountingPolledDevice : public InputDeviceCallbacks
{
public:
    void Poll() override { m_Polls.fetch_add(1); }
    bool WantsPolling() override { return true; }
    std::atomic<int32_t> m_Polls{0};
};
} // namespace

TEST(InputEventRecordCodes, FirstCharacterIsTheHighByte)
{
    // Read from the high byte down, each code spells its name in ASCII: 0x54 0x45 0x58 0x54 is
    // TEXT.
    EXPECT_EQ(kInputEventState, 0x53544154u);
    EXPECT_EQ(kInputEventDelta, 0x444C5441u);
    EXPECT_EQ(kInputEventText, 0x54455854u);
    EXPECT_EQ(kInputEventComposition, 0x494D4553u);
    EXPECT_EQ(kInputEventDeviceRemoved, 0x4452454Du);
    EXPECT_EQ(kInputEventDeviceConfigChanged, 0x44434647u);
}

TEST_F(InputBackendTest, QueueingAcceptsRecordsOfEightTo1024Bytes)
{
    struct SizeCase
    {
        uint32_t type;
        uint32_t size;
        bool queued;
    };
    // Both limits are tried on each side: 8 and 1024 pass, 7 and 1025 do not. The 4000-byte delta
    // shows that an oversized delta is refused, whereas an oversized state record is split.
    const SizeCase cases[] = {{kInputEventText, 7, false},
                              {kInputEventText, 8, true},
                              {kInputEventText, 1024, true},
                              {kInputEventText, 1025, false},
                              {kInputEventDelta, 4000, false}};
    int32_t expectedCount = 0;
    for (const SizeCase& sizeCase : cases)
    {
        SCOPED_TRACE(sizeCase.size);
        std::vector<uint8_t> record = MakeInputRecord(sizeCase.type, sizeCase.size);
        EXPECT_EQ(QueueRecord(record), sizeCase.queued);
        // A refused record must leave the count as it was, so the expected total grows just for
        // accepted ones.
        expectedCount += sizeCase.queued ? 1 : 0;
        EXPECT_EQ(GetInputMainThreadEvents().eventCount, expectedCount);
    }
}

TEST_F(InputBackendTest, MainThreadRecordsLieAtFourByteBoundaries)
{
    // 21 bytes are padded to 24, so the second record starts at offset 24 and the two take 48
    // bytes.
    std::vector<uint8_t> first = MakeInputRecord(kInputEventText, 21);
    std::vector<uint8_t> second = MakeInputRecord(kInputEventText, 24, 2);
    ASSERT_TRUE(QueueRecord(first));
    ASSERT_TRUE(QueueRecord(second));
    const InputMainThreadEvents events = GetInputMainThreadEvents();
    EXPECT_EQ(events.eventCount, 2);
    EXPECT_EQ(events.sizeInBytes, 48);
    EXPECT_EQ(events.capacityInBytes, 8192);
    // The size field keeps the unpadded 21; a reader has to round it up to 4 to find the next
    // record.
    EXPECT_EQ(ReadInputField<uint16_t>(events.data, 4), 21);
    EXPECT_EQ(ReadInputField<uint16_t>(events.data + 24, 4), 24);
    EXPECT_EQ(ReadInputField<uint16_t>(events.data + 24, 6), 2);
    // The queue wrote consecutive ids into the records and the caller's copies.
    EXPECT_EQ(ReadInputField<uint32_t>(events.data + 24, 16), ReadInputField<uint32_t>(events.data, 16) + 1);
    EXPECT_EQ(ReadInputField<uint32_t>(second.data(), 16), ReadInputField<uint32_t>(events.data + 24, 16));
}

TEST_F(InputBackendTest, LargeStateRecordBecomesDeltaPieces)
{
    // 2024 bytes are a 20-byte header, a 4-byte format and 2000 bytes of state. A delta piece
    // spends 28 bytes on header, format and offset, so a full 1024-byte piece carries 996. That
    // gives 996 + 996 + 8, and the last piece is 8 + 28 = 36 bytes.
    std::vector<uint8_t> record = MakeInputRecord(kInputEventState, 2024, 7, 3.25);
    const uint32_t format = MakeInputFourCC("TEST");
    std::memcpy(record.data() + 20, &format, 4);
    // Neighbouring bytes differ and the pattern repeats after 256, so state copied from a wrong
    // offset fails the comparison below.
    for (size_t i = 24; i < record.size(); ++i)
        record[i] = uint8_t(i * 7);
    ASSERT_TRUE(QueueRecord(record));

    const auto pieces = MainThreadInputRecords();
    ASSERT_EQ(pieces.size(), 3u);
    const uint16_t sizes[] = {1024, 1024, 36};
    const uint32_t offsets[] = {0, 996, 1992};
    const uint32_t firstId = ReadInputField<uint32_t>(pieces[0].data(), 16);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* piece = pieces[i].data();
        EXPECT_EQ(ReadInputField<uint32_t>(piece, 0), kInputEventDelta);
        EXPECT_EQ(ReadInputField<uint16_t>(piece, 4), sizes[i]);
        EXPECT_EQ(ReadInputField<uint16_t>(piece, 6), 7);
        EXPECT_EQ(ReadInputField<double>(piece, 8), 3.25);
        // Each piece is an event of its own with the next id, while device, time and format are
        // copied from the whole record.
        EXPECT_EQ(ReadInputField<uint32_t>(piece, 16), firstId + i);
        EXPECT_EQ(ReadInputField<uint32_t>(piece, 20), format);
        EXPECT_EQ(ReadInputField<uint32_t>(piece, 24), offsets[i]);
        // Offsets count from the start of the state, which lies after the 24 bytes of header and
        // format in the source.
        EXPECT_EQ(std::memcmp(piece + 28, record.data() + 24 + offsets[i], sizes[i] - 28u), 0);
    }
}

TEST_F(InputBackendTest, UnreadMainThreadBufferStopsAtOneMebibyteWithOneWarning)
{
    ScopedLogCapture log;
    std::vector<uint8_t> record = MakeInputRecord(kInputEventState, 1024);
    int32_t queued = 0;
    // Ends at the first refusal, so the loop finishes only because the buffer has a limit.
    while (QueueRecord(record))
        ++queued;
    EXPECT_EQ(queued, kInputMainThreadBufferLimit / 1024);
    EXPECT_FALSE(QueueRecord(record));
    EXPECT_EQ(GetInputMainThreadEvents().capacityInBytes, kInputMainThreadBufferLimit);
    // Two calls were refused by now, the one that ended the loop and the one after it, yet the
    // warning appears once.
    EXPECT_EQ(log.CountContaining("input buffer is full"), 1u);
    // Without handlers an update changes nothing.
    RunInputUpdate(kInputUpdateFrame);
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, queued);
}

TEST_F(InputBackendTest, RecordsFromOtherThreadsGoThroughTheRing)
{
    std::vector<uint8_t> record = MakeInputRecord(kInputEventText, 24);
    int32_t queued = 0;
    // The writer stops at the first refusal, and nothing drains the ring meanwhile, so the count
    // is what the ring can hold.
    std::thread writer([&] {
        while (QueueRecord(record))
            ++queued;
    });
    writer.join();
    // 8192 bytes of 4-byte length words and 24-byte records.
    EXPECT_EQ(queued, 8192 / 28);
    EXPECT_EQ(GetInputRingEventCount(), queued);
    // Records stay in the ring until an update; queueing from another thread does not touch the
    // main buffer.
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, 0);
}

TEST_F(InputBackendTest, RegistrationGivesIdsUpTo65535ThenRefuses)
{
    EXPECT_EQ(RegisterInputDevice(core::string("{\"type\":\"first\"}"), nullptr), 1);
    // ASSERT stops at the first wrong id, where EXPECT could report tens of thousands of follow-on
    // failures.
    for (int32_t id = 2; id < kInputMaxDeviceRegistrations; ++id)
        ASSERT_EQ(RegisterInputDevice(core::string("d"), nullptr), id);
    EXPECT_EQ(RegisterInputDevice(core::string("last"), nullptr), 65535);
    ScopedConsoleCapture console;
    // 0 means no id was given. Unlike the full buffer, each refused registration prints its own
    // message, with the description in it.
    EXPECT_EQ(RegisterInputDevice(core::string("{\"type\":\"Pad\"}"), nullptr), 0);
    EXPECT_EQ(RegisterInputDevice(core::string("again"), nullptr), 0);
    EXPECT_EQ(console.Text(),
              "Couldn't register input device ({\"type\":\"Pad\"}); exceeded maximum number of device registrations (65535)\n"
              "Couldn't register input device (again); exceeded maximum number of device registrations (65535)\n");
}

TEST(InputDeviceDescriptions, SevenMembersInOrderEmptyOnesIncluded)
{
    DeviceDescriptionFieldsWithCapabilities fields;
    fields.interface = core::string("iOS");
    fields.type = core::string("iOSGameController");
    fields.product = core::string("Unknown");
    fields.capabilities = core::string("{\"controllerType\":0}");
    // The cast picks the overload for the base fields, which writes six members and leaves out the
    // capabilities although they are set.
    EXPECT_STREQ(WriteDeviceDescription(static_cast<const DeviceDescriptionFields&>(fields)).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"Unknown\",\"manufacturer\":\"\","
                 "\"serial\":\"\",\"version\":\"\"}");
    // Capabilities are written as a JSON string, not as a nested object, so their quotes come out
    // escaped.
    EXPECT_STREQ(WriteDeviceDescription(fields).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"Unknown\",\"manufacturer\":\"\","
                 "\"serial\":\"\",\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":0}\"}");
}

TEST_F(InputBackendTest, DeviceEventsNeedAGivenIdAndStampNow)
{
    const int32_t id = RegisterInputDevice(core::string("pad"), nullptr);
    const double before = GetInputTime();
    // A negative time asks for the current time. The next two calls use ids that were not given
    // out, 0 and id + 1, and are dropped, so four calls leave two records.
    QueueDeviceEvent(kInputEventDeviceConfigChanged, id, -1);
    QueueDeviceEvent(kInputEventDeviceConfigChanged, 0, -1);
    QueueDeviceEvent(kInputEventDeviceRemoved, id + 1, 2.0);
    RemoveInputDevice(id, 4.5);
    const auto records = MainThreadInputRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadInputField<uint32_t>(records[0].data(), 0), kInputEventDeviceConfigChanged);
    EXPECT_EQ(records[0].size(), 20u);
    // The stamp is taken between the two clock readings, so a range is checked, not an exact
    // value.
    EXPECT_GE(ReadInputField<double>(records[0].data(), 8), before);
    EXPECT_LE(ReadInputField<double>(records[0].data(), 8), GetInputTime());
    EXPECT_EQ(ReadInputField<uint32_t>(records[1].data(), 0), kInputEventDeviceRemoved);
    EXPECT_EQ(ReadInputField<double>(records[1].data(), 8), 4.5);
    EXPECT_EQ(ReadInputField<uint16_t>(records[1].data(), 6), id);
}

TEST_F(InputBackendTest, WithoutHandlersNothingMoves)
{
    RegisterInputDevice(core::string("pad"), nullptr);
    SetInputDeviceDiscoveredCallback(true);
    std::vector<uint8_t> record = MakeInputRecord(kInputEventText, 24);
    ASSERT_TRUE(QueueRecord(record));
    // No kind of update may consume records or grow the buffer while nobody is there to receive
    // them.
    for (InputUpdateKind kind : {kInputUpdateFrame, kInputUpdateFixedStep, kInputUpdatePreRender})
        RunInputUpdate(kind);
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, 1);
    EXPECT_EQ(GetInputMainThreadEvents().sizeInBytes, 24);
}

TEST_F(InputBackendTest, UpdateReportsDiscoveriesThenHandsOverEveryRecord)
{
    InstallInputHandlers();
    HandlerLog& log = GetHandlerLog();
    // Registered while the discovery flag is off; it must be remembered and reported with B once
    // the flag is set.
    RegisterInputDevice(core::string("{\"type\":\"A\"}"), nullptr);
    RunInputUpdate(kInputUpdateFrame);
    // The flag is off: the discovery waits.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"should 1", "before 1", "update 1"}));

    log.calls.clear();
    RegisterInputDevice(core::string("{\"type\":\"B\"}"), nullptr);
    SetInputDeviceDiscoveredCallback(true);
    std::vector<uint8_t> fromThread = MakeInputRecord(kInputEventText, 24, 9);
    std::thread writer([&] { QueueRecord(fromThread); });
    // Joining first guarantees that the ring holds its record before the main thread queues one.
    writer.join();
    std::vector<uint8_t> onMain = MakeInputRecord(kInputEventText, 24, 8);
    QueueRecord(onMain);
    RunInputUpdate(kInputUpdateFixedStep);
    // Discoveries come in order of registration, after the handler agrees to run and ahead of the
    // before call. The number is the update kind: 1 for frame, 2 for fixed step, 4 for pre-render.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"should 2", "discovered 1 {\"type\":\"A\"}",
                                                   "discovered 2 {\"type\":\"B\"}", "before 2", "update 2"}));
    ASSERT_EQ(log.records.size(), 2u);
    // The main thread's record, device 8, is handed over first although the ring's, device 9, was
    // queued earlier.
    EXPECT_EQ(ReadInputField<uint16_t>(log.records[0].data(), 6), 8);
    EXPECT_EQ(ReadInputField<uint16_t>(log.records[1].data(), 6), 9);
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, 0);
    EXPECT_EQ(GetInputRingEventCount(), 0);

    // Reported once: the next update that runs reports them no more.
    log.calls.clear();
    RunInputUpdate(kInputUpdateFrame);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"should 1", "before 1", "update 1"}));

    // A refused update reports and hands over nothing.
    log.calls.clear();
    // The handler now answers no, so the update ends after that question, with device C still
    // unreported.
    log.run = false;
    RegisterInputDevice(core::string("C"), nullptr);
    RunInputUpdate(kInputUpdatePreRender);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"should 4"}));
}

TEST_F(InputBackendTest, HandlerThatKeepsOrReplacesTheBufferIsFollowed)
{
    InstallInputHandlers();
    HandlerLog& log = GetHandlerLog();
    std::vector<uint8_t> record = MakeInputRecord(kInputEventText, 24);
    QueueRecord(record);
    // The handler leaves the counts alone, which the backend must read as records not yet
    // consumed.
    log.consume = false;
    RunInputUpdate(kInputUpdateFrame);
    // Kept records stay; the next one follows them.
    QueueRecord(record);
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, 2);
    EXPECT_EQ(GetInputMainThreadEvents().sizeInBytes, 48);

    std::vector<uint8_t> managedMemory(2048, 0);
    std::memcpy(managedMemory.data(), record.data(), 24);
    // The handler hands back its own memory with one record of 24 bytes. The backend has to adopt
    // pointer, capacity and counts together, since the next record is appended from them.
    log.replacement = &managedMemory;
    log.replacementCount = 1;
    log.replacementBytes = 24;
    RunInputUpdate(kInputUpdateFrame);
    InputMainThreadEvents events = GetInputMainThreadEvents();
    EXPECT_EQ(events.data, managedMemory.data());
    EXPECT_EQ(events.capacityInBytes, 2048);
    EXPECT_EQ(events.eventCount, 1);
    EXPECT_EQ(events.sizeInBytes, 24);
    QueueRecord(record);
    EXPECT_EQ(GetInputMainThreadEvents().sizeInBytes, 48);
    // The new record landed in the handler's memory, right behind the 24 bytes it reported.
    EXPECT_EQ(ReadInputField<uint16_t>(managedMemory.data() + 24, 4), 24);
    // Runs while managedMemory still exists, because the backend points into it here.
    ResetInputBackendForTests(); // leaves the foreign memory alone
}

TEST_F(InputBackendTest, InconsistentHandedBackCountsDropTheEvents)
{
    InstallInputHandlers();
    HandlerLog& log = GetHandlerLog();
    std::vector<uint8_t> record = MakeInputRecord(kInputEventText, 24);
    std::vector<uint8_t> managedMemory(64, 0);
    log.replacement = &managedMemory;
    log.replacementCount = 5;
    // Trusting this size would put the next write far past the end of the 64 bytes, so the update
    // logs the mismatch and drops the events.
    log.replacementBytes = 4096; // beyond the 64 bytes handed back
    QueueRecord(record);
    ScopedLogCapture capture;
    RunInputUpdate(kInputUpdateFrame);
    EXPECT_EQ(capture.CountContaining("inconsistent event buffer"), 1u);
    EXPECT_EQ(GetInputMainThreadEvents().eventCount, 0);
    EXPECT_EQ(GetInputMainThreadEvents().sizeInBytes, 0);
    // The backend also lets go of the foreign buffer and must accept records again straight away.
    EXPECT_NE(GetInputMainThreadEvents().data, managedMemory.data());
    EXPECT_TRUE(QueueRecord(record));
}

// A polling thread the system refuses is said once by the thread layer; the
// next polled device asks for it again and gets it.
TEST_F(InputBackendTest, APollingThreadTheSystemRefusesIsSaidOnceAndAskedForByTheNextPolledDevice)
{
    CountingPolledDevice refused;
    ScopedLogCapture capture;
    {
        // Thread creation fails just inside this block; the second registration below happens
        // after the refusal has ended.
        ScopedThreadCreationRefusal refusal;
        RegisterInputDevice(core::string("refused"), &refused);
    }
    EXPECT_FALSE(IsInputPollingThreadRunning());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed to create thread 'Input Polling': error " + std::to_string(EAGAIN));
    CountingPolledDevice later;
    RegisterInputDevice(core::string("later"), &later);
    EXPECT_TRUE(IsInputPollingThreadRunning());
    // The thread calls devices through raw pointers, so it has to stop before the two locals are
    // destroyed.
    ShutdownInputBackend();
}

TEST_F(InputBackendTest, PollingThreadRunsForPolledDevicesUntilShutdown)
{
    CountingPolledDevice device;
    // Uses the base class callbacks, which do not ask for polling, so registering it must not
    // start the thread.
    InputDeviceCallbacks quiet;
    RegisterInputDevice(core::string("quiet"), &quiet);
    EXPECT_FALSE(IsInputPollingThreadRunning());
    const int32_t id = RegisterInputDevice(core::string("polled"), &device);
    EXPECT_TRUE(IsInputPollingThreadRunning());
    // Waits for three polls but gives up after 200 sleeps of 0.01 s, about 2 seconds, so a dead
    // thread fails the test instead of hanging it.
    for (int i = 0; i < 200 && device.m_Polls.load() < 3; ++i)
        ThreadSleep(0.01);
    EXPECT_GE(device.m_Polls.load(), 3);
    ShutdownInputBackend();
    EXPECT_FALSE(IsInputPollingThreadRunning());
    EXPECT_EQ(GetInputRunState(), 1);

    // A later polled device starts it again; a removed one is polled no more.
    CountingPolledDevice later;
    RegisterInputDevice(core::string("later"), &later);
    EXPECT_TRUE(IsInputPollingThreadRunning());
    RemoveInputDevice(id, -1);
    // Read as soon as removal returns: the equality at the end holds only if no poll of this
    // device is still under way or follows.
    const int32_t pollsAfterRemoval = device.m_Polls.load();
    // Three polls of the later device show that the thread kept going round, so an unchanged count
    // for the removed one means something.
    for (int i = 0; i < 200 && later.m_Polls.load() < 3; ++i)
        ThreadSleep(0.01);
    EXPECT_GE(later.m_Polls.load(), 3);
    ShutdownInputBackend();
    EXPECT_EQ(device.m_Polls.load(), pollsAfterRemoval);
}

TEST_F(InputBackendTest, FourWritersAndTheDrainingMainThreadLoseNoRecord)
{
    InstallInputHandlers();
    // 20000 records of 28 bytes are about 560000 bytes, far more than the ring's 8192, so writers
    // meet a full ring and retry while the main thread drains it.
    constexpr int32_t kRecordsPerWriter = 5000;
    constexpr int32_t kWriterCount = 4;
    std::atomic<int32_t> finished{0};
    std::vector<std::thread> writers;
    for (int32_t w = 0; w < kWriterCount; ++w)
    {
        writers.emplace_back([w, &finished] {
            for (int32_t i = 0; i < kRecordsPerWriter; ++i)
            {
                // The device field names the writer, 1 to 4, and the payload carries a running
                // number, so the check can tell a lost record from a reordered one.
                std::vector<uint8_t> record = MakeInputRecord(kInputEventText, 24, uint16_t(w + 1));
                std::memcpy(record.data() + 20, &i, 4);
                while (!QueueRecord(record))
                    std::this_thread::yield();
            }
            finished.fetch_add(1);
        });
    }
    std::vector<uint8_t> mainRecord = MakeInputRecord(kInputEventText, 24, 100);
    // Draining has to go on until every writer is done. Joining earlier could wait forever on a
    // writer that retries against a full ring.
    while (finished.load() < kWriterCount)
    {
        QueueRecord(mainRecord);
        RunInputUpdate(kInputUpdateFrame);
    }
    for (std::thread& writer : writers)
        writer.join();
    // Collects records that were queued after the loop's last drain.
    RunInputUpdate(kInputUpdateFrame);

    std::vector<int32_t> nextValue(kWriterCount, 0);
    std::set<uint32_t> ids;
    for (const auto& record : GetHandlerLog().records)
    {
        // insert reports false for an id already present, so ids must be unique across the writers
        // and the main thread.
        EXPECT_TRUE(ids.insert(ReadInputField<uint32_t>(record.data(), 16)).second);
        const uint16_t device = ReadInputField<uint16_t>(record.data(), 6);
        if (device == 100)
            continue;
        ASSERT_GE(device, 1);
        ASSERT_LE(device, kWriterCount);
        // Each writer's numbers must arrive as 0, 1, 2 and so on. A gap or swap fails here, and a
        // missing tail fails in the count below.
        EXPECT_EQ(ReadInputField<int32_t>(record.data(), 20), nextValue[device - 1]++);
    }
    for (int32_t w = 0; w < kWriterCount; ++w)
        EXPECT_EQ(nextValue[w], kRecordsPerWriter);
}
} // namespace InputTests
