#pragma once
// The XR pre-initialisation service: just before each graphics device is
// created it publishes a registration table to native plug-ins and, when the
// boot option "xrsdk-pre-init-library" names a library of the Plugins folder
// (a plain file name only), loads it and calls its "XRSDKPreInit" with the
// plug-in interface registry. The provider the plug-in registers answers the
// engine's early questions; without one every query gives its default.
#include <cstdint>
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/Mutex.h"

// Plug-in ABI, 40 bytes.
struct QuarnXRPreInitProvider
{
    void* userData;
    bool (*GetFlags)(void* userData, uint64_t* flags);
    bool (*GetAdapterId)(void* userData, uint64_t first, uint64_t second, uint64_t* id);
    bool (*GetFirstNameList)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
    bool (*GetSecondNameList)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
};
static_assert(sizeof(QuarnXRPreInitProvider) == 40);

// The table registered under kXRPreInitGUID.
struct IQuarnXRPreInit
{
    void (*RegisterPreInitProvider)(const QuarnXRPreInitProvider* provider);
};

inline constexpr const char* kXRPreInitLibraryOption = "xrsdk-pre-init-library";
inline constexpr const char* kXRPreInitEntryName = "XRSDKPreInit";
using XRPreInitEntry = void (*)(struct PluginInterfaceRegistry* registry);

class XRPreInit : public IXRPreInit
{
public:
    // Registers RegisterInterface before graphics-device creation and publishes itself.
    XRPreInit();
    ~XRPreInit() override;

    // The table, then the boot option's library.
    static void RegisterInterface();
    // Copies the five words; null is ignored. Any thread.
    void SetProvider(const QuarnXRPreInitProvider& provider);

    bool GetFlags(uint64_t* flags) override;
    bool GetAdapterId(uint64_t first, uint64_t second, uint64_t* id) override;
    bool GetFirstNameList(uint32_t capacity, uint32_t* count, char* buffer) override;
    bool GetSecondNameList(uint32_t capacity, uint32_t* count, char* buffer) override;

    // The registration on the before-graphics-device list, unless there already.
    static void EnsureRegistered();

private:
    QuarnXRPreInitProvider m_Provider = {};
    Mutex m_Mutex;
};

// Created at static initialisation (or first use).
XRPreInit& GetXRPreInit();
// The registration slot of the published table.
void RegisterPreInitProvider(const QuarnXRPreInitProvider* provider);
