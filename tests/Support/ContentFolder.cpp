/*
 * Keeps a test's content sources, build and installed data under one temporary folder, which the
 * destructor deletes with everything in it.
 */
#include "tests/Support/ContentFolder.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "Runtime/Misc/PlayerInitEngine.h"
#include "tests/Support/LogCapture.h"
#include "tools/ContentBuilder/ContentBuilder.h"

ContentFolder::ContentFolder()
{
    char pattern[] = "/tmp/quarn-content-XXXXXX";
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the unique path. If it
    // fails, a fixed path is used, which Write creates on demand.
    m_Path = mkdtemp(pattern) ? pattern : "/tmp/quarn-content";
}

ContentFolder::~ContentFolder()
{
    std::filesystem::remove_all(m_Path);
}

void ContentFolder::Write(const std::string& name, const std::string& text) const
{
    const std::filesystem::path path = m_Path + "/" + name;
    // Names may contain subfolders, and opening a stream does not create them.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool ContentFolder::Build(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& sources,
                          uint32_t compression, ContentBuildResult& result, ContentError& error) const
{
    Write(kContentManifestName, manifest);
    for (const auto& [name, text] : sources)
        Write(name, text);
    ContentBuildOptions options;
    options.contentFolder = m_Path;
    options.compression = compression;
    // Clears what an earlier build left in the caller's error.
    error = ContentError();
    return BuildContent(options, result, error);
}

bool ContentFolder::InstallData(const ContentBuildResult& result, std::string& error) const
{
    const std::string data = m_Path + "/Data";
    if (!WriteDataFolder(result, data, error))
        return false;
    // Captures console output only until this function returns.
    ScopedConsoleCapture console;
    if (PlayerInstallDataFolder(core::string(data.c_str(), kMemFile)))
        return true;
    error = "the player did not install " + data;
    return false;
}
