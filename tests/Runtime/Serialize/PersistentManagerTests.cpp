// The persistent manager over real files in a temporary folder: paths and
// streams, identities, unloading, and loading with integration. The tests
// play the loading thread themselves.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedProbe.h"

namespace
{
// One object to write. The two reference fields are 0 when there is no reference; {1, 10, 1, 2} is
// path ID 1 with level 10, referring to path ID 2 in the first external.
struct ProbeSpec
{
    int64_t pathID;
    int32_t level;
    int32_t otherFileID = 0;
    int64_t otherPathID = 0;
};

// Registered as abstract and without a factory, so its class ID is known but no object of it can
// be produced.
Type gAbstractProbeType;
constexpr int32_t kAbstractProbeClassID = 5405;

class PersistentManagerTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        RegisterSerializedProbe();
        RegisterRuntimeType(MakeTypeRegistration(&gAbstractProbeType, SerializedProbe::GetClassType(), "AbstractProbe", "",
                                                 kAbstractProbeClassID, sizeof(SerializedProbe), true));
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SerializedProbe::ResetCounters();
        char pattern[] = "/tmp/persistent-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
        m_Tree = std::make_unique<TypeTree>(kMemTypeTree);
        BuildProbeTree(*m_Tree);
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(m_Manager.get());
    }
    void TearDown() override
    {
        // The base tear-down runs while the manager is still in place. The global pointer is
        // cleared before the manager is destroyed, so it does not dangle.
        ObjectModelTest::TearDown();
        SetPersistentManager(nullptr);
        m_Manager.reset();
        m_Tree.reset();
        std::filesystem::remove_all(m_Folder);
    }

    // Writes a file of probes (externals by name) and maps the name to it.
    std::string WriteProbes(const std::string& name, const std::vector<ProbeSpec>& probes,
                            const std::vector<std::string>& externals = {})
    {
        // Every probe is given the file's name as its own object name; the specs differ in path
        // ID, level and reference.
        std::vector<ProbeFileObject> objects;
        for (const ProbeSpec& probe : probes)
            objects.push_back({probe.pathID, WriteProbeData(name.c_str(), probe.level, 1.0f, probe.otherFileID, probe.otherPathID)});
        return WriteBytes(name, WriteProbeFile(*m_Tree, objects, externals));
    }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Tests use the short name, and the mapping leads the manager to the temporary folder. The
        // stream closes on return, so the bytes are on disk before a test opens the file.
        m_Manager->SetPathRemap(name.c_str(), path.c_str());
        return path;
    }
    // Gives the identity without loading the object. The file need not exist either, as c.assets
    // shows below.
    int32_t IDOf(const char* name, int64_t pathID) { return m_Manager->GetInstanceIDFromPathAndLocalID(name, pathID); }

    std::string m_Folder;
    std::unique_ptr<TypeTree> m_Tree;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(PersistentManagerTest, PathsIgnoreCaseAndRemapsKeepTheFirstMapping)
{
    // With true an unknown path is added and gets an index; with false it is only looked up, and
    // -1 means unknown.
    const int32_t mixed = m_Manager->InsertPathName("Data/SharedAssets0.assets", true);
    EXPECT_EQ(mixed, m_Manager->InsertPathName("data/sharedassets0.assets", true));
    EXPECT_EQ(-1, m_Manager->InsertPathName("data/other.assets", false));
    // The spelling of the first insertion is kept, though the lookup ignores case.
    EXPECT_STREQ("Data/SharedAssets0.assets", m_Manager->GetPathName(mixed).c_str());

    m_Manager->SetPathRemap("level0", "/first");
    m_Manager->SetPathRemap("level0", "/second");
    EXPECT_STREQ("/first", m_Manager->GetActualPath("level0").c_str());
    // An empty target removes the mapping, whereas the second mapping above was ignored because
    // one was already present.
    m_Manager->SetPathRemap("level0", "");
    EXPECT_STRNE("/first", m_Manager->GetActualPath("level0").c_str());
}

