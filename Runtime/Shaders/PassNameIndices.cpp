// A pass's name table: every parameter and keyword text of its programs is
// stored once and referred to by index.
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kKeywordSourceFile = "Runtime/Shaders/ShaderKeywords";

// The visitor gets name and index by reference, so the same walk serves both directions: building
// writes the index from the name, resolving writes the name from the index.
template <class Record, class Visit>
void VisitRecords(dynamic_array<Record>& records, Visit& visit)
{
    for (Record& record : records)
        visit(record.m_Name, record.m_NameIndex);
}

// Every named record of a sub-program, in the order the name table is built.
template <class Visit>
void VisitNamedRecords(SerializedSubProgram& sub, Visit& visit)
{
    // This order decides which index a text gets on first use. Changing it renumbers the written
    // tables, while resolving goes by index and does not depend on it.
    VisitRecords(sub.m_VectorParams, visit);
    VisitRecords(sub.m_MatrixParams, visit);
    VisitRecords(sub.m_TextureParams, visit);
    VisitRecords(sub.m_UAVParams, visit);
    VisitRecords(sub.m_ConstantBuffers, visit);
    // The names of all constant buffers were visited just above; this second loop goes into each
    // buffer's members, and then into the members of its structs.
    for (SerializedSubProgram::ConstantBuffer& buffer : sub.m_ConstantBuffers)
    {
        VisitRecords(buffer.m_VectorParams, visit);
        VisitRecords(buffer.m_MatrixParams, visit);
        VisitRecords(buffer.m_StructParams, visit);
        for (SerializedSubProgram::StructParameter& structure : buffer.m_StructParams)
        {
            VisitRecords(structure.m_VectorMembers, visit);
            VisitRecords(structure.m_MatrixMembers, visit);
        }
    }
    VisitRecords(sub.m_ConstantBufferBindings, visit);
    VisitRecords(sub.m_BufferParams, visit);
}

template <class Visit>
void VisitSubPrograms(SerializedPass& pass, Visit&& visit)
{
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // Only stages whose bit is set in the mask are visited: a mask of 0x5 gives stages 0 and
        // 2. A set bit without a program is skipped as well.
        if ((pass.m_ProgramMask & (1u << stage)) == 0)
            continue;
        if (SerializedProgram* program = pass.GetProgram(stage))
        {
            for (SerializedSubProgram& sub : program->m_SubPrograms)
                visit(sub);
        }
    }
}

struct TextLess
{
    // strcmp compares bytes, so the order does not change with the locale.
    bool operator()(const core::string& a, const core::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};

// Texts to dense indices in order of first use; kept in key order.
class NameIndexBuilder
{
public:
    int32_t IndexOf(const core::string& text)
    {
        // The size before the insert is the next free index. For a text already present, emplace
        // inserts nothing and returns the existing entry, so "_A", "_B", "_A" yield 0, 1, 0 and
        // the indices stay without gaps.
        const int32_t next = static_cast<int32_t>(m_Indices.size());
        return m_Indices.emplace(text, next).first->second;
    }
    // Makes the builder itself usable as the visitor of VisitNamedRecords.
    void operator()(core::string& name, int32_t& nameIndex) { nameIndex = IndexOf(name); }

    void Store(SerializedMap<int32_t>& table) const
    {
        table.entries.clear();
        table.entries.reserve(m_Indices.size());
        // The map iterates in text order, not index order. If "b" was used first and "a" second,
        // the table holds ("a", 1) and then ("b", 0).
        for (const auto& [text, index] : m_Indices)
        {
            SerializedMap<int32_t>::Entry& entry = table.entries.emplace_back();
            entry.first = text;
            entry.second = index;
        }
    }

private:
    using Entry = std::pair<const core::string, int32_t>;
    std::map<core::string, int32_t, TextLess, LabelledAllocator<Entry>> m_Indices{TextLess(), LabelledAllocator<Entry>(kMemTempAlloc)};
};
} // namespace

void SplitKeywordSetToNames(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, dynamic_array<core::string>& globalNames,
                            dynamic_array<core::string>& localNames)
{
    globalNames.clear();
    localNames.clear();
    ShaderKeywordSet::Iterator bits(set);
    int32_t index = 0;
    while (bits.Next(index))
    {
        // The local map is asked first, so an index it can name is never looked up as global. The
        // global map may be null, in which case only local keywords can be named.
        if (const char* local = space.localMap.GetName(index))
            localNames.emplace_back(local);
        else if (const char* global = space.globalMap ? space.globalMap->GetName(index) : nullptr)
            globalNames.emplace_back(global);
        else
        {
            // An index neither map knows is logged and left out of both lists; the remaining
            // keywords are still collected.
            const core::string message = Format("Requesting non existant keyword at index %d.", index);
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kKeywordSourceFile, __LINE__));
        }
    }
    // The bits follow the numbering of the keyword maps. Sorting by text makes the lists, and the
    // indices later given to them, independent of that numbering.
    std::sort(globalNames.begin(), globalNames.end(), TextLess());
    std::sort(localNames.begin(), localNames.end(), TextLess());
}

