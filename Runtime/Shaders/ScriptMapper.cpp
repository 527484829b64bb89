/*
 * Keeps shaders findable by name. The stored data is a list of shader references with their names;
 * RebuildNameIndex orders it by instance id, drops repeated keys and derives a second array sorted
 * by name, which the lookups search. Reading, remapping and AddShader each change the list and
 * then rebuild the index, because the index points into the texts of the list. FindShader searches
 * that index by the given name first and falls back on a fixed table of renamed shaders when
 * nothing resolves.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
Type gScriptMapperType;
// A shader carrying all of these hide flags (0, 2, 3, 4, 5) only wins when found first.
constexpr uint32_t kHiddenShaderFlags = 61;
// Transfers with this option bit pass the shader map by unless the shaders are preloaded.
constexpr uint32_t kSkipUnpreloadedShadersOption = 1u << 25;

// Both pointers refer to string literals, so the table is built at compile time and a name
// returned from it stays valid for the whole run.
struct ShaderRename
{
    const char* oldName;
    const char* currentName;
};

// Old shader names and the names their shaders go by now; several old names begin with a blank.
constexpr ShaderRename kShaderRenames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// A row added or removed has to change this number too, so a line lost in an edit stops the build.
static_assert(sizeof(kShaderRenames) / sizeof(kShaderRenames[0]) == 78);
} // namespace

// The two halves of a pair go by the names "first" and "second"; the order of the calls is part of
// the stored layout.
template <class TransferFunction>
void ScriptMapperObjectEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// Passes the entries through in the order they have. Sorting and dropping repeats are left to
// RebuildNameIndex, which ScriptMapper::Transfer calls after a read.
template <class TransferFunction>
void ScriptMapperObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(entries);
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
}

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // With the option bit set and m_PreloadShaders false, neither the list nor the index is
    // touched, so the two still match each other.
    if ((transfer.GetOptions() & kSkipUnpreloadedShadersOption) == 0 || m_PreloadShaders)
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
        // The name index holds copies of the references: a remap renews it too.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
            RebuildNameIndex();
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

void ScriptMapper::RebuildNameIndex()
{
    // Sorts the list by id, closes it up over repeated ids, then builds the name index from what
    // remains. The index has to come last: it takes pointers into the entries, and the first two
    // steps move them.
    dynamic_array<ScriptMapperObjectEntry>& entries = m_Shaders.m_ObjectToName.entries;
    // The sort must be stable: entries with the same id stay in the order they were read, and the
    // loop below relies on that to keep the earliest.
    std::stable_sort(entries.begin(), entries.end(), [](const ScriptMapperObjectEntry& a, const ScriptMapperObjectEntry& b) {
        return a.first.GetInstanceID() < b.first.GetInstanceID();
    });
    // Of a repeated key the entry read first stays.
    size_t kept = 0;
    // Closes the list up in place, with kept as the length of the finished part. For ids 5, 5, 8
    // the first 5 stays, the second is passed over, and 8 is swapped from position 2 to position
    // 1, which leaves kept at 2.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (kept > 0 && entries[kept - 1].first.GetInstanceID() == entries[i].first.GetInstanceID())
            continue;
        // The swap pushes a dropped duplicate towards the end, where the resize below removes it.
        // Positions after i are still untouched, so the comparison above goes on seeing the sorted
        // order.
        if (kept != i)
            std::swap(entries[kept], entries[i]);
        ++kept;
    }
    entries.resize(kept);
    // The old index holds pointers to texts that may just have moved or gone, so it is emptied,
    // not patched.
    m_NameToObject.clear_dealloc();
    m_NameToObject.reserve(entries.size());
    // Each index entry borrows the text of its list entry and copies the reference. Any later
    // change to the list that can move or free those texts needs another rebuild before the next
    // lookup.
    for (const ScriptMapperObjectEntry& entry : entries)
        m_NameToObject.push_back(ScriptMapperNameEntry{entry.second.c_str(), entry.first});
    // Being stable, this sort leaves equal names in instance id order, which decides the winner in
    // FindShaderExactly. The comparison must stay the same strcmp order that the binary search
    // there uses.
    std::stable_sort(m_NameToObject.begin(), m_NameToObject.end(),
                     [](const ScriptMapperNameEntry& a, const ScriptMapperNameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

QUARN_IMPLEMENT_CLASS(ScriptMapper, GlobalGameManager, 94, .isSealed = true)

void ScriptMapper::AddShader(Shader& shader)
{
    // Repeats are recognised by instance id, not by name: two different shaders with one name both
    // enter the map, and the lookup chooses between them.
    const int32_t id = shader.GetInstanceID();
    for (const ScriptMapperObjectEntry& entry : m_Shaders.m_ObjectToName.entries)
    {
        if (entry.first.GetInstanceID() == id)
            return;
    }
    // The name is taken as it is now. Adding the same shader again after a change of name returns
    // above and leaves the old name in the map.
    ScriptMapperObjectEntry entry;
    entry.first = PPtr<Shader>(&shader);
    entry.second = shader.GetName();
    m_Shaders.m_ObjectToName.entries.push_back(entry);
    // Appending may move the entries and with them the texts the index points to, and it puts the
    // new entry out of id order; the rebuild settles both. Each added shader thus costs a full
    // sort of the map.
    RebuildNameIndex();
}

// A binary search finds the first entry with the name, and the loop then walks the run of equal
// names after it. The result is null when the run is empty or none of its references resolves.
Shader* ScriptMapper::FindShaderExactly(const char* name) const
{
    const ScriptMapperNameEntry* first = std::lower_bound(m_NameToObject.begin(), m_NameToObject.end(), name,
                                                          [](const ScriptMapperNameEntry& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
    Shader* result = nullptr;
    for (const ScriptMapperNameEntry* at = first; at != m_NameToObject.end() && std::strcmp(at->name, name) == 0; ++at)
    {
        Shader* shader = at->shader.Resolve();
        if (!shader)
            continue;
        // For three shaders of one name with hide flags 0, 61 and 4, the first is taken because
        // there is no result yet, the second is passed over, and the third replaces the first,
        // since 4 lacks some of the bits of 61. If all carry the full set, the first stays.
        if (!result || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            result = shader;
    }
    return result;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    // The name goes to strcmp further down, which must not be given null.
    if (!name)
        return nullptr;
    // The exact name comes first, so a shader that really bears an old name wins over the renamed
    // one.
    if (Shader* shader = FindShaderExactly(name))
        return shader;
    // Reached also when the name is in the index but its shaders no longer resolve. "Diffuse" is
    // then tried as "Legacy Shaders/Diffuse"; that second search does not consult the table again.
    const char* currentName = FindCurrentShaderName(name);
    return currentName ? FindShaderExactly(currentName) : nullptr;
}

// A linear search by exact, case-sensitive text. The leading blank counts: " Glossy" is in the
// table, "Glossy" is not. The name must not be null; FindShader has checked that before calling.
const char* ScriptMapper::FindCurrentShaderName(const char* oldName)
{
    for (const ShaderRename& rename : kShaderRenames)
    {
        if (std::strcmp(rename.oldName, oldName) == 0)
            return rename.currentName;
    }
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    Object* manager = GetManagerPtrFromIndex(kManagerScriptMapper);
    // The slot hands out a plain Object, so the type is checked before the cast; an object of
    // another type counts as no manager.
    return manager && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
}
