#pragma once
// One XR plug-in as its manifest "QuarnSubsystemsManifest.json" describes it.
#include <cstdint>
#include <map>
#include "Modules/XR/XRLibrary.h"
#include "Runtime/Containers/CoreString.h"

inline constexpr const char* kXRManifestFileName = "QuarnSubsystemsManifest.json";

struct XRPluginProperty
{
    enum Kind : int32_t
    {
        kString = 0,
        kInteger = 1,
        kDouble = 2,
        kBool = 3,
    };
    int32_t kind = kString;
    core::string text;
    union
    {
        int32_t integer;
        double number;
        bool boolean;
    } value = {};
};

struct XRPluginRecord
{
    core::string name;
    core::string version;
    core::string libraryName;
    core::string manifestPath;
    bool supportsManagedProviders = false;
    std::map<core::string, XRPluginProperty> properties;
    XRLibrary library;

    // The folder that holds the manifest (its libraries live there).
    core::string GetFolder() const;
};

// "name", "version", "libraryName", "supportsManagedProviders" and
// "properties" of the manifest text; false when the name is missing or empty
// (or the text is no JSON object).
bool ReadXRPluginManifestHeader(const char* text, XRPluginRecord& record);
