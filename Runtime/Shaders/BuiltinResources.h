#pragma once
// The assets that ship in the engine's own resource file "Library/quarn
// default resources" (error and clear shaders, the default font, primitive
// meshes, GUI skin textures, the splash image), found by name and exact class
// and loaded from the file the first time they are asked for. Main thread.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class Shader;
struct Type;

class BuiltinResourceManager
{
public:
    static constexpr const char* kResourceFile = "Library/quarn default resources";

    struct Resource
    {
        const char* name;
        const Type* type;
        int64_t localID;
        int32_t instanceID;
        int32_t flag;
    };

    BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Registers the table once (each entry's instance id comes from the
    // persistent manager for the resource file and its local id), then sorts it.
    void InitializeResources();
    bool IsInitialized() const { return m_Initialized; }

    // The object of that name and exact registered class, loaded when needed;
    // null after "The resource <name> could not be loaded from the resource file!".
    Object* GetResource(const Type* type, const char* name);
    // 0 when the table has no such entry.
    int32_t GetResourceInstanceID(const Type* type, const char* name) const;
    // Destroys the loaded object; the entry stays and loads it again when asked.
    void UnloadResource(const Type* type, const char* name);
    // Destroys every loaded built-in object; the entries stay.
    void DestroyAllResources();

    uint64_t GetResourceCount() const { return m_Resources.size(); }
    void Reset();
    const Resource& GetResourceAt(uint64_t index) const { return m_Resources[index]; }

private:
    void RegisterResource(int64_t localID, const char* name, const char* className, int32_t flag);
    const Resource* Find(const Type* type, const char* name) const;

    dynamic_array<Resource> m_Resources;
    bool m_Initialized;
};

BuiltinResourceManager& GetBuiltinResourceManager();
// The graphics start's registration of the table (once).
void InitializeBuiltinResources();
// Forgets the table, so that the next start registers it again (tests).
void ResetBuiltinResourcesForTests();

// The built-in shader whose own name (as shaders name themselves,
// "Hidden/BlitCopy") is the name: the table's shaders that the resource file
// holds are loaded and asked in table order. Null when none has the name.
Shader* FindBuiltinShaderByName(const char* name);

// The managed built-in lookup: the object's wrapper when it is an instance
// of the managed type, else null; an empty path stores "Invalid path" as an
// ArgumentException in *exception.
ScriptingObjectPtr GetBuiltinResourceForScripts(ScriptingObjectPtr systemType, const char* path, ScriptingExceptionPtr* exception);
