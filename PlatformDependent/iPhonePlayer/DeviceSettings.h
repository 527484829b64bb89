#pragma once
// What the engine and the shell ask about the device and the application's
// folders. Texts are kept for the process once a query yields one (never
// freed, so every caller may hold them); a query that yields none is asked
// again next time. Main thread, no locks.
#include <cstdint>

// Device-generation codes of devices not in the model table.
constexpr uint32_t kDeviceGenerationUnknown = 0;
constexpr uint32_t kDeviceGenerationUnknownIPhone = 10001;
constexpr uint32_t kDeviceGenerationUnknownIPad = 10002;
constexpr uint32_t kDeviceGenerationUnknownIPod = 10003;
// The engine's number for a language it has no entry for.
constexpr int32_t kSystemLanguageUnknownCode = 42;
constexpr int kCJKFallbackCount = 4;

// The generation of a hardware model ("iPhone10,3" is 39); models with more
// text after the minor number are not looked up.
uint32_t DeviceGenerationFromModel(const char* model);
// Dots per inch of a generation's screen; 0 when unknown.
float ScreenDPIForGeneration(uint32_t generation);
bool IsStylusCapableGeneration(uint32_t generation);
// The engine's system-language number of a language code ("pt-BR" is 28).
int32_t SystemLanguageFromCode(const char* code);
// The four CJK families in fallback order for the preferred language (null
// for none): Korean or Chinese first when preferred, Japanese first otherwise.
void CJKFontFallbackOrder(const char* preferredLanguage, const char* (&families)[kCJKFallbackCount]);
// A locale setting as a language code: "de_DE.UTF-8" is "de-DE"; "C" and
// "POSIX" name no language. False when there is none.
bool LanguageCodeFromLocale(const char* locale, char* out, unsigned capacity);

const char* QueryBundlePath();
const char* QueryDocumentsPath();
const char* QueryLibraryPath();
const char* QueryCachesPath();
bool SetFileExcludedFromBackup(const char* path, bool exclude);
// The machine name (uname).
const char* QueryDeviceModel();
// The host name.
const char* QueryDeviceName();
const char* QuerySystemName();
const char* QuerySystemVersion();
int QueryProcessorCount();
// LANGUAGE's first entry, else LANG, as a language code; null without one.
const char* QueryPreferredLanguage();
int32_t QuerySystemLanguage();
float QueryScreenDPI();
bool IsPhoneHardware();
bool IsWideColorScreen();
// The font families of the CJK fallbacks: fontconfig's matches for ja,
// zh-TW, zh-CN and ko in the order of the preferred language; a language
// without an installed face is left out.
const char* const* QueryCJKFontFallbacks(int* count);
// Null without an advertising framework; every text handed out stays valid.
const char* QueryAdvertisingIdentifier();
bool QueryAdvertisingTrackingEnabled();
const char* QueryVendorIdentifierCached();
// No launch storyboard exists on this platform.
const char* QueryLaunchStoryboardName();
bool ShouldAbortOnScriptException();
// The screen may dim and lock.
bool IsIdleTimerActive();
void SetIdleTimerActive(int flag);

// Forgets every kept answer (tests); texts handed out stay valid.
void ResetDeviceSettingsForTests();
