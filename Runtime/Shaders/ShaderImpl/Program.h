#pragma once
// All variants of one shader stage of a pass, shared by the passes that use
// it (atomic reference count: render jobs hold programs too). A variant is
// known here by its keyword set.
#include <atomic>
#include <cstdint>
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"

class Program
{
public:
    // A new program holds one reference.
    static Program* Create(int32_t stage);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys and frees the program at the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void AddVariantKey(const ShaderKeywordSet& keys);
    int32_t GetVariantCount() const { return static_cast<int32_t>(m_VariantKeys.size()); }
    // True when some variant uses keywords past the first 32 bits.
    bool HasVariantsBeyondFirstKeywords() const;
    int32_t GetStage() const { return m_Stage; }

private:
    explicit Program(int32_t stage) : m_Stage(stage) {}
    ~Program() = default;

    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<ShaderKeywordSet> m_VariantKeys{kMemShader};
    int32_t m_Stage;
};