void SerializedPass::BuildNameIndices(const ShaderKeywordSpace& space)
{
    // One builder covers all sub-programs of the pass, so a text shared between variants, or
    // between a parameter and a keyword, is stored once.
    NameIndexBuilder builder;
    dynamic_array<core::string> globalNames(kMemTempAlloc);
    dynamic_array<core::string> localNames(kMemTempAlloc);
    VisitSubPrograms(*this, [&](SerializedSubProgram& sub) {
        VisitNamedRecords(sub, builder);
        SplitKeywordSetToNames(space, sub.m_KeywordSet, globalNames, localNames);
        sub.m_GlobalKeywordIndices.clear();
        sub.m_LocalKeywordIndices.clear();
        // Keywords are indexed after the sub-program's records, local before global. As with the
        // records, this order affects only the numbering.
        for (const core::string& text : localNames)
            sub.m_LocalKeywordIndices.push_back(static_cast<uint16_t>(builder.IndexOf(text)));
        for (const core::string& text : globalNames)
            sub.m_GlobalKeywordIndices.push_back(static_cast<uint16_t>(builder.IndexOf(text)));
    });
    builder.Store(m_NameIndices);
}

void SerializedPass::ResolveNameIndices(ShaderKeywordSpace& space)
{
    // Holds pointers into the strings of m_NameIndices, so that table must not change while names
    // are being resolved.
    core::hash_map<int32_t, const char*> texts(kMemTempAlloc);
    // Asks for about two buckets per entry up front, for example 21 for 10 names; the added one
    // keeps the count above zero for an empty table.
    texts.reserve_buckets(static_cast<uint32_t>(m_NameIndices.entries.size() * 2 + 1));
    for (const SerializedMap<int32_t>::Entry& entry : m_NameIndices.entries)
        texts.insert(entry.second, entry.first.c_str());
    auto lookup = [&texts](int32_t index) -> const char* {
        const auto found = texts.find(index);
        return found == texts.end() ? nullptr : found->second;
    };
    auto resolve = [&lookup](core::string& name, int32_t& nameIndex) {
        // An index of -1 marks a record without a table entry. Its name is left as it is, and so
        // is the name of a record whose index the table lacks.
        if (nameIndex == -1)
            return;
        if (const char* text = lookup(nameIndex))
            name = text;
    };
    // Variants share their keywords: each name index is created in its map once.
    core::hash_map<int32_t, int32_t> globalKeywords(kMemTempAlloc);
    core::hash_map<int32_t, int32_t> localKeywords(kMemTempAlloc);
    // Turns a name index into a keyword index of the given map. The result is remembered even when
    // it is -1, so a missing text or map is looked up only once per pass.
    auto keywordOf = [&lookup](core::hash_map<int32_t, int32_t>& known, ShaderKeywordMap* map, int32_t nameIndex) {
        const auto found = known.find(nameIndex);
        if (found != known.end())
            return found->second;
        const char* text = lookup(nameIndex);
        const int32_t keyword = text && map ? map->Create(text, kShaderKeywordTypeDefault) : -1;
        known.insert(nameIndex, keyword);
        return keyword;
    };
    VisitSubPrograms(*this, [&](SerializedSubProgram& sub) {
        VisitNamedRecords(sub, resolve);
        // The set is rebuilt from nothing using the stored name indices, because keyword numbers
        // belong to the maps of the given space. Global and local keywords have separate caches,
        // since the same text can have a different number in each map.
        sub.m_KeywordSet.Reset();
        for (uint16_t index : sub.m_GlobalKeywordIndices)
            sub.m_KeywordSet.Enable(keywordOf(globalKeywords, space.globalMap, index));
        for (uint16_t index : sub.m_LocalKeywordIndices)
            sub.m_KeywordSet.Enable(keywordOf(localKeywords, &space.localMap, index));
    });
}

// Each pass has its own name table, while all passes create their keywords in the one shared
// space; that is why the space is not const here, unlike in BeforeWrite.
void SerializedShader::AfterRead(ShaderKeywordSpace& space)
{
    for (SerializedSubShader& subShader : m_SubShaders)
    {
        for (SerializedPass& pass : subShader.m_Passes)
            pass.ResolveNameIndices(space);
    }
}

// Rebuilds every pass's table from the current names and keyword sets, replacing the indices left
// by an earlier read or write.
void SerializedShader::BeforeWrite(const ShaderKeywordSpace& space)
{
    for (SerializedSubShader& subShader : m_SubShaders)
    {
        for (SerializedPass& pass : subShader.m_Passes)
            pass.BuildNameIndices(space);
    }
}
