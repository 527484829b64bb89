// The sub-emitter list: its records' limits in every transfer kind, what
// older records lacked, the tolerant read of lists of another length, the
// stored layout and type tree, refused counts, and the order of gathering
// with its sort.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "tests/Modules/ParticleSystem/ParticleOldLayouts.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace SubModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

// Follows the sub-emitter list from its stored bytes to the births it causes. The first tests
// write a module, relabel or damage what was written, and read it back with the binary reader and
// with the tolerant one, which works from a type tree; small records here imitate older layouts.
// The gathering tests turn the list into the job entries of an update, ordered by type and then by
// system. The birth tests gather, run Update for one parent particle and catch the emission
// requests in a global list through a sink, which has to be taken out again after each test.
SubEmitterData Entry(int32_t emitter, int32_t type, int32_t properties = 0, float probability = 1.0f)
{
    SubEmitterData entry;
    entry.emitter.SetInstanceID(emitter);
    entry.type = type;
    entry.properties = properties;
    entry.emitProbability = probability;
    return entry;
}

// A line from (0, first) to (1, last).
void SetTwoKeys(AnimationCurve& curve, float first, float last)
{
    Keyframe keys[2] = {Keyframe(0.0f, first), Keyframe(1.0f, last)};
    // Both slopes equal the rise over a time span of 1, which makes the cubic between the keys a
    // straight line. Slopes of 0 would ease in and out instead.
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = last - first;
    curve.Assign(keys, keys + 2);
}

// A record of an older layout: no "emitProbability".
struct ProbabilityLessRecord
{
    // Reports the current record's type name, so a type tree built from it differs from the
    // current one by the missing field and not by its name.
    static const char* GetTypeString() { return "SubEmitterData"; }
    PPtr<ParticleSystem> emitter;
    int32_t type = 0;
    int32_t properties = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};
// A whole module over the shorter records. It keeps the type and field names of SubModule, so that
// the tolerant reader can match them. Its Transfer limits no value, so a type out of range reaches
// the bytes as it is.
struct ProbabilityLessModule
{
    static const char* GetTypeString() { return "SubModule"; }
    bool enabled = true;
    dynamic_array<ProbabilityLessRecord> subEmitters{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same version that SubModule's own type tree carries. Version 1 would mean the layout
        // of six references, which is converted in another way.
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "enabled");
        // The flag takes one byte; padding up to 4 puts the list's count at offset 4.
        transfer.Align();
        transfer.Transfer(subEmitters, "subEmitters");
    }
};

// Gives the index of the first node with this name in the tree's flat order, so a name that occurs
// twice yields the earlier one. An unknown name fails the test but still returns 0, the root, and
// the caller goes on with that.
uint64_t FindNode(const TypeTree& tree, const char* name)
{
    for (uint64_t i = 0; i < tree.GetData()->m_Nodes.size(); ++i)
        if (std::strcmp(tree.Root().AtIndex(i).Name(), name) == 0)
            return i;
    ADD_FAILURE() << "no node " << name;
    return 0;
}

// `written` read by the tolerant reader with its "data" records stored as
// the given record version.
template <class Written>
void ReadRecordsOfVersion(Written& written, int16_t recordVersion, SubModule& read)
{
    // The tree is built from the same object that is written below, so it describes the layout of
    // those bytes.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(written, "SubModule");
    // Just the version label of the records changes; the bytes keep their layout. What differs
    // after reading therefore comes from how the reader treats that version.
    tree.GetData()->m_Nodes[FindNode(tree, "data")].m_Version = recordVersion;
    dynamic_array<uint8_t> bytes = WriteBinary(written, "SubModule");
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    reader.TransferRoot(read, "SubModule");
    reader.GetCachedReader().End();
}

class SubModuleTest : public ParticleWorldTest
{
};

