// The per-class records: what they hold, module builders, the room check, the
// lock-free cache under concurrent builds and growth, and its clearing.
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// Builders are registered as plain functions without state, so the kind is a template argument.
// Each index gives a function of its own, and the same index registered twice is the same builder.
template <uint16_t Index>
void BuildKindList(ScriptingClassPtr klass, ClassSerializationCommands& commands, bool& depthWarningLogged)
{
    BuildSerializationCommandListForKind(TransferKindId{Index}, klass, commands, depthWarningLogged);
}

// Holds both racing builds of the raced class until both are under way.
ScriptingClassPtr gRacedClass = nullptr;
// Counts the builds of the raced class that have reached the builder; set back to 0 before the
// threads start.
std::atomic<int32_t> gRaceArrivals{0};

// A builder that adds no list and serves only as a meeting point inside the build.
void MeetTheOtherBuild(ScriptingClassPtr klass, ClassSerializationCommands&, bool&)
{
    if (klass != gRacedClass)
        return;
    gRaceArrivals.fetch_add(1);
    // The deadline keeps the test from hanging if the second build never comes: the wait ends
    // after ten seconds and the check for two arrivals fails instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gRaceArrivals.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

using SerializationCacheTest = FieldSerializationTest;

TEST_F(SerializationCacheTest, ARecordHoldsTheEngineListsThenEachBuildersLists)
{
    InstallRecordingKind<BinaryReadTransfer>();
    RegisterSerializationCommandsBuilder(&BuildKindList<12>);
    // Registered twice, a builder still runs once.
    RegisterSerializationCommandsBuilder(&BuildKindList<12>);
    const ClassSerializationCommands* record = SerializationCache::GetCommandsForClass(Class("Unflagged"));
    UnregisterSerializationCommandsBuilder(&BuildKindList<12>);

    ASSERT_NE(record, nullptr);
    // The six engine lists come in this order, then the builder's kind 12. That makes 7; a builder
    // run twice would not fit the count.
    const uint16_t expected[] = {0x001, 0x003, 0x006, 0x107, 0x007, 0x005, 12};
    ASSERT_EQ(record->count, 7);
    for (int32_t i = 0; i < record->count; ++i)
    {
        EXPECT_EQ(record->slots[i].kind.value, expected[i]) << i;
        // An empty list keeps its slot, which tells a kind with nothing to do from a kind the
        // record does not know, for which FindList gives null.
        EXPECT_TRUE(record->slots[i].list.empty()) << i;
    }
    EXPECT_EQ(SerializationCache::GetCommandsForClass(Class("Unflagged")), record);
    // A null class gets no record and adds none, so the count below stays at 1.
    EXPECT_EQ(SerializationCache::GetCommandsForClass(nullptr), nullptr);
    EXPECT_EQ(SerializationCache::GetCount(), 1u);
}

TEST_F(SerializationCacheTest, KindsWithoutAListInTheRecordAreBuiltForEachRun)
{
    InstallRecordingKind<BinaryReadTransfer>();
    ScriptingObjectPtr object = Scripting::NewObject(Class("RulesItem"));
    // The builder comes after the class's record was built.
    ASSERT_NE(SerializationCache::GetCommandsForClass(Class("RulesItem")), nullptr);
    RegisterSerializationCommandsBuilder(&BuildKindList<12>);
    BinaryReadTransfer transfer;
    // The record was built without a list for this kind, so the commands are built for this run
    // alone. The record is not extended, as the FindList check below shows.
    TransferScriptingObjectWithKind(transfer, kRecordingKind, object, Class("RulesItem"), nullptr);
    UnregisterSerializationCommandsBuilder(&BuildKindList<12>);
    EXPECT_EQ(gRecordedRoutines, (std::vector<std::string>{"value m_Value"}));
    EXPECT_EQ(SerializationCache::GetCommandsForClass(Class("RulesItem"))->FindList(kRecordingKind), nullptr);

    // Six engine lists and five module lists: the eleventh is refused by name
    // and served per run as well.
    const TransferKindId extraKinds[] = {TransferKindId{2}, TransferKindId{4}, TransferKindId{10}, TransferKindId{11},
                                         TransferKindId{12}};
    for (TransferKindId kind : extraKinds)
    {
        // The recording kind was installed at the start of the test.
        if (!(kind == kRecordingKind))
            InstallRecordingKind<BinaryReadTransfer>(kind);
    }
    const SerializationCommandsBuilder builders[] = {&BuildKindList<2>, &BuildKindList<4>, &BuildKindList<10>,
                                                     &BuildKindList<11>, &BuildKindList<12>};
    for (SerializationCommandsBuilder builder : builders)
        RegisterSerializationCommandsBuilder(builder);
    // The refusal is logged while the record is built, so the capture must start before the
    // lookup.
    ScopedLogCapture capture;
    const ClassSerializationCommands* record = SerializationCache::GetCommandsForClass(Class("Item"));
    for (SerializationCommandsBuilder builder : builders)
        UnregisterSerializationCommandsBuilder(builder);
    // 6 + 5 = 11 lists were offered, one more than there is room for.
    ASSERT_EQ(record->count, ClassSerializationCommands::kMaxLists);
    TransferKindId refused;
    for (TransferKindId kind : extraKinds)
    {
        // The test does not assume which kind was turned away but looks for the one without a
        // list. If none were missing, the value would stay 0 and the assertion below would fail.
        if (!record->FindList(kind))
            refused = kind;
    }
    ASSERT_NE(refused.value, 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("'FieldTests.Item'"), std::string::npos) << capture.Entry(0).message;
    char kindText[32];
    // Three hex digits at least, so kind 12 reads "transfer kind 0x00C".
    snprintf(kindText, sizeof(kindText), "transfer kind 0x%03X", refused.value);
    EXPECT_NE(capture.Entry(0).message.find(kindText), std::string::npos) << capture.Entry(0).message;
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);

    // Drops what the earlier run recorded, so that front() belongs to this one.
    gRecordedRoutines.clear();
    TransferScriptingObjectWithKind(transfer, refused, Scripting::NewObject(Class("Item")), Class("Item"), nullptr);
    EXPECT_EQ(gRecordedRoutines.front(), "value m_Value");
}