TEST_F(PersistentManagerTest, ReferencesConvertThroughTheStreamsMaps)
{
    WriteProbes("a.assets", {{1, 1}}, {"b.assets"});
    WriteProbes("b.assets", {{1, 2}});
    const int32_t a = m_Manager->InsertPathName("a.assets", true);
    // Opening the stream reads its list of externals, and that is what makes b.assets known to the
    // lookup below.
    ASSERT_NE(nullptr, m_Manager->GetStream(a));
    const int32_t b = m_Manager->InsertPathName("b.assets", false);
    ASSERT_GE(b, 0) << "opening a stream learns its externals";
    struct Case
    {
        LocalObjectRef ref;
        int32_t expected;
    };
    // Path ID 0 is null whatever the file ID says. File ID 0 is the file itself and 1 its first
    // external; a.assets has one external, so file ID 2 is out of range and gives 0 too.
    const Case cases[] = {
        {{0, 0}, 0},
        {{1, 0}, 0},
        {{0, 1}, IDOf("a.assets", 1)},
        {{1, 1}, IDOf("b.assets", 1)},
        {{2, 1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_Manager->LocalIdentifierToInstanceID(a, c.ref)) << c.ref.fileID << "/" << c.ref.pathID;

    // Written into a: its own objects are fileID 0, b's the first external.
    m_Manager->SetWritingStream(a);
    EXPECT_EQ((LocalObjectRef{0, 1}), m_Manager->InstanceIDToLocalIdentifier(IDOf("a.assets", 1)));
    EXPECT_EQ((LocalObjectRef{1, 1}), m_Manager->InstanceIDToLocalIdentifier(IDOf("b.assets", 1)));
    // An instance ID the manager does not know is written as the null reference.
    EXPECT_EQ((LocalObjectRef{}), m_Manager->InstanceIDToLocalIdentifier(12345678));
    // The file already has b.assets as external 1, so c.assets becomes external 2 and the path ID
    // 4 is kept.
    const LocalObjectRef added = m_Manager->InstanceIDToLocalIdentifier(IDOf("c.assets", 4));
    EXPECT_EQ((LocalObjectRef{2, 4}), added) << "a file not yet referred to becomes the next external";
}

TEST_F(PersistentManagerTest, ExternalsOutsideTheDataFolderAreRefused)
{
    // Object 1 refers into the first external and object 2 into the second, so each refused path
    // has a reference that depends on it.
    WriteProbes("a.assets", {{1, 1, 1, 1}, {2, 2, 2, 1}}, {"../outside.assets", "~/home.assets"});
    ScopedLogCapture capture;
    SerializedProbe* probe = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(IDOf("a.assets", 1)).Resolve());
    ASSERT_NE(nullptr, probe);
    // A reference into a refused external turns into null, while the object holding it still
    // loads.
    EXPECT_EQ(0, probe->m_Other);
    EXPECT_EQ(1u, capture.CountContaining("'../outside.assets'"));
    // Only object 1 was resolved, yet the second path is reported as well: the externals are
    // checked for the file, not for each reference.
    EXPECT_EQ(1u, capture.CountContaining("'~/home.assets'"));
    // The refused path was not added to the known paths either.
    EXPECT_EQ(-1, m_Manager->InsertPathName("../outside.assets", false));
}

TEST_F(PersistentManagerTest, AFailedFileIsReportedOnceUntilItsStreamIsUnloaded)
{
    // The bytes are all 0xFF, so the metadata size reads as 0xFFFFFFFF, far more than the 40 bytes
    // present.
    WriteBytes("broken.assets", std::vector<uint8_t>(40, 0xFF));
    const int32_t index = m_Manager->InsertPathName("broken.assets", true);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, m_Manager->GetStream(index));
    // The second attempt fails as well but adds no message, so the count below is still 2.
    EXPECT_EQ(nullptr, m_Manager->GetStream(index));
    // The report: the failed check, then the general message.
    EXPECT_EQ(2u, capture.Count());
    EXPECT_EQ(1u, capture.CountContaining("broken.assets' is invalid: metadata size is 0xFFFFFFFF."));
    // Unloading the stream also forgets the failure, so the next attempt opens the file again and
    // logs its two messages once more, 4 in all.
    m_Manager->UnloadStream("broken.assets");
    EXPECT_EQ(nullptr, m_Manager->GetStream(index));
    EXPECT_EQ(2u, capture.CountContaining("Unknown error occurred while loading"));
    EXPECT_EQ(4u, capture.Count());
}