TEST_F(SubModuleTest, EveryReaderAndTheRemapperHoldTheTypeAndTheProbabilityAndTheWriterStoresTheHeldValue)
{
    struct Case
    {
        int32_t type;
        float probability;
        int32_t heldType;
        float heldProbability;
    };
    // The first case lies below both lower limits, the second above the upper limits 4 and 1, and
    // the third is inside and must come through unchanged.
    const Case cases[] = {{-3, -0.5f, 0, 0.0f}, {9, 2.0f, 4, 1.0f}, {2, 0.25f, 2, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SubModule written(kMemTempAlloc);
        written.subEmitters.push_back(Entry(0, c.type, 0, c.probability));
        const dynamic_array<uint8_t> bytes = WriteBinary(written, "SubModule");
        // The enabled flag with its padding takes 4 bytes, the count 4 and the one record 24.
        ASSERT_EQ(bytes.size(), 4u + 4u + 24u);
        int32_t storedType;
        float storedProbability;
        // The record begins at byte 8. Its type follows the 12 bytes of the reference, at 20, and
        // its probability follows the properties, at 28.
        std::memcpy(&storedType, bytes.data() + 8 + 12, 4);
        std::memcpy(&storedProbability, bytes.data() + 8 + 20, 4);
        // The bytes get the value from before the limits, for example -3 and not 0, while the
        // module in memory is limited afterwards. Stored data can thus be out of range, which is
        // why each reader has to apply the limits itself.
        EXPECT_EQ(storedType, c.type) << "written as held";
        EXPECT_EQ(storedProbability, c.probability);
        EXPECT_EQ(written.subEmitters[0].type, c.heldType) << "then held";
        EXPECT_EQ(written.subEmitters[0].emitProbability, c.heldProbability);

        SubModule binary(kMemTempAlloc), tolerant(kMemTempAlloc), remapped(kMemTempAlloc);
        ReadBinary(binary, bytes, "SubModule");
        // The tolerant reader, from a layout that keeps its values unheld.
        ProbabilityLessModule raw;
        raw.subEmitters.push_back(ProbabilityLessRecord{PPtr<ParticleSystem>(), c.type, 0});
        ReadRecordsOfVersion(raw, 3, tolerant);
        // Made afresh from the case, because writing has already limited the entry in `written`.
        remapped.subEmitters.push_back(Entry(0, c.type, 0, c.probability));
        PPtrRemapTransfer remap;
        // The remapper works on a module in memory and reads no bytes, yet its pass must leave the
        // values limited as well.
        remap.TransferRoot(remapped, "SubModule");
        for (const SubModule* m : {&binary, &remapped})
        {
            ASSERT_EQ(m->subEmitters.size(), 1u);
            EXPECT_EQ(m->subEmitters[0].type, c.heldType);
            EXPECT_EQ(m->subEmitters[0].emitProbability, c.heldProbability);
        }
        // These bytes hold no probability, so the type is the one value to compare here.
        ASSERT_EQ(tolerant.subEmitters.size(), 1u);
        EXPECT_EQ(tolerant.subEmitters[0].type, c.heldType);
    }
    // A stored probability out of range, through the tolerant reader.
    SubModule stored(kMemTempAlloc);
    stored.subEmitters.push_back(Entry(0, 1, 0, 0.5f));
    stored.subEmitters[0].emitProbability = 2.0f; // as data written elsewhere may hold it
    SubModule tolerant(kMemTempAlloc);
    // Fills the gap left by the loop, whose records for the tolerant reader have no probability.
    // Here the field is stored, and 2.0 has to come back as 1.0.
    ReadRecordsOfVersion(stored, 3, tolerant);
    ASSERT_EQ(tolerant.subEmitters.size(), 1u);
    EXPECT_EQ(tolerant.subEmitters[0].emitProbability, 1.0f);
}

TEST_F(SubModuleTest, OlderRecordsLoseTheInheritanceBitsTheyDidNotHave)
{
    const int16_t versions[] = {1, 2, 3};
    // The entry is written with all five low bits set, 31. Records of version 1 keep the lowest
    // three, 31 & 7 = 7, those of version 2 keep four, 15, and version 3 keeps them all.
    const int32_t expected[] = {7, 15, 31};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(versions[k]);
        SubModule written(kMemTempAlloc);
        written.subEmitters.push_back(Entry(0, 2, 31));
        SubModule read(kMemTempAlloc);
        ReadRecordsOfVersion(written, versions[k], read);
        ASSERT_EQ(read.subEmitters.size(), 1u);
        EXPECT_EQ(read.subEmitters[0].properties, expected[k]);
    }
}

TEST_F(SubModuleTest, TheTolerantReadTakesTheStoredLengthNewEntriesStartAtTheDefaults)
{
    ProbabilityLessModule stored;
    // Types count up from 0, so each stored record can be told from its neighbours after the read.
    for (int32_t type : {0, 1, 2})
        stored.subEmitters.push_back(ProbabilityLessRecord{PPtr<ParticleSystem>(), type, 2});

    SubModule five(kMemTempAlloc);
    for (int i = 0; i < 5; ++i)
        five.subEmitters.push_back(Entry(0, 4, 1, 0.3f));
    // Five entries shrink to three. The survivors are read in place, so a field that the bytes
    // lack keeps what the entry held before.
    ReadRecordsOfVersion(stored, 3, five);
    ASSERT_EQ(five.subEmitters.size(), 3u);
    for (int32_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(five.subEmitters[k].type, k);
        EXPECT_EQ(five.subEmitters[k].properties, 2);
        EXPECT_EQ(five.subEmitters[k].emitProbability, 0.3f) << "not stored: kept";
    }

    SubModule one(kMemTempAlloc);
    one.subEmitters.push_back(Entry(0, 4, 1, 0.3f));
    // One entry grows to three. Entry 0 is read in place and keeps its 0.3, while the two added
    // ones begin from a fresh record with probability 1.
    ReadRecordsOfVersion(stored, 3, one);
    ASSERT_EQ(one.subEmitters.size(), 3u);
    EXPECT_EQ(one.subEmitters[0].emitProbability, 0.3f);
    EXPECT_EQ(one.subEmitters[1].emitProbability, 1.0f) << "a new entry's default";
    EXPECT_EQ(one.subEmitters[2].emitProbability, 1.0f);
    EXPECT_EQ(one.subEmitters[2].type, 2);
}

