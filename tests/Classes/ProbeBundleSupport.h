#pragma once
// The game's own content with a probe beside the plant controller, built by
// the content tool into a bundle of the test's own: the probe object of the
// level scene runs a script class of "QuarnProbe.dll" that reads the
// controller's object. The global managers list the probe's script and
// assembly; the level scene can be made the first scene (the menu takes its
// place in the list).
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/Classes/PlayerRunSupport.h"

struct ProbeBundleOptions
{
    const char* probeClass = "PlantProbe";
    bool levelSceneFirst = false;
};

// The source folder of the build the player comes from, as its cache records
// it; empty when the cache does not say.
inline std::string SourceFolderOfBuild(const std::filesystem::path& buildFolder)
{
    std::ifstream cache(buildFolder / "CMakeCache.txt");
    const std::string prefix = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    return std::string();
}

// Swaps the first occurrences of two texts; false when either is missing.
inline bool SwapProbeBundleTexts(std::string& text, const std::string& first, const std::string& second)
{
    const size_t a = text.find(first);
    const size_t b = text.find(second);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    const std::string marker = "\x01swap\x01";
    text.replace(a, first.size(), marker);
    text.replace(text.find(second), second.size(), first);
    text.replace(text.find(marker), marker.size(), second);
    return true;
}

// Inserts the insertion before the first ']' after the first occurrence of after.
inline bool InsertBeforeClosingBracket(std::string& text, const std::string& after, const std::string& insertion)
{
    const size_t at = text.find(after);
    const size_t closing = at == std::string::npos ? at : text.find(']', at + after.size());
    if (closing == std::string::npos)
        return false;
    text.insert(closing, insertion);
    return true;
}

// Builds <root>/bundle/Data from a copy of <source>/game/content in <root>/content;
// answers the Data folder, or an empty text with the reason in error.
inline std::string BuildProbeBundle(const std::string& contentTool, const std::string& source, const std::string& root,
                                    const ProbeBundleOptions& options, std::string& error)
{
    namespace bundlefs = std::filesystem;
    const bundlefs::path content = bundlefs::path(root) / "content";
    std::error_code copyError;
    bundlefs::copy(bundlefs::path(source) / "game" / "content", content, bundlefs::copy_options::recursive, copyError);
    if (copyError)
    {
        error = "cannot copy the game's content: " + copyError.message();
        return std::string();
    }
    std::string manifest = ReadWholeFile((content / "manifest.json").string());
    std::string managers = ReadWholeFile((content / "globalgamemanagers.json").string());
    std::string assets = ReadWholeFile((content / "globalgamemanagers.assets.json").string());
    std::string plant = ReadWholeFile((content / "Plant.json").string());
    const std::string probeClass = options.probeClass;
    const std::string script = R"(, {"id": 900, "class": "KavexScript", "fields": {"m_Name": ")" + probeClass +
                               R"(", "m_ClassName": ")" + probeClass +
                               R"(", "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}})";
    const std::string objects = R"(, {"id": 2001, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2002}},
    {"component": {"ref": 2003}}], "m_Name": "Probe", "m_IsActive": 1}},
    {"id": 2002, "class": "Transform", "fields": {"m_GameObject": {"ref": 2001}}},
    {"id": 2003, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 2001}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 900}, "controllerObject": {"ref": 30}}})";
    bool edited = InsertBeforeClosingBracket(managers, "\"m_Scripts\": [", R"(, {"file": "globalgamemanagers.assets", "ref": 900})") &&
                  InsertBeforeClosingBracket(managers, "\"m_AssemblyNames\": [", ", \"QuarnProbe.dll\"") &&
                  InsertBeforeClosingBracket(managers, "\"m_AssemblyTypes\": [", ", 2") &&
                  InsertBeforeClosingBracket(assets, "\"m_Assets\": [", R"(, {"ref": 900})");
    if (options.levelSceneFirst)
        edited = edited && SwapProbeBundleTexts(manifest, "\"Menu.json\"", "\"Plant.json\"") &&
                 SwapProbeBundleTexts(managers, "\"Assets/Scenes/Menu.quarn\"", "\"Assets/Scenes/Plant.quarn\"");
    if (!edited || assets.rfind(']') == std::string::npos || plant.rfind(']') == std::string::npos)
    {
        error = "the game's content no longer has the lists the probe joins";
        return std::string();
    }
    assets.insert(assets.rfind(']'), script);
    plant.insert(plant.rfind(']'), objects);
    std::ofstream(content / "manifest.json", std::ios::trunc) << manifest;
    std::ofstream(content / "globalgamemanagers.assets.json", std::ios::trunc) << assets;
    std::ofstream(content / "Plant.json", std::ios::trunc) << plant;
    std::ofstream(content / "globalgamemanagers.json", std::ios::trunc) << managers;
    const bundlefs::path data = bundlefs::path(root) / "bundle" / "Data";
    const PlayerChildRun built =
        SpawnPlayerChild(contentTool, {content.string(), data.string(), "--compression", "none"}, root + "/built");
    if (built.status != 0)
    {
        error = "the content tool failed: " + built.output;
        return std::string();
    }
    return data.string();
}
