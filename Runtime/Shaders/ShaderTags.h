#pragma once
// Interned shader tag names and values. Each text gets a small dense id
// (the n-th distinct text gets n), compared ASCII case-insensitively, so
// "Vertex" and "VERTEX" share one id and keep the first spelling. 0 is no
// tag (the empty text). The light-mode tag's value gives a pass its type.
// Any thread: one read/write spin lock guards a table.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

using ShaderTagID = int32_t;

// The light-mode pass kinds.
enum PassType : int32_t
{
    kPassTypeAlways = 0,
    kPassTypeVertex = 1,
    kPassTypeVertexLM = 2,
    kPassTypeVertexLMRGBM = 3,
    kPassTypeForwardBase = 4,
    kPassTypeForwardAdd = 5,
    kPassTypePrePassBase = 6,
    kPassTypePrePassFinal = 7,
    kPassTypeShadowCaster = 8,
    kPassTypeShadowCollector = 9,
    kPassTypeDeferred = 10,
    kPassTypeMeta = 11,
    kPassTypeMotionVectors = 12,
    kPassTypeNeverExecuted = 13,
    kPassTypeSRPDefaultUnlit = 14,
    kPassTypeCount = 15,
};

class ShaderTagTable
{
public:
    ShaderTagTable();
    ~ShaderTagTable();
    ShaderTagTable(const ShaderTagTable&) = delete;
    ShaderTagTable& operator=(const ShaderTagTable&) = delete;

    // Interns the built-in names and values (ids 0-27) and fills the
    // pass-type table; the global table also fills the built-in ids.
    void InitializeBuiltins();
    ShaderTagID NameToID(const char* text);
    // "" for 0, the stored text, or "<unknown tag>".
    core::string IDToName(ShaderTagID id) const;
    // The pass type whose light-mode value is the id; 13 for any other value.
    PassType PassTypeForLightMode(ShaderTagID value) const;
    uint32_t GetCount() const;

private:
    struct FoldedHash
    {
        uint32_t operator()(const char* text) const;
    };
    struct FoldedEqual
    {
        bool operator()(const char* a, const char* b) const;
    };

    mutable ReadWriteSpinLock m_Lock;
    core::hash_map<const char*, ShaderTagID, FoldedHash, FoldedEqual> m_IDs;
    // The texts by id; the table owns them.
    dynamic_array<const char*> m_Names;
    ShaderTagID m_PassTypes[kPassTypeCount] = {};
};

// The process-wide table, built by the shader utilities' start-up.
void InitializeShaderTags();
void CleanupShaderTags();
// Null before start-up and after shut-down.
ShaderTagTable* GetShaderTagTable();

namespace ShaderTags
{
// 0 for the empty text, without the table.
ShaderTagID TagNameToId(const core::string& text);
ShaderTagID TagNameToId(const char* text);
core::string TagIdToName(ShaderTagID id);
} // namespace ShaderTags

// A pass's tags as {name id, value id} pairs.
struct ShaderTagPair
{
    ShaderTagID name;
    ShaderTagID value;
};

// Tags as {name id, value id} pairs in id order.
struct ShaderTagMap
{
    dynamic_array<ShaderTagPair> pairs{kMemShader};

    void Set(ShaderTagID name, ShaderTagID value);
    // 0 when absent.
    ShaderTagID Find(ShaderTagID name) const;
    bool Has(ShaderTagID name) const;
};

// The pass type of a pass: the caller's default without a light-mode tag;
// else the type its value names, 13 for a value that names none.
PassType GetPassTypeFromTags(const ShaderTagPair* tags, size_t count, PassType defaultType);

// The built-in tag ids, filled by InitializeShaderTags.
extern ShaderTagID gShaderTagLightMode;
extern ShaderTagID gShaderTagShadowCaster;
extern ShaderTagID gShaderTagShadowCollector;
extern ShaderTagID gShaderTagVertex;
extern ShaderTagID gShaderTagVertexLM;
extern ShaderTagID gShaderTagVertexLMRGBM;
extern ShaderTagID gShaderTagTrue;
extern ShaderTagID gShaderTagQueue;
extern ShaderTagID gShaderTagRequireOptions;
extern ShaderTagID gShaderTagForceNoShadowCasting;
extern ShaderTagID gShaderTagIgnoreProjector;
extern ShaderTagID gShaderTagShadowSupport;
extern ShaderTagID gShaderTagPassFlags;
extern ShaderTagID gShaderTagRenderType;
extern ShaderTagID gShaderTagDisableBatching;
extern ShaderTagID gShaderTagLodFading;
extern ShaderTagID gShaderTagRenderPipeline;