TEST_F(SubModuleTest, TheListIsStoredAsItsCountAndTwentyFourBytesAnEntryUnderTheTypeTreeOfItsRecords)
{
    SubModule empty(kMemTempAlloc);
    EXPECT_EQ(WriteBinary(empty, "SubModule").size(), 8u) << "the enabled byte, padding, the count 0";
    SubModule emptyRead(kMemTempAlloc);
    // An entry that is already there shows that a stored count of 0 empties the list and does not
    // just add nothing.
    emptyRead.subEmitters.push_back(Entry(0, 1));
    ReadBinary(emptyRead, WriteBinary(empty, "SubModule"), "SubModule");
    EXPECT_TRUE(emptyRead.subEmitters.empty());

    ParticleSystem* system = NewSystem();
    SubModule two(kMemTempAlloc);
    two.subEmitters.push_back(Entry(system->GetInstanceID(), 2, 5, 0.75f));
    // Leaves properties and probability at their defaults, so the two records differ in each field
    // and a mix-up of their order would show.
    two.subEmitters.push_back(Entry(0, 3));
    const dynamic_array<uint8_t> bytes = WriteBinary(two, "SubModule");
    ASSERT_EQ(bytes.size(), 8u + 2u * 24u);
    int32_t count;
    std::memcpy(&count, bytes.data() + 4, 4);
    EXPECT_EQ(count, 2);
    SubModule read(kMemTempAlloc);
    ReadBinary(read, bytes, "SubModule");
    ASSERT_EQ(read.subEmitters.size(), 2u);
    EXPECT_EQ(read.subEmitters[0].emitter.GetInstanceID(), system->GetInstanceID());
    EXPECT_EQ(read.subEmitters[0].type, 2);
    EXPECT_EQ(read.subEmitters[0].properties, 5);
    EXPECT_EQ(read.subEmitters[0].emitProbability, 0.75f);
    EXPECT_EQ(read.subEmitters[1].type, 3);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(two, "SubModule");
    EXPECT_EQ(tree.GetData()->m_Nodes[0].m_Version, 2);
    struct Expected
    {
        const char* name;
        const char* type;
        int32_t size;
    };
    // Nodes in the order of the flat tree, each parent before its children, with -1 for a size
    // that depends on the content. A reference is 4 + 8 = 12 bytes and a record 12 + 4 + 4 + 4 =
    // 24.
    const Expected nodes[] = {{"subEmitters", "vector", -1}, {"Array", "Array", -1}, {"size", "int", 4}, {"data", "SubEmitterData", 24},
                              {"emitter", "PPtr<ParticleSystem>", 12}, {"m_FileID", "int", 4}, {"m_PathID", "SInt64", 8}, {"type", "int", 4},
                              {"properties", "int", 4}, {"emitProbability", "float", 4}};
    const uint64_t first = FindNode(tree, "subEmitters");
    for (size_t k = 0; k < std::size(nodes); ++k)
    {
        // Walking on from the list's node by consecutive indices checks the order as well: an
        // extra or missing node would shift all that follow.
        const TypeTreeIterator node = tree.Root().AtIndex(first + k);
        EXPECT_STREQ(node.Name(), nodes[k].name);
        EXPECT_STREQ(node.Type(), nodes[k].type);
        EXPECT_EQ(node.GetNode().m_ByteSize, nodes[k].size) << nodes[k].name;
    }
    // Of the two bits in the mask, the list's node has just the upper one and the Array node below
    // it just the lower one.
    EXPECT_EQ(tree.Root().AtIndex(first).GetNode().m_MetaFlag & 0xC000u, 0x8000u);
    EXPECT_TRUE(tree.Root().AtIndex(first + 1).GetNode().IsArray());
    EXPECT_EQ(tree.Root().AtIndex(first + 1).GetNode().m_MetaFlag & 0xC000u, 0x4000u);
    // The records have a version of their own, 3, apart from the module's 2. The tests that read
    // older records change this one.
    EXPECT_EQ(tree.Root().AtIndex(first + 3).GetNode().m_Version, 3);
    EXPECT_EQ(tree.Root().AtIndex(first + 3).GetNode().m_MetaFlag, 0u);
}