TEST_F(PersistentManagerTest, ResolvingLoadsReferencesAcrossFilesAndAwakesThem)
{
    WriteProbes("a.assets", {{1, 10, 1, 2}}, {"b.assets"});
    WriteProbes("b.assets", {{1, 20}, {2, 21}});
    const int32_t first = IDOf("a.assets", 1);
    SerializedProbe* probe = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(first).Resolve());
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(10, probe->m_Level);
    EXPECT_TRUE(probe->IsPersistent());
    const int32_t other = IDOf("b.assets", 2);
    EXPECT_EQ(other, probe->m_Other);
    EXPECT_EQ(nullptr, Object::IDToPointer(other)) << "a reference loads when it is resolved";
    SerializedProbe* target = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(probe->m_Other).Resolve());
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(21, target->m_Level);
    // Both objects were awakened as they were resolved, the referring one first.
    EXPECT_EQ(SerializedProbe::sAwoken, (std::vector<int32_t>{first, other}));
    EXPECT_EQ(0u, m_Manager->GetLoadingCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf("b.assets", 1))) << "nothing asked for it";
}

TEST_F(PersistentManagerTest, PendingReferencesLoadInFileAndPathOrder)
{
    // The references run crosswise: object 1 names path ID 2 and object 2 names path ID 1. Reading
    // them as they were met would give 21 before 20, so the expected levels show the sorting.
    WriteProbes("a.assets", {{1, 10, 1, 2}, {2, 11, 1, 1}}, {"b.assets"});
    WriteProbes("b.assets", {{1, 20}, {2, 21}});
    // The whole file with its references produced at once: they are read
    // after the file, sorted by file and pathID.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("a.assets", nullptr, nullptr, -1, kPreallocateReferences, nullptr));
    EXPECT_EQ(SerializedProbe::sReadLevels, (std::vector<int32_t>{10, 11, 20, 21}));
    // Two objects of the file and two referenced ones are read but not integrated, so none of them
    // has awakened yet.
    EXPECT_EQ(4u, m_Manager->GetLoadingCount());
    m_Manager->IntegrateAllObjects();
    EXPECT_EQ(4u, SerializedProbe::sAwoken.size());
}

TEST_F(PersistentManagerTest, LoadObjectTakesWhatTheLoadingThreadRead)
{
    WriteProbes("a.assets", {{1, 10}});
    const int32_t id = IDOf("a.assets", 1);
    m_Manager->LoadObjectsThreaded(&id, 1, nullptr, true);
    // Finds objects that have been read and wait for integration, which the general lookup by ID
    // does not show yet.
    Object* read = m_Manager->FindLoadedObject(id);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "not integrated yet";
    EXPECT_TRUE(SerializedProbe::sAwoken.empty());
    // Emptied here, so that any entry found at the end would come from a second read during
    // LoadObject.
    SerializedProbe::sReadLevels.clear();
    // The very object read before is handed out, now registered and awakened.
    EXPECT_EQ(read, m_Manager->LoadObject(id));
    EXPECT_EQ(read, Object::IDToPointer(id));
    EXPECT_EQ(SerializedProbe::sAwoken, (std::vector<int32_t>{id}));
    EXPECT_TRUE(SerializedProbe::sReadLevels.empty()) << "not read again";
}

// A scene's objects read on the loading thread wait for their operation to
// extract them: a synchronous load on the main thread in between integrates
// only what it read itself (it used to awaken them outside their scene, and
// the scene then integrated nothing).
TEST_F(PersistentManagerTest, AMainThreadLoadLeavesTheLoadingThreadsObjectsToTheirOperation)
{
    WriteProbes("scene.assets", {{1, 10}, {2, 11}});
    WriteProbes("b.assets", {{1, 20}});
    const ThreadId previousMain = GetMainThreadID();
    // Declares the test's thread to be the main one, so the loader counts as another thread. The
    // earlier ID is put back at the end.
    SetMainThreadID(GetCurrentThreadID());
    // The IDs given to these path IDs come back in ids at the same positions and are used later to
    // extract the two objects.
    const int64_t paths[] = {1, 2};
    int32_t ids[] = {0, 0};
    std::thread loader([&] { EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("scene.assets", paths, ids, 2, 0, nullptr)); });
    // The thread is joined before the load below, so the count of waiting objects is settled.
    loader.join();
    ASSERT_EQ(2u, m_Manager->GetLoadingCount());

    Object* other = m_Manager->LoadObject(IDOf("b.assets", 1));
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(SerializedProbe::sAwoken, (std::vector<int32_t>{IDOf("b.assets", 1)}));
    EXPECT_EQ(2u, m_Manager->GetLoadingCount()) << "the scene's objects are still its operation's";
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Moves the scene's two objects out of the loading set into the queue, as their own operation
    // would. They are registered before the queue awakens them.
    m_Manager->ExtractToAwakeQueue(ids, 2, queue);
    EXPECT_EQ(2u, queue.GetCount());
    queue.RegisterAll();
    queue.AwakeAll();
    // The one from b.assets and the two of the scene.
    EXPECT_EQ(3u, SerializedProbe::sAwoken.size());
    SetMainThreadID(previousMain);
}

