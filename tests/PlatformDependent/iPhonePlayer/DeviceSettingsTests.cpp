// The device settings: the model, density and language tables, the CJK
// fallback order, the locale's language, and texts that stay valid.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Platform/Shell/ShellApplication.h"
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "Platform/Device/DeviceUniqueIdentifier.h"

namespace
{
// What the source below hands out. Null plays a system that has no identifier yet.
const char* gAdvertisingIdentifierText = nullptr;

// Tracking is reported as enabled even while the identifier is null, so the two answers can be
// told apart.
void AnswerAdvertisingIdentifier(const char** identifier, bool* trackingEnabled)
{
    *identifier = gAdvertisingIdentifierText;
    *trackingEnabled = true;
}

TEST(DeviceSettingsTest, ModelsMapToGenerationsDensitiesAndOrientations)
{
    struct Case
    {
        const char* model;
        uint32_t generation;
        float dpi;
        bool stylus;
    };
    const Case cases[] = {
        {"iPhone10,3", 39, 458.0f, false}, {"iPhone10,6", 39, 458.0f, false}, {"iPhone12,1", 10001, 326.0f, false},
        {"iPad11,3", 10002, 264.0f, false}, {"AppleTV11,1", 0, 0.0f, false},  {"AppleTV5,3", 1001, 0.0f, false},
        {"x86_64", 0, 0.0f, false},         {"iPad6,7", 27, 264.0f, true},     {"iPhone9,1a", 10001, 326.0f, false},
        {"iPhone9,3", 31, 326.0f, false},   {"iPod7,1", 33, 326.0f, false},    {"iPod", 10003, 326.0f, false},
        {"iPhone7,1", 22, 401.0f, false},   {"iPad2,5", 15, 163.0f, false},    {"", 0, 0.0f, false},
    };
    for (const Case& device : cases)
    {
        const uint32_t generation = DeviceGenerationFromModel(device.model);
        EXPECT_EQ(generation, device.generation) << device.model;
        // Comparing floats exactly works here, because the densities are whole numbers taken from
        // a table and not computed.
        EXPECT_EQ(ScreenDPIForGeneration(generation), device.dpi) << device.model;
        EXPECT_EQ(IsStylusCapableGeneration(generation), device.stylus) << device.model;
    }
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0u);

    SetDeviceGenerationForTests(DeviceGenerationFromModel("iPhone10,3"));
    // 26 is 2 + 8 + 16: portrait and both landscapes, without upside down, whose bit is 4.
    EXPECT_EQ(QueryAllowedOrientationMask(), 26u);
    // Zero takes the override away, so the query goes back to the generation of the real model.
    SetDeviceGenerationForTests(0);
    EXPECT_EQ(QueryDeviceGeneration(), DeviceGenerationFromModel(QueryDeviceModel())) << "this machine's own model";
}

TEST(DeviceSettingsTest, LanguageCodesMapToSystemLanguages)
{
    struct Case
    {
        const char* code;
        int32_t language;
    };
    // For Chinese the script or region decides: Hant and HK give 41, Hans gives 40, and a bare
    // "zh" gives 6. 42 is the answer for no match, which includes the one-letter, the empty and
    // the null code.
    const Case cases[] = {{"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-HK", 41}, {"zh", 6}, {"pt-BR", 28}, {"iw", 17},
                          {"nb-NO", 26},      {"xx", 42},         {"e", 42},     {"", 42}, {nullptr, 42}};
    for (const Case& language : cases)
        EXPECT_EQ(SystemLanguageFromCode(language.code), language.language) << (language.code ? language.code : "none");
}