TEST_F(SubModuleTest, ACountThatTheBytesCannotHoldIsRefusedAsCorruptionByBothReaders)
{
    SubModule running(kMemTempAlloc);
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(running, "SubModule");
    // A negative count is impossible in itself. A count of 1000000 would need 24000000 bytes for
    // its records, far more than the buffer has.
    for (const int32_t count : {-1, 1000000})
    {
        SCOPED_TRACE(count);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // Thirty bytes leave 22 after the flag and the count, less than one record. All of them
        // are zero, so that nothing but the count can be at fault.
        bytes.resize_zeroed(30);
        bytes[0] = 1;
        std::memcpy(bytes.data() + 4, &count, 4);
        for (const bool tolerant : {false, true})
        {
            SCOPED_TRACE(tolerant ? "tolerant" : "binary");
            SubModule read(kMemTempAlloc);
            // With an entry present beforehand, the empty list expected below shows that a refused
            // count clears the list and does not leave it as it was.
            read.subEmitters.push_back(Entry(0, 1));
            // One capture for each read, opened before it, so messages of the two readers are not
            // counted together.
            ScopedLogCapture capture;
            if (tolerant)
            {
                MemoryCacheReader source(bytes);
                SafeBinaryRead reader;
                reader.Init(tree.Root(), 0, int64_t(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
                reader.TransferRoot(read, "SubModule");
                reader.GetCachedReader().End();
            }
            else
            {
                ReadBinary(read, bytes, "SubModule");
            }
            EXPECT_TRUE(read.subEmitters.empty());
            // The reader names the range and the source it passes, each once.
            EXPECT_GE(capture.CountContaining("is corrupted"), 1u);
            // Equal to the number of all messages, so the refusal logs nothing else.
            EXPECT_EQ(capture.CountContaining("is corrupted"), capture.Count());
        }
    }
}

TEST_F(SubModuleTest, TheFirstLayoutsSixReferencesBecomeTheListOrOneEmptyBirthEntry)
{
    ParticleSystem* death = NewSystem();
    ParticleSystem* birth = NewSystem();
    struct Case
    {
        const char* name;
        // Slot 1 turns into type 0 and slot 4 into type 2. Slots that are not set leave no entry
        // behind, except that with none set at all one entry of type 0 without a system remains.
        std::vector<std::pair<int, ParticleSystem*>> set; // reference slot, system
        std::vector<std::pair<int32_t, ParticleSystem*>> expected;
    };
    const Case cases[] = {
        {"only the death reference", {{4, death}}, {{2, death}}},
        {"none", {}, {{0, nullptr}}},
        {"the second birth and the first death", {{1, birth}, {4, death}}, {{0, birth}, {2, death}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldSubModuleLayout old;
        for (const auto& [slot, system] : c.set)
            old.references[slot].instanceID = system->GetInstanceID();
        SubModule read(kMemTempAlloc);
        // None of this entry may survive. Reading the newer layout keeps fields that are not
        // stored, but this conversion builds the list anew, with properties 0 and probability 1.
        read.subEmitters.push_back(Entry(123, 3, 7, 0.5f));
        ReadTolerant(old, 1, read, "SubModule");
        ASSERT_EQ(read.subEmitters.size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k)
        {
            EXPECT_EQ(read.subEmitters[k].type, c.expected[k].first) << k;
            // An entry without a system holds instance id 0.
            EXPECT_EQ(read.subEmitters[k].emitter.GetInstanceID(), c.expected[k].second ? c.expected[k].second->GetInstanceID() : 0) << k;
            EXPECT_EQ(read.subEmitters[k].properties, 0);
            EXPECT_EQ(read.subEmitters[k].emitProbability, 1.0f);
        }
    }
}

// Entries of the given (type, system) pairs on systems in ascending instance id order.
class SubEmitterGatherTest : public ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        parent = NewSystem();
        for (int i = 0; i < 4; ++i)
            systems.push_back(NewSystem());
        // Gathering puts entries of one type in the order of their instance ids. Sorting here lets
        // the tests name expected positions by index, whatever ids the systems were given.
        std::sort(systems.begin(), systems.end(), [](ParticleSystem* a, ParticleSystem* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        // A disabled module hands out no systems, so without this the tests would find empty
        // results.
        parent->GetModules().sub.SetEnabled(true);
    }
    int32_t Id(int k) const { return systems[size_t(k)]->GetInstanceID(); }
    ParticleSystem* parent = nullptr;
    std::vector<ParticleSystem*> systems;
};

TEST_F(SubEmitterGatherTest, EntriesGatherByTypeThenBySystemWithTheFirstOfEqualOnesOnly)
{
    SubModule& sub = parent->GetModules().sub;
    sub.subEmitters.push_back(Entry(Id(3), 2));
    sub.subEmitters.push_back(Entry(Id(2), 0));
    sub.subEmitters.push_back(Entry(Id(1), 1));
    sub.subEmitters.push_back(Entry(Id(0), 0));
    ParticleSystemUpdateData data(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, 0.1f);
    sub.GatherSubEmitters(data);
    // The types went in as 2, 0, 1, 0. Both births come first, the lower id leading although it
    // was added last.
    const std::pair<int32_t, ParticleSystem*> expected[] = {{0, systems[0]}, {0, systems[2]}, {1, systems[1]}, {2, systems[3]}};
    ASSERT_EQ(data.subEmitters.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(data.subEmitters[k].trigger, expected[k].first) << k;
        EXPECT_EQ(data.subEmitters[k].system, expected[k].second) << k;
    }
    // One count for each type, with 0 for types that have no entry. The counts tell where each
    // type's run begins and ends in the sorted list.
    const int32_t counts[5] = {2, 1, 1, 0, 0};
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(data.triggerEntryCounts[type], counts[type]) << type;

    // The same system twice for one type gathers once, the earliest entry's
    // values; the same system for another type is an entry of its own.
    sub.subEmitters.clear();
    // The entry added first wins, with 0.3 and flags 3 over 0.8 and 1. Sorting must not lose track
    // of which of two equal entries came earlier.
    sub.subEmitters.push_back(Entry(Id(1), 0, 3, 0.3f));
    sub.subEmitters.push_back(Entry(Id(1), 0, 1, 0.8f));
    sub.subEmitters.push_back(Entry(Id(1), 1));
    // Fresh update data, because the first already holds four gathered entries.
    ParticleSystemUpdateData again(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, 0.1f);
    sub.GatherSubEmitters(again);
    ASSERT_EQ(again.subEmitters.size(), 2u);
    EXPECT_EQ(again.subEmitters[0].probability, 0.3f);
    EXPECT_EQ(again.subEmitters[0].inheritFlags, 3);
    EXPECT_EQ(again.subEmitters[1].trigger, 1);
}

TEST(SortSubEmitterReferences, RandomListsRichInEqualKeysSortUnderAnyBudget)
{
    // A fixed seed gives the same lists in each run, so a failing trial can be repeated.
    std::mt19937 random(165);
    for (int trial = 0; trial < 60; ++trial)
    {
        // From 0 to 300 references, the empty list included.
        const size_t n = size_t(random() % 301);
        std::vector<SubEmitterData> entries(n);
        // Six ids and three types make at most 18 different keys, so a long list has many equal
        // ones.
        for (SubEmitterData& e : entries)
            e = Entry(int32_t(random() % 6) - 2, int32_t(random() % 3));
        std::vector<const SubEmitterData*> references;
        // The pointers refer into `entries`, which must not grow or shrink from here on.
        for (const SubEmitterData& e : entries)
            references.push_back(&e);
        std::shuffle(references.begin(), references.end(), random);
        // The budget may change how the sort works but not what it yields. Even with 0 it must
        // finish with a sorted list. Each value gets 12 of the 60 trials.
        const ptrdiff_t budgets[] = {0, 1, 3, ptrdiff_t(n), 1000};
        const ptrdiff_t budget = budgets[trial % 5];
        std::vector<const SubEmitterData*> sorted = references;
        SortSubEmitterReferences(sorted.data(), sorted.data() + sorted.size(), budget, &CompareSubEmitterReferences);
        SCOPED_TRACE(testing::Message() << n << " references, budget " << budget);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), CompareSubEmitterReferences));
        // Ordering both lists by address compares them as sets. This finds a pointer that was lost
        // or written twice, which the check for sorted order alone would miss.
        std::sort(references.begin(), references.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, references) << "the same references";
    }
}
TEST_F(SubEmitterGatherTest, TheCountTakesEveryEntryButALoneMissingOneAndOnlyLiveActiveSystemsGatherWhileEnabled)
{
    SubModule& sub = parent->GetModules().sub;
    // An id that is meant to belong to no object.
    const int32_t missing = 987654;
    sub.subEmitters.push_back(Entry(missing, 0));
    EXPECT_EQ(sub.GetSubEmitterCount(), 0) << "a lone entry without a live system";
    // With a live system the same single entry counts.
    sub.subEmitters[0] = Entry(Id(0), 0);
    EXPECT_EQ(sub.GetSubEmitterCount(), 1);

    // System 1's own game object is inactive; system 3 sits below an inactive parent.
    systems[1]->GetGameObject().SetSelfActive(false);
    GameObject* inactiveParent = NewRegisteredObject<GameObject>();
    inactiveParent->AddComponentInternal(NewRegisteredObject<Transform>());
    // System 3 keeps its own flag on and is still expected among the results below. Gathering goes
    // by the object's own flag and not by the state of its parents.
    systems[3]->GetGameObject().GetTransformPtr()->SetParent(inactiveParent->GetTransformPtr());
    sub.subEmitters.clear();
    for (const SubEmitterData& entry : {Entry(Id(2), 1), Entry(missing, 0), Entry(Id(1), 0), Entry(Id(0), 2, 4), Entry(Id(0), 0, 1),
                                        Entry(Id(3), 3), Entry(Id(0), 0, 5)})
        sub.subEmitters.push_back(entry);
    EXPECT_EQ(sub.GetSubEmitterCount(), 7) << "the whole list, missing and inactive ones too";
    // Seven slots, one for each entry in the list, since dropping entries can just make the result
    // shorter.
    ParticleSystem* out[7];
    int32_t properties[7], counts[SubModule::kTypeCount];
    float probabilities[7];
    // Three of the seven entries drop out: the missing system, the inactive system 1, and the
    // second birth entry for system 0. That system's first birth entry, with properties 1, is the
    // one that stays.
    ASSERT_EQ(sub.GetSubEmitterSystems(out, properties, probabilities, counts), 4);
    const ParticleSystem* expectedSystems[] = {systems[0], systems[2], systems[0], systems[3]};
    const int32_t expectedProperties[] = {1, 0, 4, 0};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(out[k], expectedSystems[k]) << k;
        EXPECT_EQ(properties[k], expectedProperties[k]) << k;
    }
    // Counts cover what was gathered and not the list, so births count 1 although the list has
    // four entries of that type.
    const int32_t expectedCounts[] = {1, 1, 1, 1, 0};
    for (int type = 0; type < SubModule::kTypeCount; ++type)
        EXPECT_EQ(counts[type], expectedCounts[type]) << type;

    sub.SetEnabled(false);
    EXPECT_EQ(sub.GetSubEmitterCount(), 7);
    // A leftover value shows that the call sets the counts to 0 even when the module is off. The
    // arrays for properties and probabilities may be null in this call.
    counts[0] = 9;
    EXPECT_EQ(sub.GetSubEmitterSystems(out, nullptr, nullptr, counts), 0);
    EXPECT_EQ(counts[0], 0);
    dynamic_array<ParticleSystem*> appended(kMemTempAlloc);
    EXPECT_EQ(sub.GetSubEmitterSystems(appended), 0);
}