TEST_F(SerializationCacheTest, TwoThreadsBuildingOneClassLeaveOneRecord)
{
    gRacedClass = Class("CallbackHost");
    gRaceArrivals = 0;
    RegisterSerializationCommandsBuilder(&MeetTheOtherBuild);
    // Taken before the threads start, so that the difference afterwards counts only the records of
    // this race.
    const int64_t liveBefore = ClassSerializationCommands::GetLiveCount();
    ClassSerializationCommands* results[2] = {};
    // Each thread writes its own slot, and the slots are read only after both joins, so they need
    // no lock.
    std::thread first([&] { results[0] = SerializationCache::GetCommandsForClass(gRacedClass); });
    std::thread second([&] { results[1] = SerializationCache::GetCommandsForClass(gRacedClass); });
    first.join();
    second.join();
    UnregisterSerializationCommandsBuilder(&MeetTheOtherBuild);

    // Two arrivals prove that both threads were building; otherwise one might simply have found
    // the other's finished record.
    EXPECT_EQ(gRaceArrivals.load(), 2);
    ASSERT_NE(results[0], nullptr);
    // Both callers get the record that won, including the one whose own build was dropped.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(SerializationCache::GetCount(), 1u);
    // The losing build's record is gone.
    EXPECT_EQ(ClassSerializationCommands::GetLiveCount(), liveBefore + 1);
    EXPECT_EQ(SerializationCache::GetCommandsForClass(gRacedClass), results[0]);
    // The losing thread's callback commands were built off the main thread too.
    EXPECT_FALSE(results[0]->FindList(kTransferKindBinaryRead)->empty());
}

TEST_F(SerializationCacheTest, LookupsSucceedWhileTheTableGrows)
{
    ScriptingClassPtr watched = Class("RulesItem");
    ClassSerializationCommands* record = SerializationCache::GetCommandsForClass(watched);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lookups{0};
    std::atomic<int64_t> misses{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            // Any pointer other than the first one counts as a miss, be it null or a second record
            // for the class.
            if (SerializationCache::GetCommandsForClass(watched) != record)
                misses.fetch_add(1);
            lookups.fetch_add(1);
        }
    });
    // Growth starts only once the reader is running, so that lookups and insertions overlap.
    while (lookups.load() == 0)
        std::this_thread::yield();
    ScriptingImagePtr image = KavexFindImage(KavexTests::kImage);
    const int32_t classCount = Scripting::GetImageClassCount(image);
    // A record for every class in the test image fills the table until it has to grow.
    for (int32_t i = 0; i < classCount; ++i)
        SerializationCache::GetCommandsForClass(Scripting::GetImageClass(image, i));
    const int64_t lookupsAtEnd = lookups.load();
    // A hundred further lookups make sure that the reader also uses the table as it is after the
    // last insertion.
    while (lookups.load() < lookupsAtEnd + 100)
        std::this_thread::yield();
    stop = true;
    reader.join();

    EXPECT_EQ(misses.load(), 0);
    ASSERT_GT(SerializationCache::GetCount(), 16u);
    // The replaced tables wait for the end of the next frame.
    EXPECT_GT(EndOfFrameCallback::GetQueuedCount(), 0u);
    // Tables queued during this frame outlast the first run and are released by the second, so
    // that a reader still inside an old one is not left without it.
    EndOfFrameCallback::Run();
    EndOfFrameCallback::Run();
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
    EXPECT_EQ(SerializationCache::GetCommandsForClass(watched), record);
}

TEST_F(SerializationCacheTest, ClearingDestroysEveryRecordAndScriptCachesForgetTheirs)
{
    // The reference taken on the next line keeps the script cache alive past the clearing, so its
    // pointer can be checked; it is given back at the end.
    KavexScriptCache* scriptCache = KavexScriptCache::PopulateMethods(Class("WalkLeaf"), nullptr, 0);
    scriptCache->Retain();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(0, bytes);
        // The object is null: the transfer is run so that the script cache picks up the record of
        // its class.
        TransferScriptingObject(transfer, nullptr, Class("WalkLeaf"), scriptCache);
    }
    EXPECT_EQ(scriptCache->serializationCommands, SerializationCache::GetCommandsForClass(Class("WalkLeaf")));
    SerializationCache::GetCommandsForClass(Class("Item"));
    EXPECT_EQ(SerializationCache::GetCount(), 2u);

    const int64_t liveBefore = ClassSerializationCommands::GetLiveCount();
    GlobalCallbacks::Get().clearSerializationCaches.Invoke();
    EXPECT_EQ(SerializationCache::GetCount(), 0u);
    // Both records, WalkLeaf's and Item's, are destroyed and not merely taken out of the table.
    EXPECT_EQ(ClassSerializationCommands::GetLiveCount(), liveBefore - 2);
    // The record it pointed to no longer exists, so the script cache must have dropped the pointer
    // too.
    EXPECT_EQ(scriptCache->serializationCommands, nullptr);
    scriptCache->Release();
}
} // namespace
} // namespace FieldSerializationTests