// The main thread looks the file's ids up while a loading thread reads the
// file and registers its objects in the id map (the lookups used to read the
// map unlocked beside the inserts: ThreadSanitizer's report).
TEST_F(PersistentManagerTest, IDsLookedUpDuringAThreadedLoadFindEachObjectOnceItIsRegistered)
{
    constexpr int kObjects = 300;
    std::vector<ProbeSpec> probes;
    for (int i = 1; i <= kObjects; ++i)
        probes.push_back({i, i});
    WriteProbes("many.assets", probes);
    // The IDs are made before the thread starts, so the loop below does nothing but look them up.
    std::vector<int32_t> ids;
    for (int i = 1; i <= kObjects; ++i)
        ids.push_back(IDOf("many.assets", i));
    const ThreadId previousMain = GetMainThreadID();
    SetMainThreadID(GetCurrentThreadID());
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        // This load also integrates, so objects become visible to the lookups one after another
        // while the loop runs.
        EXPECT_FALSE(m_Manager->LoadFileCompletely("many.assets"));
        loaded.store(true);
    });
    int lookups = 0;
    while (!loaded.load())
    {
        for (int32_t id : ids)
        {
            // The counter moves only when an object is found, and every 64th hit is checked for
            // its type. The other rounds just keep the lookups going.
            if (Object* object = Object::IDToPointer(id); object && ++lookups % 64 == 0)
            {
                EXPECT_TRUE(object->Is<SerializedProbe>());
            }
        }
    }
    loader.join();
    SetMainThreadID(previousMain);
    // By now each ID has to resolve. Level and path ID are equal in this file, so index 0 belongs
    // to level 1.
    for (int i = 0; i < kObjects; ++i)
    {
        const SerializedProbe* probe = dynamic_cast<SerializedProbe*>(Object::IDToPointer(ids[size_t(i)]));
        ASSERT_NE(probe, nullptr) << "path id " << i + 1;
        EXPECT_EQ(probe->m_Level, i + 1);
    }
}

TEST_F(PersistentManagerTest, LoadingDuringAReadIsRefused)
{
    WriteProbes("a.assets", {{1, 10}, {2, 11}});
    // Makes the probe try to load object 2 while it is being read itself.
    SerializedProbe::sLoadDuringRead = IDOf("a.assets", 2);
    ScopedLogCapture capture;
    ASSERT_NE(nullptr, m_Manager->LoadObject(IDOf("a.assets", 1)));
    // The inner load is refused with null, while the outer load of object 1 still succeeds.
    EXPECT_EQ(nullptr, SerializedProbe::sLoadedDuringRead);
    EXPECT_EQ(1u, capture.CountContaining("Recursive Serialization is not supported. You can't dereference a PPtr while loading."));
}