TEST_F(SubEmitterGatherTest, GatheringPreparesEachSystemIntoOneBlockOfRunsByTypeAndGivesTheFirstTwoBirthsACarry)
{
    SubModule& sub = parent->GetModules().sub;
    // Added from type 4 down to 0, the reverse of the gathered order. The properties repeat the
    // type, so an entry can be recognised afterwards.
    for (int32_t type = 4; type >= 0; --type)
        sub.subEmitters.push_back(Entry(Id(type % 4), type, type, 0.5f));
    // With these two, births go to systems 0, 1 and 2, one more than there are carries in the
    // particles.
    sub.subEmitters.push_back(Entry(Id(1), 0));
    sub.subEmitters.push_back(Entry(Id(2), 0));
    ParticleSystemParticles& particles = parent->GetParticles();
    particles.Resize(3);
    ParticleSystemUpdateData data(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, 0.1f);
    sub.GatherSubEmitters(data);
    ASSERT_EQ(data.subEmitters.size(), 7u);
    EXPECT_EQ(data.subEmitters.capacity(), 7u) << "one block of exactly the entries";
    const int32_t counts[] = {3, 1, 1, 1, 1};
    for (int32_t type = 0; type < 5; ++type)
    {
        EXPECT_EQ(data.triggerEntryCounts[type], counts[type]);
        // SubEmittersOfType points at the first entry of the type inside the shared block. There
        // is no end marker, so the count bounds the loop.
        const ParticleSubEmitterJobEntry* run = data.SubEmittersOfType(type);
        for (int32_t k = 0; k < counts[type]; ++k)
        {
            EXPECT_EQ(run[k].trigger, type);
            // Gathering leaves this pointer unset.
            EXPECT_EQ(run[k].data, nullptr);
        }
    }
    // The three births fill indices 0 to 2, so index 3 begins the run of type 1: system 1 with
    // properties 1 and probability 0.5.
    EXPECT_EQ(data.subEmitters[3].system, systems[1]);
    EXPECT_EQ(data.subEmitters[3].inheritFlags, 1);
    EXPECT_EQ(data.subEmitters[3].probability, 0.5f);
    for (int k = 0; k < 4; ++k)
    {
        // Gathering changes the child systems themselves and not just the update data. Each of the
        // four is marked, however many entries name it.
        const ParticleSystemState& state = systems[size_t(k)]->GetState();
        EXPECT_TRUE(state.stopEmitting && state.invalidateProcedural && state.isSubEmitter) << k;
    }
    EXPECT_EQ(particles.numEmitAccumulators, 2) << "three births: a carry for the first two";
    // Each carry has one element for every parent particle, here 3.
    EXPECT_EQ(particles.emitAccumulator[1].size(), 3u);
}

