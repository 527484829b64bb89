#pragma once
// The native library of an XR plug-in. Loading asks the platform layer first
// (a plug-in linked into the program); otherwise it opens "lib<name>.so" in
// the folder of the plug-in's manifest and calls its entry "XRSDKLoadPlugin"
// once with the plug-in interface registry, from which the plug-in fetches the
// kinds' tables and registers its providers. Only a plain file name is
// accepted: no "/", no "..", so a manifest never names a library outside its
// own folder. Code once loaded is never unloaded.
#include <cstdint>

struct PluginInterfaceRegistry;

// The C entry a plug-in library exports.
inline constexpr const char* kXRPluginEntryName = "XRSDKLoadPlugin";
using XRPluginEntry = void (*)(PluginInterfaceRegistry* registry);

class XRLibrary
{
public:
    XRLibrary() = default;
    XRLibrary(const XRLibrary&) = delete;
    XRLibrary& operator=(const XRLibrary&) = delete;
    virtual ~XRLibrary() { Unload(); }

    // True when loaded already or now; folder is the manifest's folder.
    bool Load(const char* libraryName, const char* folder);
    // Forgets the loaded state; no code is unloaded.
    void Unload()
    {
        m_Loaded = 0;
        m_Handle = 0;
    }
    bool IsLoaded() const { return m_Loaded != 0; }
    bool operator==(const XRLibrary& other) const { return m_Loaded == other.m_Loaded && m_Handle == other.m_Handle; }

private:
    uintptr_t m_Loaded = 0;
    uintptr_t m_Handle = 0;
};
