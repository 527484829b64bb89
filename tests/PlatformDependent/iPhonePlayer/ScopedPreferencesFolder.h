#pragma once
// A temporary library folder for the preference store: XDG_DATA_HOME points
// into a fresh folder for the object's life, and the store starts empty.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Misc/PlayerPrefs.h"

class ScopedPreferencesFolder
{
public:
    ScopedPreferencesFolder()
    {
        char pattern[] = "/tmp/quarn-preferences-XXXXXX";
        if (mkdtemp(pattern))
            m_Root = pattern;
        const char* previous = getenv("XDG_DATA_HOME");
        m_HadDataHome = previous != nullptr;
        if (previous)
            m_PreviousDataHome = previous;
        setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
        ResetPlatformPathsForTests();
        ResetPlayerPrefsForTests();
    }
    ~ScopedPreferencesFolder()
    {
        ResetPlayerPrefsForTests();
        if (m_HadDataHome)
            setenv("XDG_DATA_HOME", m_PreviousDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetPlatformPathsForTests();
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }
    ScopedPreferencesFolder(const ScopedPreferencesFolder&) = delete;
    ScopedPreferencesFolder& operator=(const ScopedPreferencesFolder&) = delete;

    // Empty when no temporary folder could be made.
    const std::string& Root() const { return m_Root; }
    // The store's file as text, empty when it does not exist.
    static std::string StoreFileText()
    {
        std::ifstream file(GetPlayerPrefsFilePath().c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Root;
    std::string m_PreviousDataHome;
    bool m_HadDataHome = false;
};
