#pragma once
// The build's modules in the order RegisterAllModules registers them. Each
// row names a module whose unit (Modules/<Module>, or the engine folder that
// owns it) defines GetModuleDescriptor_<Module>, <Module>ModuleStartup and
// <Module>ModuleShutdown; the row expands into the declarations below, the
// module's RegisterModule_<Module> and its place in RegisterAllModules. The
// list begins with an empty step. "Unnamed" is the one module without a name
// of its own.
struct ModuleDescriptor;

#define QUARN_MODULE_LIST(MODULE) \
    MODULE(Core)                  \
    MODULE(Animation)             \
    MODULE(Audio)                 \
    MODULE(ParticleSystem)        \
    MODULE(Physics)               \
    MODULE(Physics2D)             \
    MODULE(TextRendering)         \
    MODULE(UI)                    \
    MODULE(QuarnConnect)          \
    MODULE(QuarnAnalytics)        \
    MODULE(Unnamed)               \
    MODULE(InputLegacy)           \
    MODULE(IMGUI)                 \
    MODULE(JSONSerialize)         \
    MODULE(QuarnWebRequest)       \
    MODULE(PYLN)                  \
    MODULE(ScreenCapture)         \
    MODULE(GameCenter)            \
    MODULE(Input)                 \
    MODULE(XR)                    \
    MODULE(VR)                    \
    MODULE(TLS)                   \
    MODULE(ImageConversion)       \
    MODULE(PerformanceReporting)  \
    MODULE(CrashReporting)

#define QUARN_DECLARE_MODULE(Name)                      \
    const ModuleDescriptor* GetModuleDescriptor_##Name(); \
    void Name##ModuleStartup();                         \
    void Name##ModuleShutdown();                        \
    void RegisterModule_##Name();
QUARN_MODULE_LIST(QUARN_DECLARE_MODULE)
#undef QUARN_DECLARE_MODULE

// Number of rows (the empty first step not counted).
constexpr int kModuleListCount = 25;
