// The preference store: kinds kept apart, its JSON file, the atomic save that
// a kill at any moment leaves whole, and damaged files.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Support/LogCapture.h"

namespace
{
std::string PrefsFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WritePrefsFileText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the body in a child process and answers its exit status (-1 when killed).
template <class Body>
int RunPrefsChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
    {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PlayerPrefsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = m_Folder.Root();
        ASSERT_FALSE(m_Root.empty());
        m_Path = GetPlayerPrefsFilePath().c_str();
        ASSERT_EQ(m_Path.rfind(m_Root + "/data/quarn3d/Preferences/", 0), 0u) << m_Path;
        ASSERT_EQ(m_Path.substr(m_Path.size() - 5), ".json");
    }
    void TearDown() override { SetPlayerPrefsSaveHookForTests(nullptr); }

    ScopedPreferencesFolder m_Folder;
    std::string m_Root;
    std::string m_Path;
};

TEST_F(PlayerPrefsStoreTest, KindsStayApartAndKeysMapAtToUnderscore)
{
    using namespace PlayerPrefs;
    EXPECT_FALSE(HasKey(core::string("missing")));
    EXPECT_EQ(GetInt(core::string("missing"), 0), 0);
    EXPECT_EQ(GetString(core::string("missing"), core::string()), core::string());

    EXPECT_TRUE(SetString(core::string("text"), core::string("hello")));
    EXPECT_TRUE(SetInt(core::string("level@best"), 12));
    const struct
    {
        const char* key;
        int32_t intDefault;
        int32_t intResult;
        const char* stringResult; // with the default "dflt"
        bool has;
    } cases[] = {
        {"text", 7, 7, "hello", true},
        {"level@best", 7, 12, "dflt", true},
        {"level_best", 7, 12, "dflt", true}, // "@" and "_" name one entry
        {"level@best@", 7, 7, "dflt", false},
        {"", 3, 3, "dflt", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetInt(core::string(c.key), c.intDefault), c.intResult) << c.key;
        EXPECT_EQ(GetString(core::string(c.key), core::string("dflt")), core::string(c.stringResult)) << c.key;
        EXPECT_EQ(HasKey(core::string(c.key)), c.has) << c.key;
    }
    // A later write of the other kind replaces the entry.
    SetInt(core::string("text"), 5);
    EXPECT_EQ(GetInt(core::string("text"), 0), 5);
    EXPECT_EQ(GetString(core::string("text"), core::string("dflt")), core::string("dflt"));
}

TEST_F(PlayerPrefsStoreTest, SaveWritesOneSortedObjectAndReadsBackEveryKind)
{
    WritePrefsFileText(m_Path, "{\"volume\": 0.5, \"big\": 4294967297}");
    PlayerPrefs::SetString(core::string("name"), core::string("Ann \"A\"\\\n\x01\xc3\xa9"));
    PlayerPrefs::SetInt(core::string("level"), -3);
    ASSERT_TRUE(PlayerPrefsSync());
    EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"big\": 4294967297,\n  \"level\": -3,\n"
                                     "  \"name\": \"Ann \\\"A\\\"\\\\\\n\\u0001\xc3\xa9\",\n  \"volume\": 0.5\n}\n");

    ResetPlayerPrefsForTests();
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("level"), 0), -3);
    EXPECT_EQ(PlayerPrefs::GetString(core::string("name"), core::string()), core::string("Ann \"A\"\\\n\x01\xc3\xa9"));
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("volume"), 9), 9); // a real number is not an integer
    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("volume")));
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("big"), 0), 1); // the low 32 bits

    // Nothing changed: the file is not written again.
    std::filesystem::remove(m_Path);
    EXPECT_TRUE(PlayerPrefsSync());
    EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(PlayerPrefsStoreTest, RegisteredDefaultsAnswerUntilSetAndAreNeverSaved)
{
    PlayerPrefsEntry defaults[4];
    defaults[0].key = "volume";
    defaults[0].kind = PlayerPrefsKind::kInteger;
    defaults[0].integer = 3;
    defaults[1].key = "name";
    defaults[1].kind = PlayerPrefsKind::kString;
    defaults[1].text = "guest";
    defaults[2].key = "ratio";
    defaults[2].kind = PlayerPrefsKind::kReal;
    defaults[2].real = 2.5;
    defaults[3].key = "volume"; // a later default of a key wins
    defaults[3].kind = PlayerPrefsKind::kInteger;
    defaults[3].integer = 8;
    RegisterPlayerPrefsDefaults(defaults, 4);

    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("volume")));
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("volume"), 0), 8);
    EXPECT_EQ(PlayerPrefs::GetString(core::string("name"), core::string()), core::string("guest"));
    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("ratio")));
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("ratio"), 1), 1); // 2.5 is no integer

    PlayerPrefs::SetInt(core::string("volume"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("volume"), 0), 5);
    ASSERT_TRUE(PlayerPrefsSync());
    EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"volume\": 5\n}\n");
}

