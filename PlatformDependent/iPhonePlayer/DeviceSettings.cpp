#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include <sys/utsname.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Platform/Fonts/FontMatcher.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellScreen.h"
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include "Platform/Device/DeviceInfo.h"
#include "Platform/Device/DeviceUniqueIdentifier.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kDeviceSettingsFile[] = "PlatformDependent/iPhonePlayer/DeviceSettings.cpp";

enum DeviceKind
{
    kKindOther = 0,
    kKindIPhone = 1,
    kKindIPad = 2,
    kKindIPod = 3,
    kKindAppleTV = 4,
};

struct ModelRow
{
    uint8_t kind;
    uint8_t major;
    uint8_t minorFirst;
    uint8_t minorLast;
    uint16_t generation;
};

// Searched in order: the first row of the kind and major whose minors hold the minor.
constexpr ModelRow kModelRows[] = {
    {kKindIPhone, 2, 1, 1, 3},     {kKindIPhone, 3, 1, 3, 8},     {kKindIPhone, 4, 1, 1, 11},    {kKindIPhone, 5, 1, 2, 13},
    {kKindIPhone, 5, 3, 4, 17},    {kKindIPhone, 6, 1, 2, 18},    {kKindIPhone, 7, 2, 2, 21},    {kKindIPhone, 7, 1, 1, 22},
    {kKindIPhone, 8, 1, 1, 25},    {kKindIPhone, 8, 2, 2, 26},    {kKindIPhone, 8, 4, 4, 29},    {kKindIPhone, 9, 1, 1, 31},
    {kKindIPhone, 9, 3, 3, 31},    {kKindIPhone, 9, 2, 2, 32},    {kKindIPhone, 9, 4, 4, 32},    {kKindIPhone, 10, 1, 1, 37},
    {kKindIPhone, 10, 4, 4, 37},   {kKindIPhone, 10, 2, 2, 38},   {kKindIPhone, 10, 5, 5, 38},   {kKindIPhone, 10, 3, 3, 39},
    {kKindIPhone, 10, 6, 6, 39},   {kKindIPhone, 11, 2, 2, 40},   {kKindIPhone, 11, 4, 4, 41},   {kKindIPhone, 11, 6, 6, 41},
    {kKindIPhone, 11, 8, 8, 42},   {kKindIPod, 4, 1, 1, 9},       {kKindIPod, 5, 1, 1, 14},      {kKindIPod, 7, 1, 1, 33},
    {kKindIPad, 2, 1, 4, 10},      {kKindIPad, 3, 1, 3, 12},      {kKindIPad, 2, 5, 7, 15},      {kKindIPad, 3, 4, 6, 16},
    {kKindIPad, 4, 1, 3, 19},      {kKindIPad, 4, 4, 6, 20},      {kKindIPad, 4, 7, 9, 23},      {kKindIPad, 5, 3, 4, 24},
    {kKindIPad, 6, 7, 8, 27},      {kKindIPad, 5, 1, 2, 28},      {kKindIPad, 6, 3, 4, 30},      {kKindIPad, 6, 11, 12, 34},
    {kKindIPad, 7, 1, 2, 35},      {kKindIPad, 7, 3, 4, 36},      {kKindIPad, 8, 1, 4, 43},      {kKindIPad, 8, 5, 8, 44},
    {kKindIPad, 7, 5, 6, 45},      {kKindAppleTV, 5, 3, 3, 1001}, {kKindAppleTV, 6, 2, 2, 1002},
};

struct DPIRow
{
    float dpi;
    uint16_t generations[20];
};

constexpr DPIRow kDPIRows[] = {
    {163.0f, {3, 15}},
    {132.0f, {10}},
    {264.0f, {12, 16, 19, 24, 27, 30, 34, 35, 36, 43, 44, 45, 10002}},
    {401.0f, {22, 26, 32, 38}},
    {458.0f, {39, 40, 41}},
    {326.0f, {8, 9, 11, 13, 14, 17, 18, 20, 21, 23, 25, 28, 29, 31, 33, 37, 42, 10001, 10003}},
};

