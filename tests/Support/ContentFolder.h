#pragma once
// A temporary content folder for the content builder: sources are written
// into it, a build reads them, and the folder goes with the object.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ContentBuildResult;
struct ContentError;

class ContentFolder
{
public:
    ContentFolder();
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    void Write(const std::string& name, const std::string& text) const;
    // Writes the manifest and the sources, then builds (compression as the builder's options).
    bool Build(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& sources, uint32_t compression,
               ContentBuildResult& result, ContentError& error) const;
    // Writes the build's "Data" folder into this folder and installs it as the
    // player's data folder (its console output kept from the test's); false
    // with the reason in error.
    bool InstallData(const ContentBuildResult& result, std::string& error) const;

private:
    std::string m_Path;
};