TEST_F(PlayerPrefsStoreTest, TheStoreSurvivesAChildsRestart)
{
    EXPECT_EQ(RunPrefsChild([] {
                  PlayerPrefs::SetInt(core::string("unlocked"), 4);
                  PlayerPrefs::SetString(core::string("language"), core::string("de"));
                  _exit(PlayerPrefsSync() ? 0 : 1);
              }),
              0);
    EXPECT_EQ(RunPrefsChild([] {
                  const bool same = PlayerPrefs::GetInt(core::string("unlocked"), 0) == 4 &&
                                    PlayerPrefs::GetString(core::string("language"), core::string()) == core::string("de");
                  _exit(same ? 0 : 1);
              }),
              0);
}

TEST_F(PlayerPrefsStoreTest, DamagedFilesLogOnceStartEmptyAndStayUntilSaved)
{
    const std::string oversized = "{\"k\": \"" + std::string(kPlayerPrefsMaxFileSize, 'x') + "\"}";
    const char* damaged[] = {"{\"a\": 1", "[1, 2]", "{\"a\": [1]}", "{\"a\": true}", "", "\xff\xfe"};
    std::vector<std::string> cases(std::begin(damaged), std::end(damaged));
    cases.push_back(oversized);
    for (const std::string& text : cases)
    {
        ResetPlayerPrefsForTests();
        WritePrefsFileText(m_Path, text);
        ScopedLogCapture capture;
        EXPECT_FALSE(PlayerPrefs::HasKey(core::string("a")));
        EXPECT_EQ(PlayerPrefs::GetInt(core::string("a"), 8), 8);
        ASSERT_EQ(capture.Count(), 1u) << text.substr(0, 20);
        EXPECT_NE(capture.Entry(0).message.find(m_Path), std::string::npos);
        PlayerPrefs::SetInt(core::string("b"), 1);
        EXPECT_EQ(PrefsFileText(m_Path), text); // untouched until saved
        ASSERT_TRUE(PlayerPrefsSync());
        EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"b\": 1\n}\n");
        EXPECT_EQ(capture.Count(), 1u);
    }
}

TEST_F(PlayerPrefsStoreTest, AFailedSaveLogsThePathAndTheReasonAndKeepsTheChange)
{
    std::filesystem::create_directories(m_Root + "/data/quarn3d");
    WritePrefsFileText(m_Root + "/data/quarn3d/Preferences", "a file where the folder belongs");
    PlayerPrefs::SetInt(core::string("a"), 1);
    ScopedLogCapture capture;
    EXPECT_FALSE(PlayerPrefsSync());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find(m_Path), std::string::npos) << capture.Entry(0).message;
    EXPECT_NE(capture.Entry(0).message.find("Not a directory"), std::string::npos) << capture.Entry(0).message;

    std::filesystem::remove(m_Root + "/data/quarn3d/Preferences");
    EXPECT_TRUE(PlayerPrefsSync());
    EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"a\": 1\n}\n");
}

