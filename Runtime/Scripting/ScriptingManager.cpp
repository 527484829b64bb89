/*
 * Maps between managed classes and engine types and looks classes up by assembly.
 * RebuildClassTables finds the class of each engine type in its module's assembly, lets types
 * without one inherit from their bases, and builds a list sorted by class pointer that
 * GetEngineTypeForClass searches by bisection. Assembly names, type words and images are parallel
 * lists that may differ in length, so each accessor checks the lists it reads. The script caches
 * are held as plain pointers, which this class neither counts nor frees.
 */
#include "Runtime/Scripting/ScriptingManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The order counts: FindModuleClass takes the first namespace that has the class, so a name
// present in two of them resolves to the earlier one.
const char* const kModuleNamespaces[] = {
    "QuarnEngine",           "QuarnEngine.Audio",     "QuarnEngine.Playables",    "QuarnEngine.Playables.Audio",
    "QuarnEngine.U2D",       "QuarnEngine.AI",        "QuarnEngine.Profiling",    "QuarnEngine.XR",
    "QuarnEngine.Rendering", "QuarnEngine.Animations", "QuarnEngine.Tilemaps",    "QuarnEngine.Experimental.U2D",
    "QuarnEngine.Video",     "QuarnEngine.Experimental.VFX",
};
static_assert(sizeof(kModuleNamespaces) / sizeof(kModuleNamespaces[0]) == 14);

const char kEngineAssembly[] = "QuarnEngine.dll";
const char kCorlibAssembly[] = "mscorlib.dll";

// Pairs of a managed class with the engine type it stands for that no own
// class of a type gives: (module or null for corlib, class name, type name).
struct FixedPair
{
    const char* moduleName;
    const char* className;
    const char* typeName;
};
// RebuildClassTables appends these after the types' own classes, so a class already paired with a
// type keeps that type.
const FixedPair kFixedPairs[] = {
    {"Physics", "Collision", "Collision"}, {"Physics2D", "Collision2D", "Collision2D"},
    {nullptr, "Boolean", "bool"},          {nullptr, "Int32", "int"},
    {nullptr, "Single", "float"},
};
} // namespace

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ScriptCaches(kMemScriptManager), m_ClassPerRuntimeType(kMemScriptManager), m_ClassToType(kMemScriptManager),
      m_AssemblyNames(kMemScriptManager), m_AssemblyTypes(kMemScriptManager), m_Images(kMemScriptManager)
{
    m_CommonClasses.Clear();
    SetManagerAtIndex(kManagerKavexManager, this);
}

ScriptingManager::~ScriptingManager()
{
    FreeTables();
    // The slot is cleared only while it still holds this object; a manager that has since taken it
    // over stays registered.
    if (GetManagerPtrFromIndex(kManagerKavexManager) == this)
        SetManagerAtIndex(kManagerKavexManager, nullptr);
}

void ScriptingManager::FreeTables()
{
    // Only what is derived from the loaded images goes; the assembly names, type words and script
    // caches stay.
    m_ClassPerRuntimeType.clear();
    m_ClassToType.clear();
    m_ClassToTypeSorted = false;
    m_Images.clear();
}

void ScriptingManager::SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<int32_t>& types)
{
    m_AssemblyNames = names;
    m_AssemblyTypes = types;
}

core::string ScriptingManager::GetAssemblyName(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Images.size() || size_t(index) >= m_AssemblyNames.size() || !m_Images[index])
        return core::string();
    return m_AssemblyNames[index];
}

ScriptingImagePtr ScriptingManager::GetAssemblyImage(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Images.size())
        return nullptr;
    return m_Images[index];
}

int32_t ScriptingManager::GetAssemblyType(int32_t index) const
{
    // Names and type words are stored separately; a missing word counts as 0.
    if (index < 0 || size_t(index) >= m_AssemblyTypes.size())
        return 0;
    return m_AssemblyTypes[index];
}