TEST_F(SubEmitterGatherTest, TheGatheringsTemporariesLeaveTheStackOnlyForLongListsAndAreAlwaysFreed)
{
    for (ParticleSystem* system : systems)
        system->GetGameObject().SetSelfActive(false);
    std::vector<ParticleSystem*> children;
    for (int k = 0; k < 300; ++k)
        children.push_back(NewSystem());
    BaseAllocator* temp = GetMemoryManager()->GetAllocator(kMemTempAlloc);
    ASSERT_NE(temp, nullptr);
    for (const size_t count : {size_t(10), size_t(300)})
    {
        SCOPED_TRACE(count);
        SubModule& sub = parent->GetModules().sub;
        sub.subEmitters.clear();
        // Each entry names a different active system, so none is dropped and the result has as
        // many entries as the list.
        for (size_t k = 0; k < count; ++k)
            sub.subEmitters.push_back(Entry(children[k]->GetInstanceID(), int32_t(k % 5)));
        // Built before the counting starts, so that its own allocations stay out of the result.
        ParticleSystemUpdateData data(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, 0.1f);
        // Two measures are used: this one sees blocks still alive and finds a leak, while the
        // counter below sees each allocation made, even one that is freed at once.
        const int32_t before = temp->GetNumberOfAllocations();
        GetMemoryManager()->CountAllocationsOfLabel(kMemTempAlloc);
        sub.GatherSubEmitters(data);
        const uint64_t allocated = GetMemoryManager()->GetCountedAllocations();
        GetMemoryManager()->StopCountingAllocations();
        EXPECT_EQ(data.subEmitters.size(), count);
        // The gathered entries still exist at this point, so their block is not among those
        // counted for this allocator.
        EXPECT_EQ(temp->GetNumberOfAllocations(), before) << "all released";
        // 300 pointers need 2400 bytes, their references 2400 more; ten stay on the stack.
        EXPECT_EQ(allocated, count == 10 ? 0u : 2u);
    }
}

// Births recorded as the sub-emitters were asked for them.
struct RecordedBirth
{
    ParticleSystem* system;
    uint64_t n;
    float dtEmit, normStart, normEnd;
    // A copy taken at the moment of the call. The request just points to the generator, which may
    // move on afterwards.
    Rand random;
};
// Global because the sink is a plain function without a parameter for a context of its own.
std::vector<RecordedBirth> gBirths;

// Records the request and emits nothing, so the child systems gain no particles from a step.
void RecordBirth(ParticleSystem& system, const ParticleSystemUpdateData*, const ParticleSubEmissionRequest& request, const ParticleSystemTimeSource&)
{
    gBirths.push_back(RecordedBirth{&system, request.n, request.dtEmit, request.normStart, request.normEnd, request.emissionState->random});
}