TEST_F(PersistentManagerTest, UnknownIDsLoadNothingAndOpenNothing)
{
    WriteProbes("a.assets", {{1, 10}});
    const int32_t index = m_Manager->InsertPathName("a.assets", true);
    // No file is known for this ID, so the lookup ends before the stream of the one inserted path
    // is opened.
    EXPECT_EQ(nullptr, m_Manager->LoadObject(424242));
    EXPECT_FALSE(m_Manager->IsStreamOpen(index));
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreNeverReadAgainAndKeepTheirStream)
{
    WriteProbes("a.assets", {{1, 10}});
    WriteProbes("b.assets", {{1, 20}});
    const int32_t id = IDOf("a.assets", 1);
    Object* object = m_Manager->LoadObject(id);
    ASSERT_NE(nullptr, object);
    // Opens the second stream, so that the unloading below has one to release and one to keep.
    ASSERT_NE(nullptr, m_Manager->LoadObject(IDOf("b.assets", 1)));
    DestroySingleObject(object);
    // The ID stays barred after the destruction, though the file still contains the object.
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(nullptr, m_Manager->LoadObject(id));
    ScopedConsoleCapture console;
    // The stream of b.assets is released, and that of a.assets stays open because one of its
    // objects was destroyed.
    m_Manager->UnloadUnusedStreams();
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n", console.Text());
    EXPECT_TRUE(m_Manager->IsStreamOpen(m_Manager->InsertPathName("a.assets", false)));
    // The destroyed object's pathID gets a new id that still does not load.
    EXPECT_EQ(nullptr, m_Manager->LoadObject(IDOf("a.assets", 1)));
    EXPECT_NE(nullptr, m_Manager->LoadObject(IDOf("b.assets", 1))) << "a released stream reopens";
}

TEST_F(PersistentManagerTest, WholeFileLoadsWithAnIDBlockWhenTheFileIsDense)
{
    WriteProbes("dense.assets", {{1, 1}, {7, 7}});
    WriteProbes("sparse.assets", {{1, 1}, {100000, 2}});
    const int64_t densePaths[] = {1, 7};
    int32_t dense[2] = {};
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("dense.assets", densePaths, dense, 2, kLoadWithIDBlock, nullptr));
    // In an ID block the path ID p gets the block's first ID plus 2 * p. If path ID 1 got 102, the
    // block starts at 100 and path ID 7 has 114, which is first + 14.
    const int32_t first = dense[0] - 2;
    EXPECT_EQ(first + 14, dense[1]);
    Object* seventh = m_Manager->FindLoadedObject(dense[1]);
    ASSERT_NE(nullptr, seventh);
    // Objects read under a block are instances of their own and are not tied to the file.
    EXPECT_FALSE(seventh->IsPersistent());

    const int64_t sparsePaths[] = {1, 100000};
    int32_t sparse[2] = {};
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("sparse.assets", sparsePaths, sparse, 2, kLoadWithIDBlock, nullptr));
    // In a block the two IDs would lie 2 * (100000 - 1) = 199998 apart.
    EXPECT_NE(sparse[0] + 2 * 99999, sparse[1]) << "a sparse file gets one id per object";
    EXPECT_NE(0, sparse[1]);
    m_Manager->IntegrateAllObjects();
    // The call returns true on failure, here for a file that does not exist, which is why
    // successful loads are checked with EXPECT_FALSE.
    EXPECT_TRUE(m_Manager->LoadFileCompletelyThreaded("missing.assets", nullptr, nullptr, -1, 0, nullptr));
}

TEST_F(PersistentManagerTest, ASparseFileLoadedForABlockStillGivesFreshSceneObjects)
{
    // Too sparse for a block: read under ids of their own, yet like a block's
    // objects they are not persistent and a second read makes new ones.
    WriteProbes("sparse-scene.assets", {{1, 1}, {100000, 2}});
    const int64_t paths[] = {1, 100000};
    int32_t first[2] = {};
    int32_t second[2] = {};
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("sparse-scene.assets", paths, first, 2, kLoadWithIDBlock, nullptr));
    // The first pair has not been integrated when the file is read again, so both sets wait in the
    // loading set side by side.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("sparse-scene.assets", paths, second, 2, kLoadWithIDBlock, nullptr));
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(0, first[i]);
        EXPECT_NE(first[i], second[i]);
        for (const int32_t id : {first[i], second[i]})
        {
            Object* object = m_Manager->FindLoadedObject(id);
            ASSERT_NE(nullptr, object);
            EXPECT_FALSE(object->IsPersistent());
        }
    }
    m_Manager->IntegrateAllObjects();
}

