/*
 * Lets a native plug-in answer the engine's questions that come before the graphics device exists.
 * A callback on the device-creation list publishes a function table, then loads the configured
 * library and calls its entry, which can register a provider through that table. The provider is
 * copied into the service under a mutex, and each query forwards to it under the same mutex or
 * gives a default.
 */
#include "Modules/XR/PreInit/XRPreInit.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Modules/XR/PreInit/XRPreInit";

RuntimeStatic<XRPreInit> gXRPreInit(kMemVR, "XR", "XRPreInit");
// The published table, made once and kept for the process.
IQuarnXRPreInit* gTable = nullptr;

// The default list is one empty string: a capacity of 16 gives a lone terminator and a count of 1.
// With no capacity or no buffer nothing is written and the count is 0. The count pointer may be
// null.
bool EmptyNameList(uint32_t capacity, uint32_t* count, char* buffer)
{
    if (capacity != 0 && buffer)
    {
        buffer[0] = '\0';
        if (count)
            *count = 1;
    }
    else if (count)
        *count = 0;
    return true;
}
} // namespace

XRPreInit::XRPreInit()
{
    EnsureRegistered();
    SetXRPreInit(this);
}

XRPreInit::~XRPreInit()
{
    SetXRPreInit(nullptr);
}

// The check keeps RegisterInterface from running twice per device when this is called again.
void XRPreInit::EnsureRegistered()
{
    CallbackArray<>& list = GlobalCallbacks::Get().initializedGfxDevice;
    if (!list.IsRegistered(&XRPreInit::RegisterInterface))
        list.Register(&XRPreInit::RegisterInterface);
}

void XRPreInit::RegisterInterface()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // The callback can run for several devices; later runs publish the same table again, so
    // pointers a plug-in kept stay valid.
    if (!gTable)
    {
        gTable = static_cast<IQuarnXRPreInit*>(AllocateMemory(sizeof(IQuarnXRPreInit), alignof(IQuarnXRPreInit), kMemVR, 0, kSourceFile, __LINE__));
        gTable->RegisterPreInitProvider = &RegisterPreInitProvider;
    }
    // Published before the library's entry runs, so the entry can already find the table in the
    // registry.
    if (registry->AddInterface)
        registry->AddInterface(&kXRPreInitGUID, gTable);

    // Only a library of the Plugins folder, by plain name: the loader refuses
    // (and reports) anything else, so boot.config cannot pick code elsewhere.
    const char* libraryName = GetBootConfig().GetValue(kXRPreInitLibraryOption, 0);
    if (!libraryName)
        return;
    void* library = LoadPluginLibrary(libraryName, true);
    if (!library)
        return;
    if (XRPreInitEntry entry = reinterpret_cast<XRPreInitEntry>(FindPluginSymbol(library, kXRPreInitEntryName)))
        entry(registry);
}

void XRPreInit::SetProvider(const QuarnXRPreInitProvider& provider)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Provider = provider;
}

bool XRPreInit::GetFlags(uint64_t* flags)
{
    Mutex::AutoLock lock(m_Mutex);
    // The lock stays held during the provider's call, so SetProvider cannot swap the function or
    // its userData halfway. The other queries do the same.
    if (m_Provider.GetFlags)
        return m_Provider.GetFlags(m_Provider.userData, flags);
    if (flags)
        *flags = 0;
    return true;
}

bool XRPreInit::GetAdapterId(uint64_t first, uint64_t second, uint64_t* id)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Provider.GetAdapterId)
        return m_Provider.GetAdapterId(m_Provider.userData, first, second, id);
    if (id)
        *id = 0;
    // Unlike the other defaults this one reports failure, besides writing an id of 0.
    return false;
}

bool XRPreInit::GetFirstNameList(uint32_t capacity, uint32_t* count, char* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Provider.GetFirstNameList)
        return m_Provider.GetFirstNameList(m_Provider.userData, capacity, count, buffer);
    return EmptyNameList(capacity, count, buffer);
}

bool XRPreInit::GetSecondNameList(uint32_t capacity, uint32_t* count, char* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Provider.GetSecondNameList)
        return m_Provider.GetSecondNameList(m_Provider.userData, capacity, count, buffer);
    return EmptyNameList(capacity, count, buffer);
}

XRPreInit& GetXRPreInit()
{
    return *gXRPreInit;
}

void RegisterPreInitProvider(const QuarnXRPreInitProvider* provider)
{
    // The record is copied, so the plug-in need not keep its own alive after the call, only what
    // userData and the functions refer to.
    if (provider)
        GetXRPreInit().SetProvider(*provider);
}