// A parent of one particle at rest (lifetime 4 s) whose birth sub-emitters
// emit at a constant rate, stepped by hand.
class BirthEmissionTest : public ParticleWorldTest
{
protected:
    static constexpr uint32_t kSeed = 77u;
    // Combined with a particle's seed to work out the random value that its child's delay should
    // use. It has to match the constant in the module.
    static constexpr uint32_t kDelaySeed = 884974490u;

    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        SetParticleSubEmissionSink(&RecordBirth);
        parent = NewSystem();
        parent->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        // A known state for the parent's generator, whose first word goes into the seed expected
        // for each birth.
        SeedParticleRandom(parent->GetState().emissionState.random, 1234u);
        parent->GetModules().sub.SetEnabled(true);
        ParticleSystemParticles& p = parent->GetParticles();
        p.Resize(1);
        for (int axis = 0; axis < 3; ++axis)
            p.position[axis][0] = p.velocity[axis][0] = p.animatedVelocity[axis][0] = 0.0f;
        // One over the lifetime of 4 s. An age of 50 percent then means 2 s lived.
        p.invStartLifetime[0] = 0.25f;
        p.randomSeed[0] = kSeed;
        p.agePercent[0] = 50.0f;
    }
    void TearDown() override
    {
        // Taken out before the list is cleared and the base is torn down, so nothing later can
        // record into gBirths.
        SetParticleSubEmissionSink(nullptr);
        gBirths.clear();
        ParticleWorldTest::TearDown();
    }
    // Adds a birth sub-emitter with a constant rate and a constant delay to the parent. Each step
    // gathers the list anew, so a child made or changed between two steps takes part from the next
    // one on.
    ParticleSystem* Child(float rate, bool looping = true, float length = 5.0f, float delay = 0.0f)
    {
        ParticleSystem* child = NewSystem();
        ParticleSystemReadOnlyState& settings = child->GetReadOnlyState();
        settings.looping = looping;
        settings.lengthInSec = length;
        settings.startDelay.Reset(kMinMaxCurveScalar, delay);
        child->GetModules().emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, rate);
        child->GetModules().shape.SetEnabled(false);
        parent->GetModules().sub.AddSubEmitter(*child, kSubEmitterBirth);
        return child;
    }
    // One step of dt over the parent's particles, then their ages move on by it.
    void Step(float dt)
    {
        ParticleSystemUpdateData data(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, dt);
        // Must come before Update: it fills the entries that Update works through and makes sure
        // the parent's particles have their carries.
        parent->GetModules().sub.GatherSubEmitters(data);
        ParticleStepContext context{parent->GetReadOnlyState(), parent->GetState(), parent->GetModules(), parent->GetParticles()};
        // Points at this step's local data, so the context must not be kept beyond the step.
        context.update = &data;
        context.time = &clock;
        // One step length for each of four lanes, all equal here.
        const float steps[4] = {dt, dt, dt, dt};
        parent->GetModules().sub.Update(context, 0, size_t(parent->GetParticleCount()), steps);
        ParticleSystemParticles& p = parent->GetParticles();
        // A step of 0.1 s adds 0.1 * 100 * 0.25 = 2.5 percent. This must follow Update, which
        // takes the age it finds as the end of the step's window.
        p.agePercent[0] += dt * 100.0f * p.invStartLifetime[0];
    }
    // The first recorded birth of the child, or null if there was none. The pointer goes into
    // gBirths and is no longer valid once that list is cleared or grows.
    const RecordedBirth* BirthOf(const ParticleSystem* child) const
    {
        for (const RecordedBirth& birth : gBirths)
            if (birth.system == child)
                return &birth;
        return nullptr;
    }
    ParticleSystem* parent = nullptr;
};

