// The sub-emitter list: its records' limits in every transfer kind, what
// older records lacked, the tolerant read of lists of another length, the
// stored layout and type tree, refused counts, and the order of gathering
// with its sort.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Serialize/PPtrTransfer.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Support/LogCapture.h"

namespace SubModuleTests
{
using namespace ParticleSystemTestSupport;
using namespace ParticleTransferSupport;

SubEmitterData Entry(int32_t emitter, int32_t type, int32_t properties = 0, float probability = 1.0f)
{
    SubEmitterData entry;
    entry.emitter.SetInstanceID(emitter);
    entry.type = type;
    entry.properties = properties;
    entry.emitProbability = probability;
    return entry;
}

// A record of an older layout: no "emitProbability".
struct ProbabilityLessRecord
{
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
struct ProbabilityLessModule
{
    static const char* GetTypeString() { return "SubModule"; }
    bool enabled = true;
    dynamic_array<ProbabilityLessRecord> subEmitters{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(subEmitters, "subEmitters");
    }
};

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
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(written, "SubModule");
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
    const Case cases[] = {{-3, -0.5f, 0, 0.0f}, {9, 2.0f, 4, 1.0f}, {2, 0.25f, 2, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SubModule written(kMemTempAlloc);
        written.subEmitters.push_back(Entry(0, c.type, 0, c.probability));
        const dynamic_array<uint8_t> bytes = WriteBinary(written, "SubModule");
        ASSERT_EQ(bytes.size(), 4u + 4u + 24u);
        int32_t storedType;
        float storedProbability;
        std::memcpy(&storedType, bytes.data() + 8 + 12, 4);
        std::memcpy(&storedProbability, bytes.data() + 8 + 20, 4);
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
        remapped.subEmitters.push_back(Entry(0, c.type, 0, c.probability));
        PPtrRemapTransfer remap;
        remap.TransferRoot(remapped, "SubModule");
        for (const SubModule* m : {&binary, &remapped})
        {
            ASSERT_EQ(m->subEmitters.size(), 1u);
            EXPECT_EQ(m->subEmitters[0].type, c.heldType);
            EXPECT_EQ(m->subEmitters[0].emitProbability, c.heldProbability);
        }
        ASSERT_EQ(tolerant.subEmitters.size(), 1u);
        EXPECT_EQ(tolerant.subEmitters[0].type, c.heldType);
    }
    // A stored probability out of range, through the tolerant reader.
    SubModule stored(kMemTempAlloc);
    stored.subEmitters.push_back(Entry(0, 1, 0, 0.5f));
    stored.subEmitters[0].emitProbability = 2.0f; // as data written elsewhere may hold it
    SubModule tolerant(kMemTempAlloc);
    ReadRecordsOfVersion(stored, 3, tolerant);
    ASSERT_EQ(tolerant.subEmitters.size(), 1u);
    EXPECT_EQ(tolerant.subEmitters[0].emitProbability, 1.0f);
}

TEST_F(SubModuleTest, OlderRecordsLoseTheInheritanceBitsTheyDidNotHave)
{
    const int16_t versions[] = {1, 2, 3};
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
    for (int32_t type : {0, 1, 2})
        stored.subEmitters.push_back(ProbabilityLessRecord{PPtr<ParticleSystem>(), type, 2});

    SubModule five(kMemTempAlloc);
    for (int i = 0; i < 5; ++i)
        five.subEmitters.push_back(Entry(0, 4, 1, 0.3f));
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
    emptyRead.subEmitters.push_back(Entry(0, 1));
    ReadBinary(emptyRead, WriteBinary(empty, "SubModule"), "SubModule");
    EXPECT_TRUE(emptyRead.subEmitters.empty());

    ParticleSystem* system = NewSystem();
    SubModule two(kMemTempAlloc);
    two.subEmitters.push_back(Entry(system->GetInstanceID(), 2, 5, 0.75f));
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
    const Expected nodes[] = {{"subEmitters", "vector", -1}, {"Array", "Array", -1}, {"size", "int", 4}, {"data", "SubEmitterData", 24},
                              {"emitter", "PPtr<ParticleSystem>", 12}, {"m_FileID", "int", 4}, {"m_PathID", "SInt64", 8}, {"type", "int", 4},
                              {"properties", "int", 4}, {"emitProbability", "float", 4}};
    const uint64_t first = FindNode(tree, "subEmitters");
    for (size_t k = 0; k < std::size(nodes); ++k)
    {
        const TypeTreeIterator node = tree.Root().AtIndex(first + k);
        EXPECT_STREQ(node.Name(), nodes[k].name);
        EXPECT_STREQ(node.Type(), nodes[k].type);
        EXPECT_EQ(node.GetNode().m_ByteSize, nodes[k].size) << nodes[k].name;
    }
    EXPECT_EQ(tree.Root().AtIndex(first).GetNode().m_MetaFlag & 0xC000u, 0x8000u);
    EXPECT_TRUE(tree.Root().AtIndex(first + 1).GetNode().IsArray());
    EXPECT_EQ(tree.Root().AtIndex(first + 1).GetNode().m_MetaFlag & 0xC000u, 0x4000u);
    EXPECT_EQ(tree.Root().AtIndex(first + 3).GetNode().m_Version, 3);
    EXPECT_EQ(tree.Root().AtIndex(first + 3).GetNode().m_MetaFlag, 0u);
}

TEST_F(SubModuleTest, ACountThatTheBytesCannotHoldIsRefusedAsCorruptionByBothReaders)
{
    SubModule running(kMemTempAlloc);
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(running, "SubModule");
    for (const int32_t count : {-1, 1000000})
    {
        SCOPED_TRACE(count);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_zeroed(30);
        bytes[0] = 1;
        std::memcpy(bytes.data() + 4, &count, 4);
        for (const bool tolerant : {false, true})
        {
            SCOPED_TRACE(tolerant ? "tolerant" : "binary");
            SubModule read(kMemTempAlloc);
            read.subEmitters.push_back(Entry(0, 1));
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
            EXPECT_EQ(capture.CountContaining("is corrupted"), capture.Count());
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
        std::sort(systems.begin(), systems.end(), [](ParticleSystem* a, ParticleSystem* b) { return a->GetInstanceID() < b->GetInstanceID(); });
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
    const std::pair<int32_t, ParticleSystem*> expected[] = {{0, systems[0]}, {0, systems[2]}, {1, systems[1]}, {2, systems[3]}};
    ASSERT_EQ(data.subEmitters.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(data.subEmitters[k].trigger, expected[k].first) << k;
        EXPECT_EQ(data.subEmitters[k].system, expected[k].second) << k;
    }
    const int32_t counts[5] = {2, 1, 1, 0, 0};
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(data.triggerEntryCounts[type], counts[type]) << type;

    // The same system twice for one type gathers once, the earliest entry's
    // values; the same system for another type is an entry of its own.
    sub.subEmitters.clear();
    sub.subEmitters.push_back(Entry(Id(1), 0, 3, 0.3f));
    sub.subEmitters.push_back(Entry(Id(1), 0, 1, 0.8f));
    sub.subEmitters.push_back(Entry(Id(1), 1));
    ParticleSystemUpdateData again(*parent, parent->GetReadOnlyState(), parent->GetState(), 0, 0.1f);
    sub.GatherSubEmitters(again);
    ASSERT_EQ(again.subEmitters.size(), 2u);
    EXPECT_EQ(again.subEmitters[0].probability, 0.3f);
    EXPECT_EQ(again.subEmitters[0].inheritFlags, 3);
    EXPECT_EQ(again.subEmitters[1].trigger, 1);
}

TEST(SortSubEmitterReferences, RandomListsRichInEqualKeysSortUnderAnyBudget)
{
    std::mt19937 random(165);
    for (int trial = 0; trial < 60; ++trial)
    {
        const size_t n = size_t(random() % 301);
        std::vector<SubEmitterData> entries(n);
        for (SubEmitterData& e : entries)
            e = Entry(int32_t(random() % 6) - 2, int32_t(random() % 3));
        std::vector<const SubEmitterData*> references;
        for (const SubEmitterData& e : entries)
            references.push_back(&e);
        std::shuffle(references.begin(), references.end(), random);
        const ptrdiff_t budgets[] = {0, 1, 3, ptrdiff_t(n), 1000};
        const ptrdiff_t budget = budgets[trial % 5];
        std::vector<const SubEmitterData*> sorted = references;
        SortSubEmitterReferences(sorted.data(), sorted.data() + sorted.size(), budget, &CompareSubEmitterReferences);
        SCOPED_TRACE(testing::Message() << n << " references, budget " << budget);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), CompareSubEmitterReferences));
        std::sort(references.begin(), references.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, references) << "the same references";
    }
}
} // namespace SubModuleTests
