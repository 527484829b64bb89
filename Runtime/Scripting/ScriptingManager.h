#pragma once
// The scripting domain's owner (manager slot 5): the project's assemblies and
// their images, the common classes, the managed class of each engine type and
// the engine type of each managed class. KavexManager (Runtime/Scripting/
// KavexManager.h) is the class the global managers hold.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/dynamic_array.h"

class KavexScriptCache;

class ScriptingManager : public GlobalGameManager
{
public:
    // Bits of an assembly's type word: the assemblies that the fallback of
    // class lookups at index 0 searches.
    static constexpr int32_t kAssemblyTypeSearchedByFallback = 2 | 4;

    // Stores itself in manager slot 5.
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // "mscorlib.dll" is the base class library; other names go through the
    // assembly-name index, with the fallback search at index 0 only.
    ScriptingClassPtr GetClassFromAssembly(const char* assemblyFileName, const char* nameSpace, const char* name) const;

    int32_t GetAssemblyCount() const { return static_cast<int32_t>(m_AssemblyNames.size()); }
    // Empty unless the index is below the image count and that image opened.
    core::string GetAssemblyName(int32_t index) const;
    // Null out of range or when the assembly did not open.
    ScriptingImagePtr GetAssemblyImage(int32_t index) const;
    // The stored type bits; 0 when the stored list is shorter than the names.
    int32_t GetAssemblyType(int32_t index) const;
    int32_t GetAssemblyIndexFromImage(ScriptingImagePtr image) const;
    // -1 when the name (full or without folder and extension) is not in the index.
    virtual int32_t GetAssemblyIndexFromName(const char* name) const;

    ScriptingClassPtr GetClassForRuntimeType(const Type* type) const;
    const Type* GetEngineTypeForClass(ScriptingClassPtr klass) const;

    // The script caches by their class key (the caches count their own references).
    KavexScriptCache* FindScriptCache(uint64_t key) const;
    // Stores the cache when the key is absent or holds none; false when another is there.
    bool AddScriptCache(uint64_t key, KavexScriptCache* cache);
    // Removes the entry and hands back the cache, whose reference the caller drops; null when absent.
    KavexScriptCache* ReleaseScriptCache(uint64_t key);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

    // The project's assemblies in project order with their type bits (the
    // stored form fills them; tests set them in code).
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types);

protected:
    struct ClassTypePair
    {
        ScriptingClassPtr klass;
        const Type* type;
    };

    // The managed class of a type of the module: "QuarnEngine.%sModule.dll",
    // first namespace that has it.
    static ScriptingClassPtr FindModuleClass(const char* className, const char* moduleName);
    // Fills the class-per-type table and the sorted class-to-type list.
    void RebuildClassTables();
    void FreeTables();

    CommonScriptingClasses m_CommonClasses;
    core::hash_map<uint64_t, KavexScriptCache*> m_ScriptCaches;
    dynamic_array<ScriptingClassPtr> m_ClassPerRuntimeType;
    bool m_ClassToTypeSorted = false;
    dynamic_array<ClassTypePair> m_ClassToType;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    dynamic_array<ScriptingImagePtr> m_Images;
};

// The manager of slot 5; null before the global managers are loaded.
ScriptingManager* GetScriptingManager();