TEST_F(BirthEmissionTest, ParentsEmitOnlyAfterTheChildsDelayAndForItsDurationOverTheirStepsWindow)
{
    struct Case
    {
        const char* name;
        float age;
        float delay;
        bool looping;
        float prevSeconds, nowSeconds; // NaN: no birth
    };
    // At 74 percent the parent has lived 2.96 s, 1.96 s since the delay, still inside the duration
    // of 2. At 75 percent it is exactly 2 s, which ends a child that does not loop but not a
    // looping one.
    const float none = std::nanf("");
    // Lifetime 4 s, steps of 0.1 s: a step is 2.5 percent of the life.
    const Case cases[] = {
        {"younger than the delay", 20.0f, 1.0f, true, none, none},
        {"just past the delay", 30.0f, 1.0f, true, 0.1f, 0.2f},
        {"inside a duration of 2", 74.0f, 1.0f, false, 1.86f, 1.96f},
        {"2 s past the delay, duration 2", 75.0f, 1.0f, false, none, none},
        {"2 s past the delay, looping", 75.0f, 1.0f, true, 1.9f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Children of earlier cases still exist as systems; out of the list they no longer emit.
        parent->GetModules().sub.subEmitters.clear();
        gBirths.clear();
        ParticleSystem* child = Child(25.0f, c.looping, 2.0f, c.delay);
        ParticleSystemParticles& p = parent->GetParticles();
        p.agePercent[0] = c.age;
        // The carry exists only after a first gathering, hence the check. A step makes 25 * 0.1 =
        // 2.5 particles, and the half left over would turn the next case's 2 into 3.
        if (p.numEmitAccumulators > 0)
            p.emitAccumulator[0][0] = 0.0f; // no carry from the case before
        Step(0.1f);
        const RecordedBirth* birth = BirthOf(child);
        if (std::isnan(c.nowSeconds))
        {
            EXPECT_EQ(birth, nullptr);
            continue;
        }
        ASSERT_NE(birth, nullptr);
        EXPECT_NEAR(birth->dtEmit, c.nowSeconds - c.prevSeconds, 1e-5f);
        // Normalized by the parent's lifetime and not by the child's duration: 0.2 s since the
        // delay gives 0.2 * 0.25 = 0.05.
        EXPECT_NEAR(birth->normEnd, c.nowSeconds * 0.25f, 1e-6f) << "normalized time since the delay";
        EXPECT_NEAR(birth->normStart, c.prevSeconds * 0.25f, 1e-6f);
        EXPECT_EQ(birth->n, 2u) << "25 a second over 0.1 s";
        // The generator starts from the parent's seed plus its emission
        // generator's first word, and counting drew once.
        Rand expected;
        // Unsigned addition, which may wrap round. The step must leave the parent's own generator
        // unchanged, since its first word is read here after the births.
        SeedParticleRandom(expected, kSeed + parent->GetState().emissionState.random.x);
        expected.Get();
        EXPECT_TRUE(birth->random.x == expected.x && birth->random.w == expected.w);
    }
}

TEST_F(BirthEmissionTest, TheFirstTwoChildrenCarryTheirFractionInTheParticleTheThirdRebuildsItFromItsRates)
{
    // Equal rates, so any difference between the children comes from how their fraction is kept.
    ParticleSystem* children[3] = {Child(13.0f), Child(13.0f), Child(13.0f)};
    // The first two places go by instance id and not by the order in which the children were
    // added.
    std::sort(children, children + 3, [](ParticleSystem* a, ParticleSystem* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // 2.05 s into the life, 1.3 particles a step: the first two carry 0.3,
    // then 0.6; the third starts each step from frac(13 t): 0.65, then 0.95.
    parent->GetParticles().agePercent[0] = 51.25f;
    // In the second step the first two reach 0.3 + 1.3 = 1.6 and emit 1. The third reaches 0.95 +
    // 1.3 = 2.25 and emits 2.
    const uint64_t expected[2][3] = {{1, 1, 1}, {1, 1, 2}};
    for (int step = 0; step < 2; ++step)
    {
        SCOPED_TRACE(step);
        // BirthOf returns the first match, so a record of the step before would hide the new one.
        gBirths.clear();
        Step(0.1f);
        for (int k = 0; k < 3; ++k)
        {
            const RecordedBirth* birth = BirthOf(children[k]);
            ASSERT_NE(birth, nullptr) << k;
            EXPECT_EQ(birth->n, expected[step][k]) << k;
        }
        ParticleSystemParticles& p = parent->GetParticles();
        ASSERT_EQ(p.numEmitAccumulators, 2);
        EXPECT_NEAR(p.emitAccumulator[0][0], step == 0 ? 0.3f : 0.6f, 1e-4f);
        EXPECT_NEAR(p.emitAccumulator[1][0], step == 0 ? 0.3f : 0.6f, 1e-4f);
    }
}

TEST_F(BirthEmissionTest, TheChildsDelayIsItsCurveAtTimeZeroWithTheParentsOwnRandomValueInEveryState)
{
    // The share of the way from the lower to the upper delay. It comes from the parent particle's
    // seed, so the same particle gets the same delay in each step.
    const float r = RandomFromSeed(kSeed, kDelaySeed);
    struct Case
    {
        const char* name;
        void (*set)(MinMaxCurve&);
        float delay; // expected, before r
        float spread; // times r
    };
    const Case cases[] = {
        {"constant", [](MinMaxCurve& c) { c.Reset(kMinMaxCurveScalar, 0.5f); }, 0.5f, 0.0f},
        {"two constants",
         [](MinMaxCurve& c) {
             // The delay lies between 0.2 and 0.6, which gives 0.2 + 0.4 * r.
             c.Reset(kMinMaxCurveTwoScalars, 0.6f);
             c.SetMinScalar(0.2f);
         },
         0.2f, 0.4f},
        {"curve",
         [](MinMaxCurve& c) {
             // The scalar 2 multiplies the curve: 0.3 at time 0 becomes a delay of 0.6. The last
             // key's 0.9 plays no part, which shows that the curve is read at its start.
             c.Reset(kMinMaxCurveCurve, 2.0f);
             SetTwoKeys(c.GetMaxCurve().curve, 0.3f, 0.9f);
             c.Rebuild();
         },
         0.6f, 0.0f},
        {"two curves",
         [](MinMaxCurve& c) {
             // At time 0 the curves give 0.1 and 0.5, so the delay is 0.1 + 0.4 * r. Their values
             // at time 1 are different and must not show.
             c.Reset(kMinMaxCurveTwoCurves, 1.0f);
             SetTwoKeys(c.GetMinCurve().curve, 0.1f, 0.2f);
             SetTwoKeys(c.GetMaxCurve().curve, 0.5f, 0.1f);
             c.Rebuild();
         },
         0.1f, 0.4f},
        {"curve beyond the optimized form",
         [](MinMaxCurve& c) {
             c.Reset(kMinMaxCurveCurve, 1.0f);
             std::vector<Keyframe> keys;
             // Eleven keys in a zigzag go beyond the optimized form. Even keys hold 0.35, so that
             // is the value at time 0.
             for (int k = 0; k <= 10; ++k)
                 keys.push_back(Keyframe(0.1f * float(k), k % 2 ? 0.9f : 0.35f));
             c.GetMaxCurve().curve.Assign(keys.data(), keys.data() + keys.size());
             c.Rebuild();
         },
         0.35f, 0.0f},
    };
    // One child serves all cases and just its delay changes. At 100 a second a step of 0.1 s makes
    // 10 particles, so a birth is sure to be recorded.
    ParticleSystem* child = Child(100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.set(child->GetReadOnlyState().startDelay);
        if (std::string(c.name) == "curve")
        {
            // Confirms that this case really takes the optimized form and the later one does not;
            // otherwise both could pass through the same evaluation unnoticed.
            EXPECT_TRUE(child->GetReadOnlyState().startDelay.IsOptimized());
        }
        if (std::string(c.name) == "curve beyond the optimized form")
        {
            EXPECT_FALSE(child->GetReadOnlyState().startDelay.IsOptimized());
        }
        gBirths.clear();
        // Set again for each case, because the step before moved the age on to 52.5 percent.
        parent->GetParticles().agePercent[0] = 50.0f;
        Step(0.1f);
        const RecordedBirth* birth = BirthOf(child);
        ASSERT_NE(birth, nullptr);
        // An age of 50 percent is 0.5, and each second of delay takes 0.25 off it. The constant
        // delay of 0.5 s gives 0.5 - 0.125 = 0.375.
        EXPECT_NEAR(birth->normEnd, 0.5f - 0.25f * (c.delay + c.spread * r), 1e-5f);
    }
}
} // namespace SubModuleTests