int32_t ScriptingManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
    {
        if (m_Images[i] == image)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t ScriptingManager::GetAssemblyIndexFromName(const char*) const
{
    // No name index is kept at this level, so without an override GetClassFromAssembly resolves
    // nothing but mscorlib.dll.
    return -1;
}

ScriptingClassPtr ScriptingManager::GetClassFromAssembly(const char* assemblyFileName, const char* nameSpace,
                                                         const char* name) const
{
    if (!assemblyFileName)
        return nullptr;
    if (strcmp(assemblyFileName, kCorlibAssembly) == 0)
        return Scripting::GetClassFromName(Scripting::GetCorlibImage(), nameSpace, name);
    const int32_t index = GetAssemblyIndexFromName(assemblyFileName);
    if (index < 0)
        return nullptr;
    if (ScriptingImagePtr image = GetAssemblyImage(index))
    {
        if (ScriptingClassPtr klass = Scripting::GetClassFromName(image, nameSpace, name))
            return klass;
    }
    // Index 0 gets here both when its image lacks the class and when the image is null; any other
    // index ends the search.
    if (index != 0)
        return nullptr;
    // The engine's façade at index 0: its classes live in the flagged module assemblies.
    for (int32_t i = 1; i < static_cast<int32_t>(m_Images.size()); ++i)
    {
        // One of the two bits is enough: a type word of 4 gives 4 & 6 = 4 and is searched, a word
        // of 1 gives 0 and is skipped.
        if ((GetAssemblyType(i) & kAssemblyTypeSearchedByFallback) == 0 || !m_Images[i])
            continue;
        if (ScriptingClassPtr klass = Scripting::GetClassFromName(m_Images[i], nameSpace, name))
            return klass;
    }
    return nullptr;
}

KavexScriptCache* ScriptingManager::FindScriptCache(uint64_t key) const
{
    const auto found = m_ScriptCaches.find(key);
    return found == m_ScriptCaches.end() ? nullptr : found->second;
}

bool ScriptingManager::AddScriptCache(uint64_t key, KavexScriptCache* cache)
{
    KavexScriptCache** slot = m_ScriptCaches.find_or_insert(key);
    // Adding the same cache again under its key succeeds; a different one is refused and the
    // stored one kept. A null slot, meaning no entry could be had, also counts as failure.
    if (!slot || (*slot && *slot != cache))
        return false;
    *slot = cache;
    return true;
}

KavexScriptCache* ScriptingManager::ReleaseScriptCache(uint64_t key)
{
    const auto found = m_ScriptCaches.find(key);
    if (found == m_ScriptCaches.end())
        return nullptr;
    // The pointer is read out first because erasing invalidates the iterator.
    KavexScriptCache* cache = found->second;
    m_ScriptCaches.erase(found);
    return cache;
}

ScriptingClassPtr ScriptingManager::GetClassForRuntimeType(const Type* type) const
{
    // The table has the size of the type count at the last rebuild and is empty before it, so the
    // index is checked against it.
    if (!type || type->GetRuntimeTypeIndex() >= m_ClassPerRuntimeType.size())
        return nullptr;
    return m_ClassPerRuntimeType[type->GetRuntimeTypeIndex()];
}

const Type* ScriptingManager::GetEngineTypeForClass(ScriptingClassPtr klass) const
{
    // Bisection works only on a sorted list; until a rebuild has finished, no class has a type.
    if (!klass || !m_ClassToTypeSorted)
        return nullptr;
    const ClassTypePair* found = std::lower_bound(m_ClassToType.begin(), m_ClassToType.end(), klass,
                                                  [](const ClassTypePair& pair, ScriptingClassPtr value) { return pair.klass < value; });
    return found != m_ClassToType.end() && found->klass == klass ? found->type : nullptr;
}

ScriptingClassPtr ScriptingManager::FindModuleClass(const char* className, const char* moduleName)
{
    if (!className || !moduleName)
        return nullptr;
    // For the module "Physics" this gives "QuarnEngine.PhysicsModule.dll".
    const core::string assembly = Format("QuarnEngine.%sModule.dll", moduleName);
    for (const char* nameSpace : kModuleNamespaces)
    {
        if (ScriptingClassPtr klass = Scripting::GetClassFromImage(assembly.c_str(), nameSpace, className))
            return klass;
    }
    return nullptr;
}

void ScriptingManager::RebuildClassTables()
{
    const Type* objectType = Object::GetClassType();
    dynamic_array<const Type*> types(kMemTempAlloc);
    FindAllDerivedTypesGlobal(objectType, types, false);

    const uint32_t typeCount = TypeManager::Get()->GetRuntimeTypes().count;
    m_ClassPerRuntimeType.clear();
    m_ClassPerRuntimeType.resize_filled(typeCount, nullptr);
    m_ClassToType.clear();
    // The flag stays false while pairs are appended, so a lookup made meanwhile returns null
    // instead of searching an unsorted list.
    m_ClassToTypeSorted = false;

    ScriptingClassPtr root = GetClassFromAssembly(kEngineAssembly, "QuarnEngine", "Object");
    dynamic_array<ScriptingClassPtr> own(kMemTempAlloc);
    own.resize_filled(typeCount, nullptr);
    for (const Type* type : types)
    {
        const uint32_t index = type->GetRuntimeTypeIndex();
        if (index >= typeCount)
            continue;
        ScriptingClassPtr klass = type == objectType ? root : FindModuleClass(type->GetName(), type->GetModuleName());
        // A class that merely shares an engine type's name is dropped unless it derives from the
        // managed root. If the root itself was not found, no type gets a class of its own.
        if (klass && type != objectType && !(root && Scripting::ClassIsSubclassOf(klass, root)))
            klass = nullptr;
        own[index] = klass;
        if (!klass)
            continue;
        m_ClassToType.push_back(ClassTypePair{klass, type});
        Scripting::SetClassUserData(klass, type);
    }
    // Each type takes its own class or that of its nearest base with one.
    for (const Type* type : types)
    {
        // If C has no own class but its base B has one, C gets B's. Reading from own rather than
        // from the table being filled makes the result independent of the order of the types.
        for (const Type* current = type; current; current = current->GetBaseClass())
        {
            const uint32_t index = current->GetRuntimeTypeIndex();
            if (index < typeCount && own[index])
            {
                m_ClassPerRuntimeType[type->GetRuntimeTypeIndex()] = own[index];
                break;
            }
        }
    }
    for (const FixedPair& pair : kFixedPairs)
    {
        ScriptingClassPtr klass = pair.moduleName ? FindModuleClass(pair.className, pair.moduleName)
                                                  : Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", pair.className);
        const Type* type = FindTypeByNameGlobal(pair.typeName);
        if (klass && type)
            m_ClassToType.push_back(ClassTypePair{klass, type});
    }
    // Stability matters for the step below: pairs of the same class keep the order they were
    // appended in, engine types before fixed pairs.
    std::stable_sort(m_ClassToType.begin(), m_ClassToType.end(),
                     [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass < b.klass; });
    // The first pair of each class survives: of (K, T1) and (K, T2) only (K, T1) remains, so a
    // class maps to one type even where several types found it.
    ClassTypePair* last = std::unique(m_ClassToType.begin(), m_ClassToType.end(),
                                      [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass == b.klass; });
    // Cuts off the leftovers behind the unique pairs: with five pairs and one duplicate, last is
    // begin + 4 and four remain.
    m_ClassToType.resize(size_t(last - m_ClassToType.begin()));
    m_ClassToTypeSorted = true;
}

ScriptingManager* GetScriptingManager()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromIndex(kManagerKavexManager));
}
