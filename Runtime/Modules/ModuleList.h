#pragma once
// The build's modules in the order RegisterAllModules registers them. Each
// row names a module whose unit (Modules/<Module>, or the engine folder that
// owns it) defines GetModuleDescriptor_<Module>, <Module>ModuleStartup and
// <Module>ModuleShutdown; the row expands into the declarations below, the
// module's RegisterModule_<Module> and its place in RegisterAllModules. The
// list begins with an empty step. "Unnamed" is the one module without a name
// of its own.
//
// After its name, a row names the modules the module's code may include: a
// file of Modules/<Module> includes a header of another module only when that
// module is named in its row, and then only from its public folder,
// Modules/<Other>/Public/ (cmake/CheckLayers.cmake fails any other include).
// Everything else between modules goes through Runtime/Modules' interfaces.
struct ModuleDescriptor;

#define QUARN_MODULE_LIST(MODULE)                                                                                                      \
    MODULE(Core)                                                                                                                       \
    MODULE(Animation)                                                                                                                  \
    MODULE(Audio)                                                                                                                      \
    MODULE(ParticleSystem)                                                                                                             \
    MODULE(Physics)                                                                                                                    \
    MODULE(Physics2D)                                                                                                                  \
    MODULE(TextRendering)                                                                                                              \
    MODULE(UI)                                                                                                                         \
    MODULE(QuarnConnect)                                                                                                               \
    MODULE(QuarnAnalytics, IMGUI, JSONSerialize, QuarnWebRequest) /* events are JSON sent as web requests; settings read GUI styles */ \
    MODULE(Unnamed)                                                                                                                    \
    MODULE(InputLegacy)                                                                                                                \
    MODULE(IMGUI)                                                                                                                      \
    MODULE(JSONSerialize, IMGUI) /* GUI styles are a value type of script fields */                                                    \
    MODULE(QuarnWebRequest, Audio, TLS) /* a download handler makes audio clips; HTTPS stands on TLS */                                \
    MODULE(PYLN)                                                                                                                       \
    MODULE(ScreenCapture, ImageConversion) /* screenshots are encoded as PNG */                                                        \
    MODULE(GameCenter, ImageConversion) /* player photos are decoded images */                                                         \
    MODULE(Input, JSONSerialize) /* device descriptions are JSON */                                                                    \
    MODULE(XR, JSONSerialize) /* subsystem descriptors are JSON */                                                                     \
    MODULE(VR)                                                                                                                         \
    MODULE(TLS)                                                                                                                        \
    MODULE(ImageConversion)                                                                                                            \
    MODULE(PerformanceReporting, JSONSerialize, QuarnAnalytics) /* frame statistics are JSON analytics events */                       \
    MODULE(CrashReporting, JSONSerialize, QuarnAnalytics, QuarnWebRequest) /* reports are JSON uploads that name the session */

// The folders of Modules/ that register no module of their own (their code
// is reached through the modules and the engine that use it), with the
// modules each may include, as in the rows above.
#define QUARN_MODULE_FOLDER_LIST(FOLDER)                               \
    FOLDER(AndroidJNI)                                                 \
    FOLDER(DSPGraph)                                                   \
    FOLDER(Terrain)                                                    \
    FOLDER(VFX)                                                        \
    FOLDER(Video, QuarnWebRequest) /* movie URLs map to local paths */ \
    FOLDER(Wind)

#define QUARN_DECLARE_MODULE(Name, ...)                   \
    const ModuleDescriptor* GetModuleDescriptor_##Name(); \
    void Name##ModuleStartup();                           \
    void Name##ModuleShutdown();                          \
    void RegisterModule_##Name();
QUARN_MODULE_LIST(QUARN_DECLARE_MODULE)
#undef QUARN_DECLARE_MODULE

// Number of rows (the empty first step not counted).
constexpr int kModuleListCount = 25;
