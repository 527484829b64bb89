#pragma once
// The game's own content with probes, built by the content tool into a
// bundle of the test's own: each probe is an object of a scene that runs a
// script class of "QuarnProbe.dll" and reads one object of that scene. The
// global managers list the probes' scripts and assembly; the level scene can
// be made the first scene (the menu takes its place in the list).
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"

struct BundleProbe
{
    const char* className;
    // The scene source that holds its object, and the object's name (its lines are "probe NAME: ...").
    const char* sceneSource = "Plant.json";
    const char* objectName = "Probe";
    // The field that reads the scene's object of that id (30: the plant
    // controller's object, the menu's scripts' object); none when null.
    const char* referenceField = "controllerObject";
    int referenceId = 30;
    // A managed module the probe's script uses that the game does not list; none when null.
    const char* moduleAssembly = nullptr;
};

struct ProbeBundleOptions
{
    std::vector<BundleProbe> probes = {BundleProbe{"PlantProbe"}};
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
    std::vector<std::pair<std::string, std::string>> scenes; // source name, text
    std::string scriptRefs, assetRefs, scripts;
    bool edited = true;
    for (size_t i = 0; i < options.probes.size(); ++i)
    {
        const BundleProbe& probe = options.probes[i];
        const std::string script = std::to_string(900 + i);
        const std::string className = probe.className;
        scriptRefs += R"(, {"file": "globalgamemanagers.assets", "ref": )" + script + "}";
        assetRefs += R"(, {"ref": )" + script + "}";
        scripts += R"(, {"id": )" + script + R"(, "class": "KavexScript", "fields": {"m_Name": ")" + className + R"(", "m_ClassName": ")" +
                   className + R"(", "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}})";
        const std::string object = std::to_string(2001 + 3 * i), transform = std::to_string(2002 + 3 * i),
                          behaviour = std::to_string(2003 + 3 * i);
        const std::string objects = R"(, {"id": )" + object + R"(, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": )" +
                                    transform + R"(}}, {"component": {"ref": )" + behaviour + R"(}}], "m_Name": ")" + probe.objectName +
                                    R"(", "m_IsActive": 1}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + object + R"(}}},
    {"id": )" + behaviour + R"(, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": )" + object + R"(}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": )" + script + "}" +
                                    (probe.referenceField ? std::string(", \"") + probe.referenceField + R"(": {"ref": )" +
                                                                std::to_string(probe.referenceId) + "}"
                                                          : std::string()) +
                                    "}}";
        auto scene = scenes.begin();
        while (scene != scenes.end() && scene->first != probe.sceneSource)
            ++scene;
        if (scene == scenes.end())
            scene = scenes.insert(scenes.end(), {probe.sceneSource, ReadWholeFile((content / probe.sceneSource).string())});
        edited = edited && scene->second.rfind(']') != std::string::npos;
        if (edited)
            scene->second.insert(scene->second.rfind(']'), objects);
    }
    std::string assemblyNames = ", \"QuarnProbe.dll\"";
    std::string assemblyTypes = ", 2";
    for (const BundleProbe& probe : options.probes)
    {
        if (probe.moduleAssembly && assemblyNames.find(probe.moduleAssembly) == std::string::npos)
        {
            assemblyNames += std::string(", \"") + probe.moduleAssembly + "\"";
            assemblyTypes += ", 2";
        }
    }
    edited = edited && InsertBeforeClosingBracket(managers, "\"m_Scripts\": [", scriptRefs) &&
             InsertBeforeClosingBracket(managers, "\"m_AssemblyNames\": [", assemblyNames) &&
             InsertBeforeClosingBracket(managers, "\"m_AssemblyTypes\": [", assemblyTypes) &&
             InsertBeforeClosingBracket(assets, "\"m_Assets\": [", assetRefs) && assets.rfind(']') != std::string::npos;
    if (options.levelSceneFirst)
        edited = edited && SwapProbeBundleTexts(manifest, "\"Menu.json\"", "\"Plant.json\"") &&
                 SwapProbeBundleTexts(managers, "\"Assets/Scenes/Menu.quarn\"", "\"Assets/Scenes/Plant.quarn\"");
    if (!edited)
    {
        error = "the game's content no longer has the lists the probes join";
        return std::string();
    }
    assets.insert(assets.rfind(']'), scripts);
    std::ofstream(content / "manifest.json", std::ios::trunc) << manifest;
    std::ofstream(content / "globalgamemanagers.assets.json", std::ios::trunc) << assets;
    std::ofstream(content / "globalgamemanagers.json", std::ios::trunc) << managers;
    for (const auto& [source, text] : scenes)
        std::ofstream(content / source, std::ios::trunc) << text;
    const bundlefs::path data = bundlefs::path(root) / "bundle" / "Data";
    const PlayerChildRun built =
        SpawnPlayerChild(contentTool, {content.string(), data.string(), "--compression", "none"}, root + "/built");
    if (built.status != 0)
    {
        error = "the content tool failed: " + built.output + built.errors;
        return std::string();
    }
    return data.string();
}
