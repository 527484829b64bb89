/*
 * Checks how a language list and a single language's table are read from JSON, and how a whole
 * catalog is loaded through the virtual file system. The parser tests hand bytes straight to
 * ReadLanguageList and ReadLanguageTable, along with a file name that has to come back at the
 * start of any error. Malformed input is kept as rows of data and expected message, run through
 * one loop that also requires the output to stay empty. The catalog tests write real files to a
 * temporary folder, mount it under "res:" and call LoadCatalog on it.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "Platform/Localization/LocalizationTables.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace Localization
{
namespace
{
// An array rather than a pointer, so sizeof minus one gives the length without the closing NUL.
// The order counts: the tests expect English at index 0 and German at index 1.
const char kGoodLanguageList[] = R"({"languages": [
    {"code": "en", "name": "English", "displayName": "English"},
    {"code": "de", "name": "Deutsch", "displayName": "Deutsch"}]})";
// The keys are not in alphabetical order, so a table that sorted its texts would fail the check of
// file order. An empty text is valid, whereas an empty key is refused further down.
const char kGoodGermanTable[] = R"({"code": "de", "texts": {"Play": "Spielen", "Back": "Zurück", "Empty": ""}})";

struct RefusedFile
{
    // Not owned: it points to a literal or into a std::string that has to outlive the row. Its
    // length is taken with strlen, so a NUL can only be given as a JSON escape, never as a raw
    // byte.
    const char* data;
    const char* message; // part of the error after the file's name
};

TEST(LocalizationTables, ReadsTheLanguageListInItsOrder)
{
    dynamic_array<Language> languages;
    core::string error;
    ASSERT_TRUE(ReadLanguageList("languages.json", kGoodLanguageList, sizeof(kGoodLanguageList) - 1, languages, error)) << error.c_str();
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_STREQ(languages[1].code.c_str(), "de");
    EXPECT_STREQ(languages[1].name.c_str(), "Deutsch");
    EXPECT_STREQ(languages[0].displayName.c_str(), "English");
}

TEST(LocalizationTables, ATableKeepsFileOrderAndFindsEveryKey)
{
    Table table;
    core::string error;
    ASSERT_TRUE(ReadLanguageTable("de.json", "de", kGoodGermanTable, sizeof(kGoodGermanTable) - 1, table, error)) << error.c_str();
    ASSERT_EQ(table.texts.size(), 3u);
    EXPECT_STREQ(table.texts[0].key.c_str(), "Play");
    EXPECT_STREQ(table.texts[2].key.c_str(), "Empty");
    // Only the first element names std::pair; the braces after it convert to that same type, a
    // pair of const char pointers.
    for (const auto& [key, text] : {std::pair{"Play", "Spielen"}, {"Back", "Zurück"}, {"Empty", ""}})
    {
        // A key with an empty text still gives a non-null pointer, which is how callers tell it
        // from a key the table lacks.
        const core::string* found = table.Find(key, strlen(key));
        ASSERT_NE(found, nullptr) << key;
        EXPECT_STREQ(found->c_str(), text);
    }
    // Near misses: the empty key, a prefix of a key, a key with more after it, another letter case
    // and an unrelated word. "Pla" or "Playing" would be found if only the shorter length were
    // compared.
    for (const char* missing : {"", "Pla", "Playing", "play", "Zzz"})
        EXPECT_EQ(table.Find(missing, strlen(missing)), nullptr) << missing;
}

TEST(LocalizationTables, AMalformedLanguageListIsRefusedWithItsNameAndTheFault)
{
    const std::string tooMany = [] {
        std::string text = R"({"languages": [)";
        // Runs up to and including the limit, so the list is one entry too long. The expected "65
        // entries" ties kMaxLanguages to 64: i goes from 0 to 64. Codes and names are numbered so
        // that no duplicate can be the fault instead.
        for (size_t i = 0; i <= kMaxLanguages; ++i)
            text += (i ? ",{" : "{") + std::string(R"("code": "c)") + std::to_string(i) + R"(", "name": "n)" + std::to_string(i) +
                    R"(", "displayName": "d"})";
        return text + "]}";
    }();
    // Messages count languages from 1. The row with the extra member also has an empty list yet
    // expects the unknown member to be named, so that fault has to be reported ahead of the entry
    // count. The row with the byte 0xFF is an ordinary literal because a raw string would not turn
    // the escape into a byte; it is refused as JSON since it is not valid UTF-8.
    const RefusedFile cases[] = {
        {"", "not valid JSON at byte 0"},
        {"[1]", "not a JSON object"},
        {R"({"languages": {}})", "\"languages\" is not an array"},
        {R"({"languages": []})", "holds 0 entries"},
        {tooMany.c_str(), "holds 65 entries"},
        {R"({})", "has no \"languages\""},
        {R"({"languages": [], "extra": 1})", "unknown member \"extra\""},
        {R"({"languages": [7]})", "language 1 is not an object"},
        {R"({"languages": [{"code": "en", "name": "English"}]})", "language 1 has no \"displayName\""},
        {R"({"languages": [{"code": 1, "name": "English", "displayName": "E"}]})", "\"code\" of language 1 is not a string"},
        {R"({"languages": [{"code": "", "name": "English", "displayName": "E"}]})", "\"code\" of language 1 is empty"},
        {R"({"languages": [{"code": "../x", "name": "English", "displayName": "E"}]})", "holds characters other than"},
        {R"({"languages": [{"code": "e\u0000n", "name": "English", "displayName": "E"}]})", "holds a NUL character"},
        {R"({"languages": [{"code": "en", "name": "A", "displayName": "E"}, {"code": "en", "name": "B", "displayName": "F"}]})",
         "languages 1 and 2 share a code or a name"},
        {R"({"languages": [{"code": "en", "name": "A", "displayName": "E", "code": "de"}]})", "language 1 repeats a member"},
        {"{\"languages\": [{\"code\": \"en\", \"name\": \"\xff\", \"displayName\": \"E\"}]}", "not valid JSON"},
    };
    for (const RefusedFile& refused : cases)
    {
        dynamic_array<Language> languages;
        core::string error;
        EXPECT_FALSE(ReadLanguageList("Localization/languages.json", refused.data, strlen(refused.data), languages, error)) << refused.data;
        // Holds even where earlier entries were well formed, as in the row whose second language
        // repeats the code of the first.
        EXPECT_TRUE(languages.empty());
        const std::string text = error.c_str();
        // With a start position of 0, rfind can match only at the very beginning, so this asks
        // whether the error starts with the file's name.
        EXPECT_EQ(text.rfind("Localization/languages.json: ", 0), 0u) << text;
        EXPECT_NE(text.find(refused.message), std::string::npos) << text;
    }
}

TEST(LocalizationTables, AMalformedTableIsRefusedWithItsNameAndTheFault)
{
    // One byte over each limit. The messages expected below spell the numbers out, so a change of
    // kMaxKeyLength from 256 or kMaxTextLength from 16384 has to be followed there.
    const std::string longKey = R"({"code": "de", "texts": {")" + std::string(kMaxKeyLength + 1, 'k') + R"(": "x"}})";
    const std::string longText = R"({"code": "de", "texts": {"k": ")" + std::string(kMaxTextLength + 1, 't') + R"("}})";
    // The brackets balance, so the fault expected is the outermost kind of value and not the
    // syntax. A reader that recursed once per level could run out of stack here.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The repeated "Play" has "Back" between its two uses, so comparing neighbours in file order
    // would not find it.
    const RefusedFile cases[] = {
        {R"({"code": "en", "texts": {}})", "for the language \"en\", not \"de\""},
        {R"({"texts": {}})", "the file has no \"code\""},
        {R"({"code": "de"})", "the file has no \"texts\""},
        {R"({"code": "de", "texts": []})", "\"texts\" is not an object"},
        {R"({"code": "de", "texts": {"Play": 3}})", "the text of \"Play\" is not a string"},
        {R"({"code": "de", "texts": {"": "x"}})", "the key of text 1 is empty"},
        {longKey.c_str(), "the key of text 1 is empty, longer than 256 bytes"},
        {longText.c_str(), "is 16385 bytes long"},
        {R"({"code": "de", "texts": {"Play": "a", "Back": "b", "Play": "c"}})", "the key \"Play\" appears twice"},
        {R"({"code": "de", "texts": {"Play": "a"}} trailing)", "not valid JSON"},
        {deep.c_str(), "not a JSON object"},
    };
    for (const RefusedFile& refused : cases)
    {
        Table table;
        core::string error;
        // The second argument is the language the caller wants; a well-formed table that names
        // another one is refused too.
        EXPECT_FALSE(ReadLanguageTable("Localization/de.json", "de", refused.data, strlen(refused.data), table, error));
        EXPECT_TRUE(table.texts.empty());
        const std::string text = error.c_str();
        EXPECT_EQ(text.rfind("Localization/de.json: ", 0), 0u) << text;
        EXPECT_NE(text.find(refused.message), std::string::npos) << text;
    }
}

class LocalizationCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char pattern[] = "/tmp/quarn-localization-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/Localization");
        Write("languages.json", kGoodLanguageList);
        Write("en.json", R"({"code": "en", "texts": {"Play": "Play"}})");
        Write("de.json", kGoodGermanTable);
        m_Handler = new AssetCatalogFileSystemHandler("res:", m_Root.c_str());
        ASSERT_TRUE(GetFileSystem()->MountHandler(m_Handler));
    }
    void TearDown() override
    {
        // The order matters: the file system has to let go of the handler before it is deleted,
        // and the folder goes last because the handler reads from it.
        GetFileSystem()->UnmountHandler(m_Handler);
        delete m_Handler;
        std::filesystem::remove_all(m_Root);
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk when this returns.
    void Write(const char* name, const char* text) { std::ofstream(m_Root + "/Localization/" + name) << text; }

    std::string m_Root;
    AssetCatalogFileSystemHandler* m_Handler = nullptr;
};

TEST_F(LocalizationCatalogTest, LoadsTheListAndEveryTableThroughTheCatalog)
{
    Catalog catalog;
    core::string error;
    ASSERT_TRUE(LoadCatalog(kCatalogFolder, catalog, error)) << error.c_str();
    ASSERT_EQ(catalog.languages.size(), 2u);
    ASSERT_EQ(catalog.tables.size(), 2u);
    // Tables stand in the order of the language list, so index 1 is German. The 4 is the length of
    // "Play".
    EXPECT_STREQ(catalog.tables[1].Find("Play", 4)->c_str(), "Spielen");
}

TEST_F(LocalizationCatalogTest, AMissingOrBrokenTableLeavesTheCatalogEmpty)
{
    // A null second element means that the file is deleted instead of overwritten.
    for (const auto& [file, broken, message] :
         {std::tuple{"de.json", "{", "res:Localization/de.json: not valid JSON"},
          {"en.json", nullptr, "res:Localization/en.json: the file cannot be opened"},
          {"languages.json", R"({"languages": 1})", "res:Localization/languages.json: \"languages\" is not an array"}})
    {
        // The first call undoes the set-up that the framework made, and the framework's own
        // TearDown matches the last SetUp here. m_Root names a new folder after each round.
        TearDown(); // each case starts from the good files
        SetUp();
        if (broken)
            Write(file, broken);
        else
            std::filesystem::remove(m_Root + "/Localization/" + file);
        Catalog catalog;
        core::string error;
        EXPECT_FALSE(LoadCatalog(kCatalogFolder, catalog, error));
        // In the first case the list and the English table are good and only the last table is
        // broken, so nothing read before the fault may remain in the catalog.
        EXPECT_TRUE(catalog.languages.empty());
        EXPECT_TRUE(catalog.tables.empty());
        EXPECT_EQ(std::string(error.c_str()).rfind(message, 0), 0u) << error.c_str();
    }
}
} // namespace
} // namespace Localization
