/*
 * Makes an XR plug-in's code available, either through the platform layer or by opening a shared
 * library and running its entry. Both routes end in the loaded state, which turns later calls into
 * an immediate success.
 */
#include "Modules/XR/XRLibrary.h"
#include <dlfcn.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Utilities/LogAssert.h"

bool XRLibrary::Load(const char* libraryName, const char* folder)
{
    if (IsLoaded())
        return true;
    if (!libraryName || !libraryName[0])
        return false;
    if (PlatformLoadXRPlugin(libraryName))
    {
        m_Loaded = 1;
        // No library handle exists on this route, so two plug-ins loaded this way compare equal.
        m_Handle = 0;
        return true;
    }
    // Checked before the path is built, since the name is pasted into it: "Foo" in "/a/b" gives
    // "/a/b/libFoo.so".
    if (!IsPlainFileName(libraryName) || !folder)
        return false;
    core::string path(folder, kMemTempAlloc);
    path += "/lib";
    path += libraryName;
    path += ".so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* error = dlerror();
        ConsolePrintf("[XR] Couldn't open %s: %s\n", path.c_str(), error ? error : "");
        return false;
    }
    // The library stays open: its providers may be held anywhere.
    XRPluginEntry entry = reinterpret_cast<XRPluginEntry>(dlsym(library, kXRPluginEntryName));
    if (!entry)
    {
        ConsolePrintf("[XR] %s has no entry %s\n", path.c_str(), kXRPluginEntryName);
        return false;
    }
    // The state is set only after the entry returns.
    entry(GetPluginInterfaces());
    m_Loaded = 1;
    m_Handle = reinterpret_cast<uintptr_t>(library);
    return true;
}
