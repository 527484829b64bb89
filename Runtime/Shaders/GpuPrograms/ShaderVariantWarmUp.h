#pragma once
// Shader variant warm-up: a collection lists shaders with the pass types and
// keyword sets that will be drawn; warming it up draws one zero-sized
// triangle with every listed variant of every matching pass, so that the
// device makes those programs before play instead of in the middle of it.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"

class Shader;

// One listed variant: its keywords (text and set) and pass type.
struct ShaderVariantCollectionVariant
{
    core::string keywords{kMemShader};
    ShaderKeywordSet keywordSet;
    int32_t passType = 0;
};
template <>
struct IsTriviallyRelocatable<ShaderVariantCollectionVariant> : std::true_type
{
};

struct ShaderVariantCollectionEntry
{
    PPtr<Shader> shader;
    dynamic_array<ShaderVariantCollectionVariant> variants{kMemShader};
};
template <>
struct IsTriviallyRelocatable<ShaderVariantCollectionEntry> : std::true_type
{
};

class ShaderVariantCollection
{
public:
    using Variant = ShaderVariantCollectionVariant;
    using ShaderEntry = ShaderVariantCollectionEntry;

    // Adds the variant under the shader (entries stay in reference order).
    void Add(Shader* shader, const Variant& variant);
    const dynamic_array<ShaderEntry>& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Draws every listed variant once; again only when forced.
    void WarmUp(bool force);

private:
    dynamic_array<ShaderEntry> m_Shaders{kMemShader};
    bool m_WarmedUp = false;
};
