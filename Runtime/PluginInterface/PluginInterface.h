#pragma once
// The registry through which native plug-ins and the engine's own platform,
// XR and VR layers reach engine services without linking against engine
// functions: interfaces are tables of function pointers looked up by a
// 128-bit identifier. A table's layout is fixed by its identifier; a new
// layout of the same service gets a new identifier.
//
// Design rule: nothing here loads a library. Where an outside file names a
// native library (the boot option "xrsdk-pre-init-library", an XR plug-in
// manifest's "libraryName"), only a bare file name is taken, no "/" and no
// "..", and the library is opened only from the one folder it belongs in (the
// Plugins folder beside the executable, the manifest's own folder), so
// outside files never choose code from anywhere else.
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;

    bool operator==(const PluginInterfaceGUID& other) const { return high == other.high && low == other.low; }
    bool operator<(const PluginInterfaceGUID& other) const
    {
        return high != other.high ? high < other.high : low < other.low;
    }
};

// What GetPluginInterfaces hands out; the layout is part of the plug-in ABI.
struct PluginInterfaceRegistry
{
    // Null when nothing is registered under the identifier.
    void* (*FindInterface)(const PluginInterfaceGUID* guid);
    // The first registration of an identifier stays; later ones are ignored.
    void (*AddInterface)(const PluginInterfaceGUID* guid, void* pluginInterface);
    void* (*FindInterfaceByParts)(uint64_t high, uint64_t low);
    void (*AddInterfaceByParts)(uint64_t high, uint64_t low, void* pluginInterface);
};

// The registry; its functions are filled at start-up (all null before).
PluginInterfaceRegistry* GetPluginInterfaces();

// The number of registered identifiers (tests and diagnostics).
uint64_t GetPluginInterfaceCount();
