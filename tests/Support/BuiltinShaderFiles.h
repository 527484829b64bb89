#pragma once
// The engine's built-in shaders for a test: the content's own sources of the
// given shaders built by the content builder into the default resources at
// their ids, installed for the persistent manager, with the built-in
// resource table registered over them. Everything goes back when the scope
// ends. The object model must be up (the shaders load as Shader objects).
//
//     ScopedBuiltinShaders shaders({{71, "Internal-BlitCopy"}});
//     ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "tests/Support/ContentFolder.h"

class PathNamePersistentManager;
class PersistentManager;

// The default resources' objects: a source (a JSON array, as in
// game/content) and the files it names (images: path in the content folder,
// bytes).
struct BuiltinObjectSources
{
    std::string objects;
    std::vector<std::pair<std::string, std::string>> files;
    // Shaders the objects reference (path id, source name), built beside them.
    std::vector<std::pair<int64_t, std::string>> shaders;
};
// The game content's own: defaultresources.json with its images and the
// built-in font's text shader, without the built-in skin's script component
// and script (they need a whole build's scripting manager).
BuiltinObjectSources ReadGameDefaultResourceObjects();

class ScopedBuiltinShaders
{
public:
    // (path id, source name under game/content/shaders without ".shader.json").
    explicit ScopedBuiltinShaders(std::initializer_list<std::pair<int64_t, const char*>> shaders);
    // With the default resources' objects of a source.
    ScopedBuiltinShaders(std::initializer_list<std::pair<int64_t, const char*>> shaders, const BuiltinObjectSources& objects);
    // The copy, conversion, array-slice and depth-copy shaders of the blit.
    ScopedBuiltinShaders();
    ~ScopedBuiltinShaders();
    ScopedBuiltinShaders(const ScopedBuiltinShaders&) = delete;
    ScopedBuiltinShaders& operator=(const ScopedBuiltinShaders&) = delete;

    bool IsReady() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

private:
    ContentFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Files;
    PersistentManager* m_Previous = nullptr;
    std::string m_Error;
};
