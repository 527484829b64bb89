/*
 * Builds content shaders, and optionally the default resources' objects, into a serialized file in
 * a temporary folder and makes the built-in resource path lead to it. The shorter constructors
 * delegate to the three-argument one, which collects sources, composes a manifest, builds, writes
 * the file out and then swaps the persistent manager. A failure on the way sets m_Error and
 * returns before the swap, leaving m_Files null, which is how the destructor knows there is
 * nothing to undo.
 */
#include "tests/Support/BuiltinShaderFiles.h"
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/Support/SourceTree.h"
#include "tools/ContentBuilder/ContentBuilder.h"
#include "tools/ContentBuilder/JsonSource.h"

namespace
{
// A file that cannot be opened yields an empty string, not an error.
std::string ReadContentFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsScriptObject(const JsonValue& object)
{
    const JsonValue* klass = object.Find("class");
    return klass && (klass->text == "KavexBehaviour" || klass->text == "KavexScript");
}

// The source without its script components and scripts (the built-in skin),
// which need the scripting manager of a whole build; each object of the
// source starts on a line of its own.
std::string WithoutScriptObjects(const std::string& source)
{
    JsonValue parsed;
    ContentError error;
    // Text that does not parse, or is not an array, goes back unchanged, so the content builder
    // gets to judge it.
    if (!ParseJsonSource("defaultresources.json", source, parsed, error) || parsed.kind != JsonValue::kArray)
        return source;
    std::vector<std::string> lines;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string kept;
    for (size_t i = 0; i < parsed.items.size(); ++i)
    {
        if (IsScriptObject(parsed.items[i]))
            continue;
        const size_t first = static_cast<size_t>(parsed.items[i].line - 1);
        const size_t end = i + 1 < parsed.items.size() ? static_cast<size_t>(parsed.items[i + 1].line - 1) : lines.size() - 1;
        std::string chunk;
        for (size_t l = first; l < end && l < lines.size(); ++l)
            chunk += lines[l] + "\n";
        // Separators are stripped here and put back only between kept objects; otherwise dropping
        // the last object would leave a comma before the bracket.
        while (!chunk.empty() && (chunk.back() == '\n' || chunk.back() == ' ' || chunk.back() == ','))
            chunk.pop_back();
        kept += (kept.empty() ? "" : ",\n") + chunk;
    }
    return "[\n" + kept + "\n]\n";
}
} // namespace

BuiltinObjectSources ReadGameDefaultResourceObjects()
{
    const std::filesystem::path content = SourceFolder() / "game" / "content";
    BuiltinObjectSources sources;
    sources.objects = WithoutScriptObjects(ReadContentFile(content / "defaultresources.json"));
    // The search runs over the filtered text, so images named only by dropped objects are not
    // read. The pattern wants exactly one space after the colon.
    const std::regex image("\"image\": \"([^\"]+)\"");
    for (std::sregex_iterator it(sources.objects.begin(), sources.objects.end(), image), end; it != end; ++it)
        sources.files.emplace_back((*it)[1].str(), ReadContentFile(content / (*it)[1].str()));
    sources.shaders.emplace_back(10101, "GUI-TextShader");
    return sources;
}

ScopedBuiltinShaders::ScopedBuiltinShaders()
    : ScopedBuiltinShaders({{71, "Internal-BlitCopy"},
                            {72, "Internal-ConvertTexture"},
                            {77, "Internal-BlitCopyDepth"},
                            {78, "Internal-BlitToDepth"},
                            {95, "Internal-BlitToDepth_MSAA"},
                            {15002, "Internal-BlitTexArraySliceToDepth"},
                            {15003, "Internal-BlitTexArraySliceToDepth_MSAA"},
                            {15004, "Internal-BlitTexArraySlice"},
                            {15005, "Internal-BlitFromTex2DToTexArraySlice"}})
{
}

ScopedBuiltinShaders::ScopedBuiltinShaders(std::initializer_list<std::pair<int64_t, const char*>> shaders)
    : ScopedBuiltinShaders(shaders, BuiltinObjectSources())
{
}

ScopedBuiltinShaders::ScopedBuiltinShaders(std::initializer_list<std::pair<int64_t, const char*>> shaders, const BuiltinObjectSources& objects)
{
    const std::filesystem::path folder = SourceFolder() / "game" / "content" / "shaders";
    std::string entries;
    std::vector<std::pair<std::string, std::string>> sources;
    // Queues the shader's text for the folder and adds its manifest entry: id 71 with
    // Internal-BlitCopy becomes {"id": 71, "source": "Internal-BlitCopy.shader.json"}. False means
    // m_Error is set and the constructor must stop.
    const auto addShader = [&](int64_t id, const std::string& name) {
        const std::string file = name + ".shader.json";
        std::ifstream in(folder / file);
        if (!in)
        {
            m_Error = "cannot read " + (folder / file).string();
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        sources.emplace_back(file, text.str());
        entries += (entries.empty() ? "" : ", ") + std::string("{\"id\": ") + std::to_string(id) + ", \"source\": \"" + file + "\"}";
        return true;
    };
    for (const auto& [id, name] : shaders)
        if (!addShader(id, name))
            return;
    for (const auto& [id, name] : objects.shaders)
        if (!addShader(id, name))
            return;
    sources.insert(sources.end(), objects.files.begin(), objects.files.end());
    // Stays empty when there are no objects, so the manifest then lists shaders alone.
    std::string source;
    if (!objects.objects.empty())
    {
        sources.emplace_back("defaultresources.json", objects.objects);
        source = "\"source\": \"defaultresources.json\", ";
    }
    const std::string manifest = "{\"files\": [{\"name\": \"quarn default resources\", " + source + "\"shaders\": [" + entries + "]}]}";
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
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before anything loads through the remapped path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        m_Files->SetPathRemap(BuiltinResourceManager::kResourceFile, path.c_str());
    }
    // The new manager goes in before the table is registered again, and the old one is kept for
    // the destructor.
    m_Previous = SetPersistentManager(m_Files.get());
    ResetBuiltinResourcesForTests();
    InitializeBuiltinResources();
}

ScopedBuiltinShaders::~ScopedBuiltinShaders()
{
    if (!m_Files)
        return;
    // Resources are destroyed while their table and manager are still in place. The previous
    // manager returns before m_Files is freed as a member, and m_Folder, declared first, removes
    // the file on disk last.
    GetBuiltinResourceManager().DestroyAllResources();
    ResetBuiltinResourcesForTests();
    SetPersistentManager(m_Previous);
}