// Each save writes every key with one generation number and a long payload.
void SavePrefsGeneration(int generation)
{
    for (int key = 0; key < 32; ++key)
        PlayerPrefs::SetInt(core::string(("k" + std::to_string(key)).c_str()), generation);
    PlayerPrefs::SetString(core::string("payload"), core::string(std::string(64 * 1024, char('a' + generation % 26)).c_str()));
    PlayerPrefsSync();
}

// The file as read by a fresh store: whole, one generation throughout.
int PrefsGenerationOnDisk(const std::string& path)
{
    PlayerPrefsEntries entries;
    core::string error;
    if (!LoadPlayerPrefsFile(path.c_str(), entries, error) || entries.size() != 33)
        return -1;
    const int64_t generation = entries[0].integer;
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].integer != generation)
            return -2;
    if (entries[32].text.size() != 64 * 1024 || entries[32].text[0] != char('a' + generation % 26))
        return -3;
    return static_cast<int>(generation);
}

void KillSelfBeforeRename()
{
    kill(getpid(), SIGKILL);
}

TEST_F(PlayerPrefsStoreTest, AKillAtAnyMomentLeavesTheOldOrTheNewWholeFile)
{
    ASSERT_EQ(RunPrefsChild([] { SavePrefsGeneration(1); }), 0);
    ASSERT_EQ(PrefsGenerationOnDisk(m_Path), 1);

    // Killed between the flushed write and the rename: the old file stays.
    EXPECT_EQ(RunPrefsChild([] {
                  SetPlayerPrefsSaveHookForTests(&KillSelfBeforeRename);
                  SavePrefsGeneration(2);
              }),
              -1);
    EXPECT_EQ(PrefsGenerationOnDisk(m_Path), 1);

    // Killed at moments spread over a run of saves.
    int last = 1;
    for (int round = 0; round < 12; ++round)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            for (int generation = 3;; ++generation)
                SavePrefsGeneration(generation);
        }
        usleep(static_cast<useconds_t>(2000 + round * 1700));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const int generation = PrefsGenerationOnDisk(m_Path);
        EXPECT_GT(generation, 0) << "round " << round;
        last = generation;
    }
    EXPECT_GT(last, 0);
}

TEST_F(PlayerPrefsStoreTest, TheEndOfTurnFlushSavesChangesAndRetriesAFailureOnlyAfterTheNextChange)
{
    PlayerPrefsFlushChanges();
    EXPECT_FALSE(std::filesystem::exists(m_Path)) << "nothing changed, nothing written";
    EXPECT_TRUE(PlayerPrefs::SetInt(core::string("level"), 2));
    PlayerPrefsFlushChanges();
    EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"level\": 2\n}\n");

    // A folder that refuses the file: logged once per change, setters still true.
    std::filesystem::remove_all(m_Root + "/data/quarn3d/Preferences");
    WritePrefsFileText(m_Root + "/data/quarn3d/Preferences", "a file where the folder belongs");
    ScopedLogCapture capture;
    EXPECT_TRUE(PlayerPrefs::SetInt(core::string("level"), 3));
    for (int turn = 0; turn < 5; ++turn)
        PlayerPrefsFlushChanges();
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(PlayerPrefs::SetString(core::string("language"), core::string("fr")));
    PlayerPrefsFlushChanges();
    PlayerPrefsFlushChanges();
    EXPECT_EQ(capture.Count(), 2u);

    // Once the folder takes files again, the next change brings every one.
    std::filesystem::remove(m_Root + "/data/quarn3d/Preferences");
    PlayerPrefs::SetInt(core::string("level"), 4);
    PlayerPrefsFlushChanges();
    EXPECT_EQ(PrefsFileText(m_Path), "{\n  \"language\": \"fr\",\n  \"level\": 4\n}\n");
    EXPECT_EQ(capture.Count(), 2u);
}
} // namespace