TEST(DeviceSettingsTest, TheCJKOrderFollowsThePreferredLanguage)
{
    struct Case
    {
        const char* preferred;
        const char* first;
        const char* last;
    };
    // The preferred language's family moves to the front. Korean is last unless it is the
    // preferred one, and a null preference gives the same order as German, a language without a
    // CJK family.
    const Case cases[] = {
        {"ko-KR", "Apple SD Gothic Neo", "Heiti SC"},
        {"zh-Hant", "Heiti TC", "Apple SD Gothic Neo"},
        {"de-DE", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
        {nullptr, "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
    };
    for (const Case& order : cases)
    {
        // The order function fills all kCJKFallbackCount entries, whether or not the families are
        // installed.
        const char* families[kCJKFallbackCount];
        CJKFontFallbackOrder(order.preferred, families);
        EXPECT_STREQ(families[0], order.first);
        EXPECT_STREQ(families[kCJKFallbackCount - 1], order.last);
    }
    // Starts at -1 so that a query that never wrote the count would fail the check. Zero is
    // allowed, since the list holds just the families installed on this machine.
    int count = -1;
    const char* const* fallbacks = QueryCJKFontFallbacks(&count);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kCJKFallbackCount);
    for (int i = 0; i < count; ++i)
        EXPECT_GT(std::strlen(fallbacks[i]), 0u) << "an installed family";
    EXPECT_EQ(QueryCJKFontFallbacks(nullptr), fallbacks) << "computed once";
}

TEST(DeviceSettingsTest, TheLocaleNamesTheLanguage)
{
    struct Case
    {
        const char* locale;
        const char* code; // null: none
    };
    // The encoding after "." and the modifier after "@" are cut, "_" becomes "-", and a list such
    // as "fr:en" gives its first entry. "C" and "POSIX" name no language, with or without an
    // encoding.
    const Case cases[] = {{"de_DE.UTF-8", "de-DE"}, {"pt_BR", "pt-BR"}, {"sr_RS@latin", "sr-RS"}, {"fr:en", "fr"},
                          {"C", nullptr},           {"POSIX", nullptr}, {"C.UTF-8", nullptr},     {"", nullptr}};
    for (const Case& locale : cases)
    {
        char code[16];
        const bool found = LanguageCodeFromLocale(locale.locale, code, sizeof(code));
        EXPECT_EQ(found, locale.code != nullptr) << locale.locale;
        // The buffer is read only after a success, as nothing sets it beforehand.
        if (found && locale.code)
        {
            EXPECT_STREQ(code, locale.code);
        }
    }
    char small[4];
    // "de-DE" needs six bytes with its terminator and the buffer has four. The function fails and
    // does not return a shortened code.
    EXPECT_FALSE(LanguageCodeFromLocale("de_DE", small, sizeof(small))) << "too long for the buffer";
}

TEST(DeviceSettingsTest, TextsHandedOutStayValidAndNullIsAskedAgain)
{
    ResetDeviceSettingsForTests();
    // Without a source there is no identifier, and tracking counts as disabled.
    EXPECT_EQ(QueryAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(QueryAdvertisingTrackingEnabled());

    SetAdvertisingIdentifierSource(&AnswerAdvertisingIdentifier);
    EXPECT_EQ(QueryAdvertisingIdentifier(), nullptr) << "no identifier yet";
    gAdvertisingIdentifierText = "11111111-2222-4333-8444-555555555555";
    const char* first = QueryAdvertisingIdentifier();
    ASSERT_NE(first, nullptr) << "asked again after a null answer";
    // EXPECT_NE on two char pointers compares addresses, so this proves that the text was copied.
    EXPECT_NE(first, gAdvertisingIdentifierText) << "a copy of our own";
    EXPECT_EQ(QueryAdvertisingIdentifier(), first);
    EXPECT_TRUE(QueryAdvertisingTrackingEnabled());
    gAdvertisingIdentifierText = "66666666-7777-4888-8999-000000000000";
    // A changed text gets a new copy, and the pointer handed out before keeps its old text.
    // Callers may hold on to either one.
    const char* second = QueryAdvertisingIdentifier();
    EXPECT_STREQ(second, gAdvertisingIdentifierText);
    EXPECT_STREQ(first, "11111111-2222-4333-8444-555555555555") << "the earlier copy is never freed";
    ResetAdvertisingIdentifierSource();
    gAdvertisingIdentifierText = nullptr;

    // The addresses are equal: the cached query hands on the process-wide identifier and makes no
    // second copy.
    EXPECT_EQ(QueryVendorIdentifierCached(), GetDeviceUniqueIdentifier());
    EXPECT_STREQ(QuerySystemName(), "Linux");
    EXPECT_NE(QueryDeviceModel(), nullptr);
    EXPECT_EQ(QueryDeviceModel(), QueryDeviceModel());
    EXPECT_EQ(QueryProcessorCount(), static_cast<int>(GetProcessorCount()));
    EXPECT_FALSE(ShouldAbortOnScriptException());
    EXPECT_EQ(QueryLaunchStoryboardName(), nullptr);
    EXPECT_FALSE(IsPhoneHardware());

    EXPECT_TRUE(IsIdleTimerActive());
    SetIdleTimerActive(0);
    EXPECT_FALSE(IsIdleTimerActive());
    // The two flags are opposites: setting the engine's to 0 must set the application's "disabled"
    // to true.
    EXPECT_TRUE(ShellApplication::IsIdleTimerDisabled()) << "the application's own idle timer";
    SetIdleTimerActive(1);
    EXPECT_TRUE(IsIdleTimerActive());
    ResetDeviceSettingsForTests();
}
} // namespace
