#include "tests/Support/BuiltinShaderFiles.h"
#include <fstream>
#include <sstream>
#include <vector>
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/Support/SourceTree.h"
#include "tools/ContentBuilder/ContentBuilder.h"

ScopedBuiltinShaders::ScopedBuiltinShaders()
    : ScopedBuiltinShaders({{71, "Internal-BlitCopy"}, {72, "Internal-ConvertTexture"}, {77, "Internal-BlitCopyDepth"}, {78, "Internal-BlitToDepth"}})
{
}

ScopedBuiltinShaders::ScopedBuiltinShaders(std::initializer_list<std::pair<int64_t, const char*>> shaders)
{
    const std::filesystem::path folder = SourceFolder() / "game" / "content" / "shaders";
    std::string entries;
    std::vector<std::pair<std::string, std::string>> sources;
    for (const auto& [id, name] : shaders)
    {
        const std::string file = std::string(name) + ".shader.json";
        std::ifstream in(folder / file);
        if (!in)
        {
            m_Error = "cannot read " + (folder / file).string();
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        sources.emplace_back(file, text.str());
        entries += (entries.empty() ? "" : ", ") + std::string("{\"id\": ") + std::to_string(id) + ", \"source\": \"" + file + "\"}";
    }
    const std::string manifest = "{\"files\": [{\"name\": \"quarn default resources\", \"shaders\": [" + entries + "]}]}";
    ContentBuildResult result;
    ContentError error;
    if (!m_Folder.Build(manifest, sources, 0, result, error))
    {
        m_Error = error.ToString();
        return;
    }
    m_Files = std::make_unique<PathNamePersistentManager>(kMemManager);
    for (const BuiltSerializedFile& file : result.files)
    {
        if (file.name != "quarn default resources")
            continue;
        const std::string path = m_Folder.Path() + "/default-resources";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        m_Files->SetPathRemap(BuiltinResourceManager::kResourceFile, path.c_str());
    }
    m_Previous = SetPersistentManager(m_Files.get());
    ResetBuiltinResourcesForTests();
    InitializeBuiltinResources();
}

ScopedBuiltinShaders::~ScopedBuiltinShaders()
{
    if (!m_Files)
        return;
    GetBuiltinResourceManager().DestroyAllResources();
    ResetBuiltinResourcesForTests();
    SetPersistentManager(m_Previous);
}