TEST_F(PersistentManagerTest, TheMainThreadIntegratesInSlices)
{
    WriteProbes("a.assets", {{1, 1}, {2, 2}});
    LoadProgress progress;
    std::atomic<float> shown{0.0f};
    // The loader writes its progress through this pointer, so the atomic has to outlive the load.
    // It ends at 1.0 although nothing is integrated yet.
    progress.output = &shown;
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("a.assets", nullptr, nullptr, -1, 0, &progress));
    EXPECT_EQ(1.0f, shown.load());
    dynamic_array<int32_t> queue(kMemTempAlloc);
    // Lists the IDs of the objects that wait, so the caller can integrate them one at a time.
    m_Manager->ScheduleIntegration(queue);
    ASSERT_EQ(2u, queue.size());
    for (int32_t id : queue)
    {
        // The loading set is locked before each call to IntegrateObject, and this loop contains no
        // unlock of its own.
        ASSERT_TRUE(m_Manager->TryLockLoadingSet());
        m_Manager->IntegrateObject(id);
        EXPECT_NE(nullptr, Object::IDToPointer(id));
    }
    EXPECT_EQ(2u, SerializedProbe::sAwoken.size());
    EXPECT_EQ(0u, m_Manager->GetLoadingCount());
}

TEST_F(PersistentManagerTest, ReloadReadsTheFileAgain)
{
    WriteProbes("a.assets", {{1, 10}});
    SerializedProbe* probe = static_cast<SerializedProbe*>(m_Manager->LoadObject(IDOf("a.assets", 1)));
    ASSERT_NE(nullptr, probe);
    // Changed in memory only, so getting 10 back shows that the same object was filled from the
    // file again.
    probe->m_Level = 99;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*probe));
    EXPECT_EQ(10, probe->m_Level);
    // Created by the test and stored in no file, so there is nothing to reload from; the call logs
    // an error and returns false.
    SerializedProbe* loose = NewRegisteredObject<SerializedProbe>();
    ScopedLogCapture capture;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*loose));
    EXPECT_EQ(1u, capture.CountContaining("Trying to reload asset from disk that is not stored on disk"));
}
TEST_F(PersistentManagerTest, ResourceImagesAboveTheCapAreRefused)
{
    const std::string path = WriteProbes("a.assets", {{1, 10}});
    std::ofstream(path + ".resG").put('x');
    // Extends the file to one byte above 1 GB (1 << 30) without writing that much data.
    ASSERT_EQ(0, truncate((path + ".resG").c_str(), (1ll << 30) + 1));
    // A small image beside the large one. It causes no message, so the single log entry belongs to
    // the .resG file.
    std::ofstream(path + ".res").put('x');
    ScopedLogCapture capture;
    // An oversized image is left out, but the serialized file itself still opens.
    EXPECT_NE(nullptr, m_Manager->GetStream(m_Manager->InsertPathName("a.assets", true)));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("The resource file '" + path + ".resG' is larger than 1 GB and is not loaded.", capture.Entry(0).message);
}

TEST_F(PersistentManagerTest, ObjectsOfTheBuiltinResourceFileAreHidden)
{
    // The name contains a folder, and an output stream does not create missing folders.
    std::filesystem::create_directories(m_Folder + "/library");
    WriteProbes("library/quarn default resources", {{1, 10}});
    WriteProbes("other.assets", {{1, 10}});
    Object* builtin = m_Manager->LoadObject(IDOf("library/quarn default resources", 1));
    Object* other = m_Manager->LoadObject(IDOf("other.assets", 1));
    ASSERT_NE(nullptr, builtin);
    ASSERT_NE(nullptr, other);
    // Both files hold the same probe, so the different flags come from the file's name alone.
    EXPECT_EQ(0x3Fu, builtin->GetHideFlags());
    EXPECT_EQ(0u, other->GetHideFlags());
}
TEST_F(PersistentManagerTest, ObjectsWithoutAProducibleClassAreNotAvailable)
{
    const std::vector<uint8_t> data = WriteProbeData("x", 1, 1.0f);
    // The last number of each object is its index in the class list: object 1 has the abstract
    // class, and object 2 has 5999, which is not registered.
    WriteBytes("odd.assets", WriteProbeFile(*m_Tree, {{1, data, 0}, {2, data, 1}}, {}, {kAbstractProbeClassID, 5999}));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf("odd.assets", 1))) << "abstract";
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf("odd.assets", 2))) << "unknown class";
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf("odd.assets", 3))) << "not in the file";
    ScopedLogCapture capture;
    // Asking for availability is a plain question, while loading the object of the unknown class
    // gives null and logs the reason.
    EXPECT_EQ(nullptr, m_Manager->LoadObject(IDOf("odd.assets", 2)));
    EXPECT_EQ(1u, capture.CountContaining("Could not produce class with ID 5999.\nThis could be caused by a class being stripped"));
}
} // namespace
