#pragma once
// The application's identity texts, filled by the platform layer on first read and
// read afterwards from any thread. Each field is filled exactly once, under the
// record's mutex, even when several threads read it first at the same time.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"

class ApplicationInfoCache
{
public:
    enum Field
    {
        kBundleIdentifier,
        kBuildVersion,
        kShortVersion,
        kInstallerName,
        kFieldCount
    };
    // Produces a field's text; called at most once per field.
    using FillFunction = core::string (*)();
    using InstallModeFunction = int32_t (*)();

    ApplicationInfoCache();

    // A copy of the field, filling it first when it was never filled.
    core::string GetOrFill(Field field, FillFunction fill);
    int32_t GetOrFillInstallMode(InstallModeFunction fill);

    // Forgets every field (tests).
    void Clear();

private:
    core::string m_Texts[kFieldCount];
    bool m_Filled[kFieldCount] = {};
    int32_t m_InstallMode = 0;
    bool m_InstallModeFilled = false;
    Mutex m_Mutex;
};

// The process-wide record, created on first use.
ApplicationInfoCache& GetApplicationInfoCache();
