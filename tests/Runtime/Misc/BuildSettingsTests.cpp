/*
 * Tests reading, writing and using build settings, with serialized bytes put together by hand.
 * SettingsData appends single fields, MakeSettings arranges them in stored order, and the
 * fixture's Read and Write pass a registered BuildSettings through the binary transfers. Reading
 * can refuse data by its version and end the process, so a hook records the exit status instead
 * and lets the test go on. The last tests derive level file names, build indices and shortened
 * paths from scene paths.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Serialized build settings written field by field.
class SettingsData
{
public:
    void Int(int32_t value) { Bytes(&value, 4); }
    void Byte(uint8_t value) { Bytes(&value, 1); }
    // Pads with zeros to a multiple of four, counted from the start of the buffer: 5 bytes become
    // 8, and 8 stay 8.
    void Align()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
    }
    // Stored as length, characters without a terminator, then padding. "cardboard" takes 4 + 9 + 3
    // = 16 bytes and "None" takes 4 + 4 = 8.
    void String(const char* text)
    {
        const int32_t length = static_cast<int32_t>(strlen(text));
        Int(length);
        Bytes(text, static_cast<size_t>(length));
        Align();
    }
    void Strings(const std::vector<const char*>& texts)
    {
        Int(static_cast<int32_t>(texts.size()));
        for (const char* text : texts)
            String(text);
        // Each string already ends on a multiple of four, so this adds nothing; it keeps the
        // array's own closing alignment visible.
        Align();
    }
    // Sixteen bytes counting up from the seed, so the first byte is enough to tell which hash
    // ended up where.
    void Hash(uint8_t seed)
    {
        for (uint8_t i = 0; i < 16; ++i)
            Byte(static_cast<uint8_t>(seed + i));
    }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    std::vector<uint8_t> m_Bytes;
};

// One class hash as stored: the class id, with -1 for no class, and the seed for
// SettingsData::Hash.
struct StoredClassHash
{
    int32_t classID;
    uint8_t hashSeed;
};

constexpr int32_t kUnregisteredClassID = 987654;

// Everything up to and including the version, with distinct values in every
// byte that has a place of its own.
void WriteFieldsThroughVersion(SettingsData& data, const char* version, const std::vector<const char*>& scenes)
{
    data.Strings(scenes);
    data.Strings({"NativePlugin"});
    data.Strings({"cardboard", "None"});
    data.Strings({});
    data.Int(0x11111111);
    data.Int(0x22222222);
    data.Int(0x33333333);
    data.Int(0x44444444);
    // Values other than 0 and 1 make sure the bytes are kept as they are: the round trip fails if
    // 0xA1 or 2 comes back as 1. Fifteen bytes leave one byte of padding.
    const uint8_t switches[15] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 1, 0, 2, 0xB8, 1, 0, 1, 1};
    data.Bytes(switches, sizeof(switches));
    data.Align();
    data.String(version);
}

// The stream carries no field names, so these writes must stay in the order the reader takes them.
SettingsData MakeSettings(const char* version, const std::vector<StoredClassHash>& classHashes, const std::vector<const char*>& scenes = {"Assets/Main.quarn"})
{
    SettingsData data;
    WriteFieldsThroughVersion(data, version, scenes);
    data.String("token-xyz");
    data.Int(static_cast<int32_t>(classHashes.size()));
    for (const StoredClassHash& entry : classHashes)
    {
        data.Int(entry.classID);
        data.Hash(entry.hashSeed);
    }
    // Two script entries of two hashes each: 0x50 with 0x60, then 0x10 with 0x20. The first entry
    // has the larger bytes, so sorting them by mistake would show.
    data.Int(2);
    data.Hash(0x50);
    data.Hash(0x60);
    data.Hash(0x10);
    data.Hash(0x20);
    // Three graphics API values; the negative one checks that the sign survives.
    data.Int(3);
    data.Int(11);
    data.Int(8);
    data.Int(-4);
    data.Align();
    return data;
}

std::vector<int32_t> gExitStatuses;

// Returns instead of ending the process, so the code after a refusal still runs and the test can
// look at the result.
void RecordExit(int32_t status)
{
    gExitStatuses.push_back(status);
}

class BuildSettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gExitStatuses.clear();
        // Has to be in place before the first Read, or a refused version would end the test
        // program.
        SetProcessExitHook(&RecordExit);
        m_Settings = NewRegisteredObject<BuildSettings>();
    }

    void TearDown() override
    {
        ResetProcessExitHookForTests();
        ObjectModelTest::TearDown();
    }

    void Read(const std::vector<uint8_t>& bytes) { Read(bytes.data(), bytes.size()); }
    // Taking a pointer and a size lets the truncation test offer only the front part of a buffer.
    void Read(const uint8_t* bytes, size_t size)
    {
        BinaryReadTransfer reader(0, bytes, size);
        m_Settings->VirtualTransfer(reader);
    }

    std::vector<uint8_t> Write()
    {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        BinaryWriteTransfer writer(0, out);
        m_Settings->VirtualTransfer(writer);
        // Comes before the copy, so the vector is built from finished output.
        writer.CompleteWriting();
        return std::vector<uint8_t>(out.begin(), out.end());
    }

    BuildSettings* m_Settings = nullptr;
};

TEST_F(BuildSettingsTest, RegisteredAsGlobalManagerInSlot10)
{
    const Type* type = BuildSettings::GetClassType();
    EXPECT_EQ(FindTypeByClassIDGlobal(141), type);
    EXPECT_EQ(type->GetBaseClass(), GlobalGameManager::GetClassType());
    EXPECT_STREQ(type->GetModuleName(), "Core");
    EXPECT_STREQ(m_Settings->GetName(), "BuildSettings");
    EXPECT_EQ(GetGameManagerTable().types[kManagerBuildSettings], type);

    // Registering the object doesn't make it the manager; the accessor stays null until the slot
    // is set.
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    SetManagerAtIndex(kManagerBuildSettings, m_Settings);
    EXPECT_EQ(GetBuildSettingsPtr(), m_Settings);
    EXPECT_EQ(&GetBuildSettings(), m_Settings);
    // Destroying the manager also empties its slot. The fixture's pointer is cleared because it
    // would dangle.
    DestroySingleObject(m_Settings);
    m_Settings = nullptr;
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
}

TEST_F(BuildSettingsTest, Defaults)
{
    EXPECT_TRUE(m_Settings->HasShadows());
    EXPECT_TRUE(m_Settings->HasSoftShadows());
    EXPECT_TRUE(m_Settings->HasLocalLightShadows());
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching());
    EXPECT_TRUE(m_Settings->IsDebugBuild());
    EXPECT_TRUE(m_Settings->UsesOnMouseEvents());
    EXPECT_FALSE(m_Settings->HasClusterRendering());
    EXPECT_EQ(m_Settings->GetVersion(), "1.6.0");
    EXPECT_FALSE(m_Settings->GetBuildGUID().IsValid());
    EXPECT_EQ(m_Settings->GetScenes().size(), 0u);
    EXPECT_EQ(m_Settings->GetGraphicsAPIs().size(), 0u);
}

TEST_F(BuildSettingsTest, ReadThenWriteReproducesTheBytes)
{
    // Sorted already: no class, a registered class, this class, an unregistered id.
    const SettingsData data = MakeSettings("2026.1.0f1", {{-1, 0x01}, {78, 0x02}, {141, 0x03}, {141, 0x04}, {kUnregisteredClassID, 0x05}},
                                           {"Assets/Scenes/Main.quarn", "Assets/Odd.q"});
    ScopedLogCapture log;
    Read(data.m_Bytes);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(gExitStatuses.empty());
    // Holds only because the class hashes were given in sorted order. Reading sorts them, so an
    // unsorted list would be written back in a different order.
    EXPECT_EQ(Write(), data.m_Bytes);

    EXPECT_EQ(m_Settings->GetScenes().size(), 2u);
    EXPECT_EQ(m_Settings->GetEnabledVRDevices()[1], "None");
    EXPECT_EQ(m_Settings->GetBuildGUID(), GUID(0x11111111, 0x22222222, 0x33333333, 0x44444444));
    EXPECT_TRUE(m_Settings->HasShadows());
    EXPECT_FALSE(m_Settings->HasSoftShadows());
    EXPECT_TRUE(m_Settings->HasLocalLightShadows()); // stored as 2
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching());
    EXPECT_FALSE(m_Settings->IsDebugBuild());
    EXPECT_TRUE(m_Settings->HasClusterRendering());
    EXPECT_EQ(m_Settings->GetAuthToken(), "token-xyz");
    ASSERT_EQ(m_Settings->GetScriptHashes().size(), 2u);
    uint8_t scriptBytes[16];
    // Rebuilds the sixteen bytes that Hash(0x50) wrote, 0x50 to 0x5F.
    for (uint8_t i = 0; i < 16; ++i)
        scriptBytes[i] = static_cast<uint8_t>(0x50 + i);
    EXPECT_EQ(m_Settings->GetScriptHashes()[0].script, Hash128FromBytes(scriptBytes, 16));
    ASSERT_EQ(m_Settings->GetGraphicsAPIs().size(), 3u);
    EXPECT_EQ(m_Settings->GetGraphicsAPIs()[2], -4);
}

TEST_F(BuildSettingsTest, ClassIDsResolveToClassesPlaceholdersOrNone)
{
    Read(MakeSettings("5.6.0f3", {{-1, 0x01}, {78, 0x02}, {kUnregisteredClassID, 0x03}}).m_Bytes);
    const dynamic_array<ClassHashEntry>& hashes = m_Settings->GetRuntimeClassHashes();
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[0].type, nullptr);
    EXPECT_EQ(hashes[1].type, TagManager::GetClassType());
    ASSERT_NE(hashes[2].type, nullptr);
    EXPECT_EQ(hashes[2].type->GetPersistentTypeID(), kUnregisteredClassID);
    // The unknown id gets a placeholder type, and asking again returns the same one. The plain
    // lookup below still finds nothing, so a placeholder doesn't count as a registered class.
    EXPECT_EQ(hashes[2].type, FindOrCreateTypeByClassIDGlobal(kUnregisteredClassID));
    EXPECT_EQ(FindTypeByClassIDGlobal(kUnregisteredClassID), nullptr);
}

TEST_F(BuildSettingsTest, ClassHashesEndSortedByClassThenHash)
{
    // Ids and hashes are both out of order, with two ids repeated. The pair for 141 arrives as
    // 0x09, 0x02 and must end as 0x02, 0x09, and the unregistered id moves from second place to
    // last.
    Read(MakeSettings("5.6.0f3", {{141, 0x09}, {kUnregisteredClassID, 0x01}, {-1, 0x07}, {141, 0x02}, {78, 0x05}, {-1, 0x03}}).m_Bytes);
    const dynamic_array<ClassHashEntry>& hashes = m_Settings->GetRuntimeClassHashes();
    const int32_t expectedIDs[] = {-1, -1, 78, 141, 141, kUnregisteredClassID};
    const uint8_t expectedFirstBytes[] = {0x03, 0x07, 0x05, 0x02, 0x09, 0x01};
    ASSERT_EQ(hashes.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        // A null type stands for no class and is compared as -1, which sorts first.
        EXPECT_EQ(hashes[i].type ? hashes[i].type->GetPersistentTypeID() : -1, expectedIDs[i]) << i;
        uint8_t first = 0;
        memcpy(&first, &hashes[i].hash, 1);
        EXPECT_EQ(first, expectedFirstBytes[i]) << i;
    }
    // The script hashes keep their stored order.
    uint8_t firstScript = 0;
    memcpy(&firstScript, &m_Settings->GetScriptHashes()[0].script, 1);
    EXPECT_EQ(firstScript, 0x50);
}

TEST_F(BuildSettingsTest, VersionGate)
{
    struct Case
    {
        const char* version;
        bool refused;
    };
    // Versions below 5 are refused and 5.0.0 passes even as an alpha. "1.6.0" is refused when the
    // data states it, although the same text is the default.
    const Case cases[] = {
        {"4.7.2f1", true}, {"4.0.0", true}, {"1.6.0", true}, {"5.0.0a1", false}, {"5.0.0b1", false}, {"2026.1.0f1", false},
    };
    for (const Case& c : cases)
    {
        // One settings object serves all the cases, so the recorded exits must be cleared. The
        // refused cases run first, while no class hashes have been read yet, so a size of 0 shows
        // that theirs weren't kept.
        gExitStatuses.clear();
        ScopedLogCapture log;
        Read(MakeSettings(c.version, {{78, 0x01}}).m_Bytes);
        if (c.refused)
        {
            ASSERT_EQ(gExitStatuses.size(), 1u) << c.version;
            EXPECT_EQ(gExitStatuses[0], 1);
            ASSERT_EQ(log.CountContaining("Incompatible build settings."), 1u) << c.version;
            EXPECT_EQ(log.Entry(log.Count() - 1).file, "Runtime/Misc/BuildSettings");
            EXPECT_EQ(m_Settings->GetRuntimeClassHashes().size(), 0u) << c.version;
        }
        else
        {
            EXPECT_TRUE(gExitStatuses.empty()) << c.version;
            EXPECT_EQ(log.Count(), 0u) << c.version;
            EXPECT_EQ(m_Settings->GetRuntimeClassHashes().size(), 1u) << c.version;
        }
    }
}

TEST_F(BuildSettingsTest, TheDefaultVersionNeverRefusesData)
{
    // Data that stops before the version: the reader reports it, and the
    // default "1.6.0" left in place must not end the process.
    SettingsData data;
    // Two complete lists, the second one empty, and then the data ends.
    data.Strings({"Assets/A.quarn"});
    data.Strings({});
    ScopedLogCapture log;
    Read(data.m_Bytes);
    EXPECT_TRUE(gExitStatuses.empty());
    EXPECT_EQ(log.CountContaining("Incompatible build settings."), 0u);
    EXPECT_GE(log.CountContaining("is corrupted"), 1u);
    EXPECT_EQ(m_Settings->GetVersion(), "1.6.0");
}

TEST_F(BuildSettingsTest, AnOldVersionIsRefusedEvenWhenTheRestIsMissing)
{
    SettingsData data;
    WriteFieldsThroughVersion(data, "4.6.1f1", {"Assets/A.quarn"});
    ScopedLogCapture log;
    // The data stops right after the version, so the refusal has to come from the version alone
    // and not wait for the fields behind it.
    Read(data.m_Bytes);
    ASSERT_EQ(gExitStatuses.size(), 1u);
    EXPECT_EQ(gExitStatuses[0], 1);
    EXPECT_EQ(log.CountContaining("Incompatible build settings."), 1u);
}

TEST_F(BuildSettingsTest, MalformedCountsFailCleanly)
{
    const SettingsData good = MakeSettings("2026.1.0f1", {{78, 0x01}});
    ScopedConsoleCapture console; // hundreds of expected read errors
    // No buffer here can hold either count: -1 is no valid length, and 0x7FFFFFFF is the largest
    // positive one.
    const int32_t badCounts[] = {-1, 0x7FFFFFFF};
    for (const int32_t bad : badCounts)
    {
        std::vector<uint8_t> bytes = good.m_Bytes;
        // The scene list is written first, so its count is the first four bytes.
        memcpy(bytes.data(), &bad, 4); // the scene count
        ScopedLogCapture log;
        Read(bytes);
        EXPECT_GE(log.CountContaining("is corrupted"), 1u) << bad;
        EXPECT_TRUE(gExitStatuses.empty()) << bad;
    }
    // Every truncation of good data is refused by the reader without a crash.
    for (size_t size = 0; size < good.m_Bytes.size(); ++size)
    {
        ScopedLogCapture log;
        Read(good.m_Bytes.data(), size);
        // Some cuts fall inside the version text. A partly read "2026.1.0f1" must not pass for an
        // old version, and since the list isn't cleared, a single exit would fail every later size
        // too.
        EXPECT_TRUE(gExitStatuses.empty()) << size;
    }
}

TEST_F(BuildSettingsTest, LevelFileNamesFollowTheScenes)
{
    dynamic_array<core::string>& scenes = m_Settings->GetScenesForEditing();
    for (const char* path : {"Assets/A.quarn", "Assets/B.quarn", "Assets/C.quarn"})
        scenes.push_back(core::string(path));
    // The names are built in AwakeFromLoad, not when scenes are added, so a valid index still
    // gives empty text here.
    EXPECT_EQ(m_Settings->GetLevelFileName(0), "");
    m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(m_Settings->GetLevelFileNameCount(), 3u);
    EXPECT_EQ(m_Settings->GetLevelFileName(0), "level0");
    EXPECT_EQ(m_Settings->GetLevelFileName(1), "level1");
    EXPECT_EQ(m_Settings->GetLevelFileName(2), "level2");
    // An index past the end or below zero gives empty text.
    EXPECT_EQ(m_Settings->GetLevelFileName(3), "");
    EXPECT_EQ(m_Settings->GetLevelFileName(-1), "");

    scenes.resize(1);
    // Builds the list anew: after shrinking from three scenes to one, "level1" must be gone.
    m_Settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(m_Settings->GetLevelFileNameCount(), 1u);
    EXPECT_EQ(m_Settings->GetLevelFileName(1), "");
}

TEST_F(BuildSettingsTest, SceneBuildIndex)
{
    dynamic_array<core::string>& scenes = m_Settings->GetScenesForEditing();
    // The position in this list is the build index. It holds two scenes named Main, one path
    // without an extension and one with a dot in a directory name.
    for (const char* path : {"Assets/Scenes/Main.quarn", "Assets/Other/Main.quarn", "Levels/Extra.scene", "Assets/Menu", "Assets/v1.2/Intro.quarn"})
        scenes.push_back(core::string(path));
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // A bare name is compared with the file name without its extension, and the first match wins:
    // "Main" gives 0 although scene 1 fits too, and "Main.quarn" gives -1. With a slash, either
    // the whole path or the path without "Assets/" and extension can match.
    const Case cases[] = {
        {"Main", 0},
        {"Scenes/Main", 0},
        {"Other/Main", 1},
        {"Assets/Other/Main.quarn", 1},
        {"assets/Scenes/Main.quarn", 0}, // ASCII letter case is ignored
        {"scenes/MAIN", 0},
        {"Main.quarn", -1},
        {"main", 0},
        {"Extra", 2},
        {"Levels/Extra", 2},
        {"Menu", 3},
        {"Intro", 4},
        {"v1.2/Intro", 4},
        {"Missing", -1},
        {"Scenes/Missing", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Settings->GetSceneBuildIndex(c.name), c.index) << c.name;
}

TEST(BuildSettingsPathTest, ScenePathWithoutAssetsPrefix)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The prefix goes in any letter case, but only as a whole directory name, so "AssetsX" stays.
    // Only the last extension is cut, so "a.b.c" becomes "a.b", and the dot in "dir.v2" isn't
    // taken for one.
    const Case cases[] = {
        {"Assets/Scenes/Main.quarn", "Scenes/Main"},
        {"assets/A.b", "A"},
        {"ASSETS/x/y.z", "x/y"},
        {"AssetsX/a.b", "AssetsX/a"},
        {"Assets", ""},
        {"Assets/", ""},
        {"Other/a.b.c", "Other/a.b"},
        {"Assets/dir.v2/file", "dir.v2/file"},
        {"Ass", "Ass"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildSettings::GetScenePathWithoutAssetsPrefix(c.path), c.expected) << c.path;
}
}
