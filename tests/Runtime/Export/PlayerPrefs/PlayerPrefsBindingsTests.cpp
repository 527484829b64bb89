// QuarnEngine.PlayerPrefs through the managed class over the store.
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
class PlayerPrefsApiTest : public ExportTest
{
protected:
    // The reset keeps values held in memory by an earlier test out of this one.
    void SetUp() override
    {
        ExportTest::SetUp();
        ResetPlayerPrefsForTests();
    }
    void TearDown() override
    {
        ResetPlayerPrefsForTests();
        ExportTest::TearDown();
    }
    static KavexClass* Prefs() { return CoreModuleClass("PlayerPrefs"); }
    static int32_t GetInt(const char* key)
    {
        return Unboxed<int32_t>(CallManaged(ManagedMethod(Prefs(), "GetInt", 1), nullptr, {KavexStringNew(key)}));
    }
    // Looks the method up by name alone and passes a second argument, the value to return when the
    // key is missing or holds another kind. GetInt asks for the one-parameter form instead.
    static int32_t GetIntOr(const char* key, int32_t fallback)
    {
        return Unboxed<int32_t>(CallManaged(FindKavexMethod(Prefs(), "GetInt"), nullptr, {KavexStringNew(key), &fallback}));
    }
    static std::string GetString(const char* key, const char* fallback = nullptr)
    {
        // A null fallback selects the one-parameter overload. An empty string passed here would
        // still go to the two-parameter form.
        if (!fallback)
            return TextOfManaged(CallManaged(ManagedMethod(Prefs(), "GetString", 1), nullptr, {KavexStringNew(key)}));
        return TextOfManaged(CallManaged(FindKavexMethod(Prefs(), "GetString"), nullptr, {KavexStringNew(key), KavexStringNew(fallback)}));
    }
    static bool HasKey(const char* key)
    {
        return Unboxed<bool>(CallManaged(FindKavexMethod(Prefs(), "HasKey"), nullptr, {KavexStringNew(key)}));
    }
};

TEST_F(PlayerPrefsApiTest, KindsDefaultsKeysAndSave)
{
    int32_t level = 7;
    EXPECT_EQ(CallManaged(ManagedMethod(Prefs(), "SetInt", 2), nullptr, {KavexStringNew("best@level"), &level}).exception, "");
    EXPECT_EQ(CallManaged(ManagedMethod(Prefs(), "SetString", 2), nullptr, {KavexStringNew("lang"), KavexStringNew("fr")}).exception, "");
    EXPECT_EQ(CallManaged(ManagedMethod(Prefs(), "SetString", 2), nullptr, {nullptr, nullptr}).exception, ""); // "" under ""

    // The value was stored as "best@level". Both spellings reach the same entry, because '@' and
    // '_' count as the same character in a key.
    EXPECT_EQ(GetInt("best_level"), 7);
    // A key that exists with the wrong kind behaves like a missing one: the fallback comes back
    // and nothing is converted.
    EXPECT_EQ(GetIntOr("lang", 3), 3);           // a string is no integer
    EXPECT_EQ(GetString("best@level", "x"), "x"); // an integer is no string
    EXPECT_EQ(GetString("lang"), "fr");
    EXPECT_EQ(GetInt("missing"), 0);
    EXPECT_EQ(GetString("missing"), "");
    EXPECT_TRUE(HasKey("lang"));
    EXPECT_TRUE(HasKey("best_level"));
    EXPECT_TRUE(HasKey(""));
    EXPECT_FALSE(HasKey("missing"));

    EXPECT_EQ(CallManaged(FindKavexMethod(Prefs(), "Save"), nullptr).exception, "");
    // Drops the store held in memory after Save has written it. The next read can then only find 7
    // in the file, and it does so under the original spelling of the key.
    ResetPlayerPrefsForTests();
    EXPECT_EQ(GetInt("best@level"), 7); // read back from the file
}
} // namespace ExportTests