struct LanguageRow
{
    const char* code;
    int32_t language;
};

// Compared over their whole length, before the two-letter codes.
constexpr LanguageRow kLanguagePrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
constexpr LanguageRow kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},  {"da", 8},
    {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17},
    {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26},
    {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
    {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};

// The CJK families by language: Japanese, traditional and simplified Chinese, Korean.
constexpr const char* kCJKJapanese = "Hiragino Kaku Gothic ProN";
constexpr const char* kCJKTraditional = "Heiti TC";
constexpr const char* kCJKSimplified = "Heiti SC";
constexpr const char* kCJKKorean = "Apple SD Gothic Neo";

// The fontconfig language each family stands for on this platform.
const char* FontconfigLanguageOf(const char* family)
{
    if (family == kCJKJapanese)
        return "ja";
    if (family == kCJKTraditional)
        return "zh-TW";
    if (family == kCJKSimplified)
        return "zh-CN";
    return "ko";
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A copy that lives as long as the process: callers may hold it forever.
const char* KeepText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(AllocateMemory(length + 1, 1, kMemString, 0, kDeviceSettingsFile, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}

struct DeviceSettingsState
{
    const char* deviceModel = nullptr;
    const char* deviceName = nullptr;
    const char* preferredLanguage = nullptr;
    const char* vendorIdentifier = nullptr;
    const char* advertisingIdentifier = nullptr;
    int32_t systemLanguage = -1;
    float screenDPI = -1.0f;
    int phoneHardware = -1;
    bool cjkComputed = false;
    bool launchStoryboardRead = false;
    const char* launchStoryboardName = nullptr;
    const char* cjkFamilies[kCJKFallbackCount] = {};
    int cjkCount = 0;
};
DeviceSettingsState gDeviceSettings;

// Reads a decimal number; false without a digit.
bool ReadNumber(const char*& text, unsigned& out)
{
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    out = 0;
    while (std::isdigit(static_cast<unsigned char>(*text)))
    {
        if (out < 100000)
            out = out * 10 + static_cast<unsigned>(*text - '0');
        ++text;
    }
    return true;
}

// The family of the installed face that covers the language, else null.
const char* MatchCJKFamily(const char* language)
{
    FontMatch match;
    return MatchFontForLanguage(language, match) ? KeepText(match.family.c_str()) : nullptr;
}
} // namespace

uint32_t DeviceGenerationFromModel(const char* model)
{
    if (!model)
        return kDeviceGenerationUnknown;
    struct Prefix
    {
        const char* text;
        DeviceKind kind;
    };
    constexpr Prefix kPrefixes[] = {{"iPhone", kKindIPhone}, {"iPad", kKindIPad}, {"iPod", kKindIPod}, {"AppleTV", kKindAppleTV}};
    DeviceKind kind = kKindOther;
    const char* rest = model;
    for (const Prefix& prefix : kPrefixes)
    {
        if (StartsWith(model, prefix.text))
        {
            kind = prefix.kind;
            rest = model + std::strlen(prefix.text);
            break;
        }
    }
    unsigned major = 0, minor = 0;
    const char* cursor = rest;
    if (ReadNumber(cursor, major) && *cursor && (++cursor, ReadNumber(cursor, minor)) && *cursor == '\0')
    {
        for (const ModelRow& row : kModelRows)
        {
            if (row.kind == kind && row.major == major && minor >= row.minorFirst && minor <= row.minorLast)
                return row.generation;
        }
    }
    switch (kind)
    {
        case kKindIPhone: return kDeviceGenerationUnknownIPhone;
        case kKindIPad: return kDeviceGenerationUnknownIPad;
        case kKindIPod: return kDeviceGenerationUnknownIPod;
        default: return kDeviceGenerationUnknown;
    }
}

float ScreenDPIForGeneration(uint32_t generation)
{
    for (const DPIRow& row : kDPIRows)
    {
        for (const uint16_t listed : row.generations)
        {
            if (listed != 0 && listed == generation)
                return row.dpi;
        }
    }
    return 0.0f;
}

bool IsStylusCapableGeneration(uint32_t generation)
{
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

int32_t SystemLanguageFromCode(const char* code)
{
    if (!code)
        return kSystemLanguageUnknownCode;
    for (const LanguageRow& row : kLanguagePrefixes)
    {
        if (StartsWith(code, row.code))
            return row.language;
    }
    for (const LanguageRow& row : kLanguageCodes)
    {
        if (std::strncmp(code, row.code, 2) == 0)
            return row.language;
    }
    return kSystemLanguageUnknownCode;
}

void CJKFontFallbackOrder(const char* preferredLanguage, const char* (&families)[kCJKFallbackCount])
{
    const char* const kDefault[] = {kCJKJapanese, kCJKTraditional, kCJKSimplified, kCJKKorean};
    const char* const kKoreanFirst[] = {kCJKKorean, kCJKJapanese, kCJKTraditional, kCJKSimplified};
    const char* const kChineseFirst[] = {kCJKTraditional, kCJKSimplified, kCJKJapanese, kCJKKorean};
    const char* const* order = kDefault;
    if (preferredLanguage && StartsWith(preferredLanguage, "ko"))
        order = kKoreanFirst;
    else if (preferredLanguage && StartsWith(preferredLanguage, "zh"))
        order = kChineseFirst;
    for (int i = 0; i < kCJKFallbackCount; ++i)
        families[i] = order[i];
}

bool LanguageCodeFromLocale(const char* locale, char* out, unsigned capacity)
{
    if (!locale || !out || capacity == 0)
        return false;
    unsigned length = 0;
    // The language and territory only: the codeset and modifier are dropped.
    while (locale[length] && locale[length] != '.' && locale[length] != '@' && locale[length] != ':')
        ++length;
    if (length == 0 || length >= capacity || (length == 1 && locale[0] == 'C') || (length == 5 && StartsWith(locale, "POSIX")))
        return false;
    for (unsigned i = 0; i < length; ++i)
        out[i] = locale[i] == '_' ? '-' : locale[i];
    out[length] = '\0';
    return true;
}

const char* QueryBundlePath()
{
    return PlatformBundlePath();
}

const char* QueryDocumentsPath()
{
    return PlatformDocumentsPath();
}

const char* QueryLibraryPath()
{
    return PlatformLibraryPath();
}

const char* QueryCachesPath()
{
    return PlatformCachesPath();
}

bool SetFileExcludedFromBackup(const char* path, bool exclude)
{
    return SetExcludedFromBackup(path, exclude);
}

const char* QueryDeviceModel()
{
    if (!gDeviceSettings.deviceModel)
    {
        utsname names;
        if (uname(&names) == 0)
            gDeviceSettings.deviceModel = KeepText(names.machine);
    }
    return gDeviceSettings.deviceModel;
}

const char* QueryDeviceName()
{
    if (!gDeviceSettings.deviceName)
    {
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) == 0 && host[0])
            gDeviceSettings.deviceName = KeepText(host);
    }
    return gDeviceSettings.deviceName;
}

const char* QuerySystemName()
{
    return ShellDeviceSystemName();
}

const char* QuerySystemVersion()
{
    return ShellDeviceSystemVersion();
}

int QueryProcessorCount()
{
    return static_cast<int>(GetProcessorCount());
}

const char* QueryPreferredLanguage()
{
    if (gDeviceSettings.preferredLanguage)
        return gDeviceSettings.preferredLanguage;
    char code[64];
    // LANGUAGE lists languages by preference, separated by colons.
    const char* language = std::getenv("LANGUAGE");
    if ((language && LanguageCodeFromLocale(language, code, sizeof(code))) ||
        LanguageCodeFromLocale(std::getenv("LANG"), code, sizeof(code)))
        gDeviceSettings.preferredLanguage = KeepText(code);
    return gDeviceSettings.preferredLanguage;
}

int32_t QuerySystemLanguage()
{
    if (gDeviceSettings.systemLanguage == -1)
        gDeviceSettings.systemLanguage = SystemLanguageFromCode(QueryPreferredLanguage());
    return gDeviceSettings.systemLanguage;
}

float QueryScreenDPI()
{
    if (gDeviceSettings.screenDPI < 0.0f)
        gDeviceSettings.screenDPI = ScreenDPIForGeneration(QueryDeviceGeneration());
    return gDeviceSettings.screenDPI;
}

bool IsPhoneHardware()
{
    if (gDeviceSettings.phoneHardware < 0)
    {
        const char* model = QueryDeviceModel();
        gDeviceSettings.phoneHardware = model && StartsWith(model, "iPhone") ? 1 : 0;
    }
    return gDeviceSettings.phoneHardware == 1;
}

bool IsWideColorScreen()
{
    return ShellKitVersionAtLeast("10.0") && ShellScreen::Main().GetDisplayGamut() == kShellDisplayGamutP3;
}

const char* const* QueryCJKFontFallbacks(int* count)
{
    if (!gDeviceSettings.cjkComputed)
    {
        gDeviceSettings.cjkComputed = true;
        const char* families[kCJKFallbackCount];
        CJKFontFallbackOrder(QueryPreferredLanguage(), families);
        for (const char* family : families)
        {
            if (const char* matched = MatchCJKFamily(FontconfigLanguageOf(family)))
                gDeviceSettings.cjkFamilies[gDeviceSettings.cjkCount++] = matched;
        }
    }
    if (count)
        *count = gDeviceSettings.cjkCount;
    return gDeviceSettings.cjkFamilies;
}

const char* QueryAdvertisingIdentifier()
{
    const char* identifier = QueryAdvertisingIdentifierFromSource(nullptr);
    if (!identifier)
        return nullptr;
    // A changed identifier gets a new copy; the old one stays valid for
    // whoever still holds it.
    if (!gDeviceSettings.advertisingIdentifier || std::strcmp(gDeviceSettings.advertisingIdentifier, identifier) != 0)
        gDeviceSettings.advertisingIdentifier = KeepText(identifier);
    return gDeviceSettings.advertisingIdentifier;
}

bool QueryAdvertisingTrackingEnabled()
{
    bool tracking = false;
    return QueryAdvertisingIdentifierFromSource(&tracking) ? tracking : false;
}

const char* QueryVendorIdentifierCached()
{
    if (!gDeviceSettings.vendorIdentifier)
        gDeviceSettings.vendorIdentifier = GetDeviceUniqueIdentifier();
    return gDeviceSettings.vendorIdentifier;
}

const char* QueryLaunchStoryboardName()
{
    if (!gDeviceSettings.launchStoryboardRead)
    {
        gDeviceSettings.launchStoryboardRead = true;
        const BundleInterfaceKeys keys = ReadMainBundleInterfaceKeys();
        if (keys.hasLaunchStoryboardName)
            gDeviceSettings.launchStoryboardName = KeepText(keys.launchStoryboardName.c_str());
    }
    return gDeviceSettings.launchStoryboardName;
}

bool ShouldAbortOnScriptException()
{
    return false;
}

bool IsIdleTimerActive()
{
    return !ShellApplication::IsIdleTimerDisabled();
}

void SetIdleTimerActive(int flag)
{
    ShellApplication::SetIdleTimerDisabled(flag == 0);
}

void ResetDeviceSettingsForTests()
{
    gDeviceSettings = DeviceSettingsState();
}
