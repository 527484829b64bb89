/*
 * Checks the connect settings record, its stored forms and two helpers that deal with project ids.
 * A fresh record is compared with its defaults, then reset, written, described as a type tree and
 * read back, both exactly and tolerantly from records with fewer fields or the other byte order.
 * StoredBytes spells out the expected bytes by hand, the Stored and OnlyEnabled structs stand for
 * other layouts, and ExpectDefaults is the common baseline. The last part covers the link between
 * the analytics and purchasing switches, which project ids may become a folder name, and how an
 * old user id is read from disk.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedFileWriter.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace ConnectSettingsTests
{
class QuarnConnectSettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Made after the base SetUp, since creating an object through the factory needs its type
        // registered.
        m_Settings = NewRegisteredObject<QuarnConnectSettings>();
    }

    QuarnConnectSettings* m_Settings = nullptr;
};

// Little-endian bytes of a stored record, field by field.
struct StoredBytes
{
    void Byte(uint8_t value) { bytes.push_back(value); }
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    void Int(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Pads with zeros to the next multiple of four, counted from the start of the record. Two
    // bytes gain two zeros; a size that is already a multiple gains none.
    void Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    // A four-byte length, the characters without a terminator, then padding. "ab" becomes 02 00 00
    // 00 61 62 00 00, while "conf" fills its four bytes and needs no padding.
    void String(const char* text)
    {
        const std::string value(text);
        Int(static_cast<uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        Align();
    }
    std::vector<uint8_t> bytes;
};

// Copies into a standard vector, so that written records can be compared directly with the
// expected bytes.
std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Older stored forms: only some fields, under the names the record uses.
struct OnlyEnabled
{
    // Gives the real record's type name, so the stored tree describes the same type with fewer
    // fields.
    static const char* GetTypeString() { return "QuarnConnectSettings"; }
    bool m_Enabled = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};

struct StoredCrashNumbers
{
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    bool m_Enabled = true;
    // Stored as 00 00 00 40. Read in the other byte order this is 0x40, so a swap that was left
    // out cannot pass unnoticed.
    uint32_t m_LogBufferSize = 0x40000000;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The switch takes one byte, so the padding is needed to bring the number after it to a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_LogBufferSize, "m_LogBufferSize");
    }
};

struct StoredNumbers
{
    static const char* GetTypeString() { return "QuarnConnectSettings"; }
    // Four different bytes, 01 02 03 04 as stored, which turn into 0x01020304 when swapped; any
    // other order of the bytes would give a different number.
    int32_t m_TestInitMode = 0x04030201;
    StoredCrashNumbers crash;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TestInitMode, "m_TestInitMode");
        transfer.Transfer(crash, "CrashReportingSettings");
    }
};

// The main switch is a parameter because one caller reads a record that stores just that field as
// true. All URLs must be empty, so a caller that keeps them has to clear them first. The buffer
// size of 10 and the two start-up switches are defaults other than zero, which a merely zeroed
// record would not meet.
void ExpectDefaults(QuarnConnectSettings& settings, bool enabled)
{
    EXPECT_EQ(settings.m_Enabled, enabled);
    EXPECT_FALSE(settings.m_TestMode);
    EXPECT_EQ(settings.m_TestInitMode, 0);
    EXPECT_TRUE(settings.m_EventOldUrl.empty());
    EXPECT_TRUE(settings.m_EventUrl.empty());
    EXPECT_TRUE(settings.m_ConfigUrl.empty());
    EXPECT_FALSE(settings.m_CrashReportingSettings.m_Enabled);
    EXPECT_TRUE(settings.m_CrashReportingSettings.m_EventUrl.empty());
    EXPECT_EQ(settings.m_CrashReportingSettings.m_LogBufferSize, 10u);
    EXPECT_FALSE(settings.m_PurchasingSettings.m_Enabled);
    EXPECT_FALSE(settings.m_PurchasingSettings.m_TestMode);
    EXPECT_FALSE(settings.m_AnalyticsSettings.m_Enabled);
    EXPECT_FALSE(settings.m_AnalyticsSettings.m_TestMode);
    EXPECT_TRUE(settings.m_AnalyticsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings.m_AdsSettings.m_Enabled);
    EXPECT_TRUE(settings.m_AdsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings.m_AdsSettings.m_TestMode);
    EXPECT_TRUE(settings.m_AdsSettings.m_GameId.empty());
    EXPECT_FALSE(settings.m_PerformanceReportingSettings.m_Enabled);
}

TEST_F(QuarnConnectSettingsTest, IsTheRegisteredManagerOfSlot17)
{
    const Type* type = QuarnConnectSettings::GetClassType();
    EXPECT_EQ(FindTypeByClassIDGlobal(310), type);
    EXPECT_EQ(type->GetBaseClass(), GlobalGameManager::GetClassType());
    EXPECT_STREQ(type->GetModuleName(), "QuarnConnect");
    EXPECT_EQ(GetGameManagerTable().types[kManagerQuarnConnectSettings], type);
    // An empty slot gives null; asking for the settings does not create them.
    EXPECT_EQ(GetConnectSettingsPtr(), nullptr);
    SetManagerAtIndex(kManagerQuarnConnectSettings, m_Settings);
    EXPECT_EQ(GetConnectSettingsPtr(), m_Settings);
    EXPECT_EQ(&GetAnalyticsSettings(), &m_Settings->m_AnalyticsSettings);
    // The object is destroyed while it is still in the slot. The accessor must then return null
    // and not the old address, without anyone emptying the slot by hand.
    DestroySingleObject(m_Settings);
    m_Settings = nullptr;
    EXPECT_EQ(GetConnectSettingsPtr(), nullptr);
}

TEST_F(QuarnConnectSettingsTest, AFreshRecordHoldsTheFiveBlocksInOrderWithTheirDefaults)
{
    ExpectDefaults(*m_Settings, false);
    // Addresses are compared and not values: the list must point at the record's own members, in
    // this order, so that a change made through it reaches the record.
    const BaseConnectSettings* const expected[] = {&m_Settings->m_CrashReportingSettings, &m_Settings->m_PurchasingSettings,
                                                   &m_Settings->m_AnalyticsSettings, &m_Settings->m_AdsSettings,
                                                   &m_Settings->m_PerformanceReportingSettings};
    // An ASSERT, because the loop below indexes five entries and must not run on a shorter list.
    ASSERT_EQ(m_Settings->GetBlocks().size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(m_Settings->GetBlocks()[i], expected[i]);
        EXPECT_EQ(m_Settings->GetBlocks()[i]->GetOwner(), m_Settings);
    }
}

TEST_F(QuarnConnectSettingsTest, ResetKeepsTheUrlsAndClearsTheRest)
{
    QuarnConnectSettings& s = *m_Settings;
    s.m_Enabled = s.m_TestMode = true;
    s.m_TestInitMode = 3;
    s.m_EventOldUrl = "old";
    s.m_EventUrl = "event";
    s.m_ConfigUrl = "config";
    s.m_CrashReportingSettings.m_EventUrl = "crash";
    s.m_CrashReportingSettings.m_LogBufferSize = 50;
    // The raw setter changes one switch alone, so the link between analytics and purchasing plays
    // no part in the starting state.
    for (BaseConnectSettings* block : s.GetBlocks())
        block->SetEnabledRaw(true);
    s.m_AnalyticsSettings.m_InitializeOnStartup = false;
    s.m_AdsSettings.m_GameId = "game";
    s.m_AdsSettings.m_TestMode = true;
    s.Reset();
    EXPECT_EQ(s.m_EventOldUrl, "old");
    EXPECT_EQ(s.m_EventUrl, "event");
    EXPECT_EQ(s.m_ConfigUrl, "config");
    EXPECT_EQ(s.m_CrashReportingSettings.m_EventUrl, "crash");
    // Reset was meant to keep these four. They are cleared by hand now, so that ExpectDefaults,
    // which wants empty URLs, can check everything else.
    s.m_EventOldUrl.clear();
    s.m_EventUrl.clear();
    s.m_ConfigUrl.clear();
    s.m_CrashReportingSettings.m_EventUrl.clear();
    ExpectDefaults(s, false);
}

TEST_F(QuarnConnectSettingsTest, BinaryWriteGivesTheStoredLayoutAndReadsBackEqual)
{
    QuarnConnectSettings& s = *m_Settings;
    s.m_Enabled = true;
    s.m_EventOldUrl = "ab";
    s.m_EventUrl = "xyz";
    s.m_ConfigUrl = "conf";
    // Both numbers in this record have four different bytes, so a wrong byte order or a swapped
    // field shows up in the comparison.
    s.m_TestInitMode = 0x01020304;
    s.m_CrashReportingSettings.m_EventUrl = "c";
    s.m_CrashReportingSettings.m_Enabled = true;
    s.m_CrashReportingSettings.m_LogBufferSize = 0x0A0B0C0D;
    s.m_PurchasingSettings.m_TestMode = true;
    s.m_AnalyticsSettings.m_Enabled = true;
    s.m_AdsSettings.m_Enabled = true;
    s.m_AdsSettings.m_InitializeOnStartup = false;
    s.m_AdsSettings.m_TestMode = true;
    s.m_AdsSettings.m_GameId = "g1";
    s.m_PerformanceReportingSettings.m_Enabled = true;

    StoredBytes expected;
    expected.Byte(1); // m_Enabled
    expected.Byte(0); // m_TestMode
    // Neighbouring switches share one padded group: the two bytes above are followed by two zeros,
    // not by three after each.
    expected.Align();
    expected.String("ab");
    expected.String("xyz");
    expected.String("conf");
    expected.Int(0x01020304);
    // Crash reporting: the URL before the switch.
    expected.String("c");
    expected.Byte(1);
    expected.Align();
    expected.Int(0x0A0B0C0D);
    // Purchasing, analytics.
    expected.Byte(0);
    expected.Byte(1);
    expected.Align();
    expected.Byte(1);
    expected.Byte(0);
    // Initialise-on-start-up was not touched above, so this is its default of true.
    expected.Byte(1);
    expected.Align();
    // Ads: initialise-on-start-up before test mode.
    expected.Byte(1);
    // The two switches were set to opposite values, 0 and then 1, so exchanging them would change
    // the bytes.
    expected.Byte(0);
    expected.Byte(1);
    expected.Align();
    expected.String("g1");
    // Performance reporting.
    expected.Byte(1);
    expected.Align();

    // The expected record is 72 bytes long: 32 up to and including the init mode, 16 for crash
    // reporting, 4 each for purchasing and analytics, 12 for ads and 4 for performance reporting.
    const dynamic_array<uint8_t> written = WriteStoredObject(s);
    EXPECT_EQ(ToVector(written), expected.bytes);

    QuarnConnectSettings* copy = NewRegisteredObject<QuarnConnectSettings>();
    ReadStoredObject(*copy, written);
    // Writing the copy again compares all stored fields at once; the checks after it look at
    // single members by name.
    EXPECT_EQ(ToVector(WriteStoredObject(*copy)), expected.bytes);
    EXPECT_EQ(copy->m_EventUrl, "xyz");
    EXPECT_EQ(copy->m_AdsSettings.m_GameId, "g1");
    EXPECT_FALSE(copy->m_AdsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(copy->m_AdsSettings.m_TestMode);
    DestroySingleObject(copy);
}

TEST_F(QuarnConnectSettingsTest, TheTypeTreeIsVersionOneUnderBase)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    // The builder goes through the same transfer as a write but collects names and types, so the
    // tree follows the order in which the fields are stored.
    m_Settings->VirtualTransfer(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "QuarnConnectSettings");
    EXPECT_EQ(root.GetNode().m_Version, 1);
    std::vector<std::string> children;
    // Next moves from sibling to sibling, so only the top level is listed and the fields inside
    // the blocks are left out.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        children.push_back(child.Name());
    // These are the stored names, and for the blocks they differ from the C++ members:
    // m_AdsSettings is stored as QuarnAdsSettings. A member may be renamed freely, but a changed
    // string no longer matches records already stored.
    const std::vector<std::string> expected = {"m_Enabled",     "m_TestMode",
                                               "m_EventOldUrl", "m_EventUrl",
                                               "m_ConfigUrl",   "m_TestInitMode",
                                               "CrashReportingSettings", "QuarnPurchasingSettings",
                                               "QuarnAnalyticsSettings", "QuarnAdsSettings",
                                               "PerformanceReportingSettings"};
    EXPECT_EQ(children, expected);
}

TEST_F(QuarnConnectSettingsTest, TolerantReadOfOnlyTheSwitchLeavesEveryOtherFieldAtItsDefault)
{
    // The stored switch is true and the default is false, so the result also shows that the one
    // field present was really read.
    OnlyEnabled stored;
    ReadStoredLayout(*m_Settings, stored, "QuarnConnectSettings");
    ExpectDefaults(*m_Settings, true);
}

TEST_F(QuarnConnectSettingsTest, TolerantReadSwapsIntFieldsOfTheOtherByteOrder)
{
    StoredNumbers stored;
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    // Tree and bytes come from the same struct, so the tree describes exactly what the writer puts
    // out.
    builder.TransferRoot(stored, "QuarnConnectSettings");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(stored, "QuarnConnectSettings");
    ASSERT_TRUE(writer.CompleteWriting());

    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    // The bytes were written without a swap, and the flag makes the reader treat them as the other
    // order. Each number therefore comes out reversed: 0x04030201 as 0x01020304 and 0x40000000 as
    // 0x40.
    reader.Init(tree.Root(), 0, int64_t(bytes.size()), kSwapEndianness, kMemSerialization).InitRead(&source, 0, bytes.size());
    m_Settings->VirtualTransfer(reader);
    EXPECT_FALSE(reader.IsOutOfBounds());
    reader.GetCachedReader().End();
    EXPECT_EQ(m_Settings->m_TestInitMode, 0x01020304);
    EXPECT_EQ(m_Settings->m_CrashReportingSettings.m_LogBufferSize, 0x40u);
    // A switch is a single byte and has no order to swap, so it keeps its value.
    EXPECT_TRUE(m_Settings->m_CrashReportingSettings.m_Enabled);
}

// The tolerant-read fuzz seed of a stored record: the tree's format version,
// the swap flag, the running tree and a record with every field set. With
// QUARN_WRITE_SAFE_BINARY_READ_SEEDS set to a folder the seed is written
// there; the committed one must still read back to the same record.
TEST_F(QuarnConnectSettingsTest, TheFuzzSeedOfAStoredRecordReadsBackToIt)
{
    QuarnConnectSettings& s = *m_Settings;
    s.m_Enabled = true;
    s.m_EventUrl = "https://events";
    s.m_TestInitMode = 2;
    s.m_CrashReportingSettings.m_EventUrl = "https://crash";
    s.m_CrashReportingSettings.m_LogBufferSize = 32;
    s.m_AdsSettings.m_GameId = "game";
    // Goes through the linked setter, but turning analytics on leaves purchasing off, so only this
    // block's switch changes.
    s.m_AnalyticsSettings.SetEnabled(true);
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    s.VirtualTransfer(builder);
    constexpr uint32_t kSeedVersion = 17;
    // The two header bytes are the tree's format version and a zero for "not swapped". The stored
    // tree and then the record follow without a gap or a length.
    std::vector<uint8_t> seed = {static_cast<uint8_t>(kSeedVersion), 0};
    const std::vector<uint8_t> storedTree = WriteStoredTypeTree(tree, kSeedVersion, false);
    const std::vector<uint8_t> record = ToVector(WriteStoredObject(s));
    seed.insert(seed.end(), storedTree.begin(), storedTree.end());
    seed.insert(seed.end(), record.begin(), record.end());
    // Happens before the comparison below, so with the variable set to the committed seeds' folder
    // the test compares against the file it has just written. The folder must exist already, as
    // the stream does not create it.
    if (const char* folder = std::getenv("QUARN_WRITE_SAFE_BINARY_READ_SEEDS"))
        std::ofstream(std::filesystem::path(folder) / "connect-settings", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    const std::filesystem::path committed =
        std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/SafeBinaryReadFuzzer/connect-settings";
    // The path comes from where this source was compiled; on a machine without the sources the
    // test is skipped and does not fail.
    if (!std::filesystem::exists(committed))
        GTEST_SKIP() << "no source tree beside the test";
    std::ifstream in(committed, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Any change to the record's fields, their names or their order changes the tree or the bytes
    // and fails here until the seed is written anew.
    EXPECT_EQ(bytes, seed);
    TypeTree stored(kMemTypeTree);
    const uint8_t* cursor = bytes.data() + 2;
    // Reading starts after the two header bytes and moves the cursor past the tree, so what
    // remains up to the end is the record. The version is taken from the file's first byte.
    ASSERT_TRUE(stored.Read(cursor, bytes.data() + bytes.size(), bytes[0], false));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize(static_cast<uint64_t>(bytes.data() + bytes.size() - cursor));
    std::copy(cursor, bytes.data() + bytes.size(), data.begin());
    QuarnConnectSettings* copy = NewRegisteredObject<QuarnConnectSettings>();
    ReadStoredObjectTolerant(*copy, stored, data);
    EXPECT_EQ(ToVector(WriteStoredObject(*copy)), record);
    DestroySingleObject(copy);
}

TEST_F(QuarnConnectSettingsTest, AnalyticsAndPurchasingSwitchesFollowEachOther)
{
    enum Block
    {
        kAnalytics,
        kPurchasing
    };
    struct Case
    {
        bool analytics, purchasing;
        Block block;
        bool value;
        bool analyticsAfter, purchasingAfter;
    };
    // In every row the outcome keeps one rule: purchasing is never on while analytics is off.
    // Turning analytics off or purchasing on changes the other switch too; the opposite changes
    // leave it alone.
    const Case cases[] = {
        {true, true, kAnalytics, false, false, false},   // analytics off takes purchasing with it
        {false, false, kPurchasing, true, true, true},   // purchasing on brings analytics
        {true, true, kAnalytics, true, true, true},      // the same value changes nothing
        {false, false, kPurchasing, false, false, false},
        {true, false, kAnalytics, false, false, false},
        {false, false, kAnalytics, true, true, false},   // analytics alone may be on
        {true, true, kPurchasing, false, true, false},   // purchasing alone may be off
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.analytics << c.purchasing << c.block << c.value);
        // The raw setters put both switches in place without the link; with SetEnabled the second
        // call could undo the first.
        m_Settings->m_AnalyticsSettings.SetEnabledRaw(c.analytics);
        m_Settings->m_PurchasingSettings.SetEnabledRaw(c.purchasing);
        // The cast gives both branches one common type, since the two blocks are different
        // classes.
        BaseConnectSettings& target = c.block == kAnalytics ? static_cast<BaseConnectSettings&>(m_Settings->m_AnalyticsSettings)
                                                            : m_Settings->m_PurchasingSettings;
        target.SetEnabled(c.value);
        EXPECT_EQ(m_Settings->m_AnalyticsSettings.GetEnabled(), c.analyticsAfter);
        EXPECT_EQ(m_Settings->m_PurchasingSettings.GetEnabled(), c.purchasingAfter);
    }
}

TEST(QuarnConnectProjectId, OnlyOneSafePathComponentIsUsable)
{
    // The limit lies at 128 characters: this id is accepted, and the same with one more is
    // refused.
    const std::string longest(128, 'a');
    struct Case
    {
        std::string id;
        bool usable;
    };
    // Only "." and ".." mean something special as a folder name, so "..." is accepted. The id with
    // a zero byte is built with an explicit length of 3, as it would otherwise end after "a" and
    // be a usable id.
    const Case cases[] = {
        {"", false},          {".", false},           {"..", false},       {"a/b", false},
        {"a\\b", false},      {std::string("a\0b", 3), false},             {"a b", false},
        {longest + "a", false}, {longest, true},      {"local.0123abcdef", true},
        {"abc-DEF_1.2", true}, {"...", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsUsableProjectId(c.id.data(), c.id.size()), c.usable);
    }
}

class LegacyCloudUserIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X characters.
        char pattern[] = "/tmp/quarn-connect-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // Creates missing folders first. An empty text still leaves a file behind, which the "empty
    // file" case needs to differ from "no file".
    void WriteValues(const std::string& folder, const std::string& text)
    {
        std::filesystem::create_directories(m_Root + "/" + folder);
        FILE* file = fopen((m_Root + "/" + folder + "/values").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    std::string Read(const char* projectId)
    {
        const core::string id = ReadLegacyCloudUserId(core::string(m_Root.c_str()), core::string(projectId));
        return std::string(id.c_str(), id.size());
    }

    std::string m_Root;
};

TEST_F(LegacyCloudUserIdTest, ReadsTheIdBetweenTheKeyAndTheNextQuote)
{
    struct Case
    {
        const char* name;
        const char* first;  // text under .../Analytics, null for no file
        const char* second; // text under .../Cloud/Analytics, null for no file
        const char* expected;
    };
    // The second folder is used only when the first has no file, not when the first file has no
    // id: an empty first file gives an empty result although the cloud folder holds one. The value
    // is cut out as raw text, so escape sequences come back undecoded.
    const Case cases[] = {
        {"plain", R"({"userid":"abc"})", nullptr, "abc"},
        {"no closing quote", R"({"userid":"abc)", nullptr, ""},
        {"no key", R"({"user":"abc"})", nullptr, ""},
        {"empty file", "", R"({"userid":"cloud"})", ""},
        {"no file", nullptr, nullptr, ""},
        {"only the cloud folder", nullptr, R"({"userid":"cloud"})", "cloud"},
        {"both folders", R"({"userid":"first"})", R"({"userid":"cloud"})", "first"},
        {"escapes stay", R"({"x":1,"userid":"a\u0041\\b"})", nullptr, R"(a\u0041\\b)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All rows use the same project, so files left by the previous row would otherwise be read
        // in this one.
        std::filesystem::remove_all(m_Root + "/Quarn");
        if (c.first)
            WriteValues("Quarn/proj-1/Analytics", c.first);
        if (c.second)
            WriteValues("Quarn/proj-1/Cloud/Analytics", c.second);
        EXPECT_EQ(Read("proj-1"), c.expected);
    }
}

TEST_F(LegacyCloudUserIdTest, AnUnusableProjectIdOpensNothing)
{
    // ".." would make "<folder>/Quarn/../Analytics" the file's folder.
    WriteValues("Analytics", R"({"userid":"outside"})");
    // An empty id would lead to "<folder>/Quarn//Analytics", which is this folder. Since both
    // files exist and hold an id, an empty result means the project id itself was turned down and
    // not that a file was missing.
    WriteValues("Quarn/Analytics", R"({"userid":"empty id"})");
    EXPECT_EQ(Read(".."), "");
    EXPECT_EQ(Read(""), "");
    // An empty base folder gives an empty result as well, even with a usable project id.
    EXPECT_EQ(ReadLegacyCloudUserId(core::string(), core::string("proj")), "");
}
} // namespace ConnectSettingsTests
