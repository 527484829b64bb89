#pragma once
// All compiled variants of one shader stage of a pass, and the choice of the
// variant that best matches the enabled keywords. Programs are shared by the
// passes that use them and read by render jobs on several threads: the
// reference count is atomic, and the variant keys, removed keys and the
// cache of choices are guarded by the program's read/write lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderImpl/SubProgramBufferBindings.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;
class GpuProgramParameters;

// A variant's code bytes, shared by the variants built from one program
// entry (the stages of a GLSL variant carry one text). Reference counted.
class SubProgramCode
{
public:
    // A block holding a copy of the bytes (one reference), or null.
    static SubProgramCode* Create(const uint8_t* bytes, size_t size);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    const uint8_t* GetBytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    size_t GetSize() const { return m_Size; }

private:
    SubProgramCode(size_t size) : m_Size(size) {}
    std::atomic<int32_t> m_References{1};
    size_t m_Size;
};

// One variant: its keyword key, its code until the device program exists,
// and that program, made the first time the variant is drawn.
class SubProgram
{
public:
    static constexpr int kInputSlotCount = 14;

    // Copies the code; passNames is the pass's property-name set (may be null).
    static SubProgram* Create(const char* shaderName, int32_t programType, const uint8_t* code, size_t codeSize,
                              dynamic_array<FastPropertyName>* passNames, const ShaderKeywordSet& keywords);
    // The same with the code of an existing block (one more reference; null: no code).
    static SubProgram* Create(const char* shaderName, int32_t programType, SubProgramCode* code, dynamic_array<FastPropertyName>* passNames,
                              const ShaderKeywordSet& keywords);
    // A variant of another stage read from the same program entry: the same
    // code (shared), keywords, parameters, input slots and source mask. Null
    // once this variant's device program exists.
    SubProgram* CreateSibling() const;
    // Destroys the device program through the device, then the variant.
    static void Destroy(SubProgram* subProgram);

    // Makes the device program when the variant has none (any thread).
    void CreateGpuProgram();
    // The two halves of CreateGpuProgram: a device program from the code
    // (null when the code is gone or creation failed), and keeping it. A
    // program made while another caller's was kept is destroyed through the
    // device; false then.
    GpuProgram* BuildGpuProgram() const;
    bool InstallGpuProgram(GpuProgram* program);

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    // The vertex channels the variant reads (0xFFFFFFFF until known).
    uint32_t GetSourceMask() const { return m_SourceMask; }
    void SetSourceMask(uint32_t mask) { m_SourceMask = mask; }
    size_t GetCodeSize() const;
    const char* GetShaderName() const { return m_ShaderName.c_str(); }
    // The values the variant's program reads; null until given.
    const GpuProgramParameters* GetParameters() const { return m_Parameters; }
    // The build's vertex input slots (-1 unbound).
    void SetInputSlots(const int32_t (&slots)[kInputSlotCount]);
    int32_t GetInputSlot(int32_t channel) const { return m_InputSlots[channel]; }
    // kGpuProgramFlag* bits the device program is made with.
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    void SetCreationFlags(uint32_t flags) { m_CreationFlags = flags; }
    // Keeps a copy (GfxDevice label), ready for value streams.
    void SetParameters(const GpuProgramParameters& parameters);
    void SetParameters(GpuProgramParameters&& parameters);

    // The constant-buffer bindings the layout analysis records.
    void ResetConstantBufferBindings() { m_BufferBindings.Reset(); }
    // One material texture parameter; false once the variant's table is full.
    bool AddConstantBufferBinding(int32_t slot, int32_t bindIndex, int32_t samplerIndex)
    {
        return m_BufferBindings.AddMaterialTexture(slot, bindIndex, samplerIndex);
    }
    SubProgramBufferBindings& GetBufferBindings() { return m_BufferBindings; }
    const SubProgramBufferBindings& GetBufferBindings() const { return m_BufferBindings; }

private:
    SubProgram() = default;
    ~SubProgram();

    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    uint32_t m_SourceMask = 0xFFFFFFFFu;
    int32_t m_InputSlots[kInputSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType = 0;
    uint32_t m_CreationFlags = 0;
    // Null once released or without code.
    SubProgramCode* m_Code = nullptr;
    core::string m_ShaderName{kMemShader};
    dynamic_array<FastPropertyName>* m_PassNames = nullptr;
    // Shared with the siblings made from this variant; m_Parameters points into it.
    struct SharedParameters;
    void ReleaseParameters();
    SharedParameters* m_SharedParameters = nullptr;
    GpuProgramParameters* m_Parameters = nullptr;
    SubProgramBufferBindings m_BufferBindings;
    // Readers of the code and name hold it shared; releasing them takes it alone.
    mutable ReadWriteSpinLock m_CodeLock;
};

struct ShaderKeywordSetHash
{
    uint32_t operator()(const ShaderKeywordSet& set) const;
};
struct ShaderKeywordSetEqual
{
    bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const { return a == b; }
};

// Outcomes of a variant selection.
enum ProgramSelectStatus
{
    kProgramSelectUsable = 0,
    kProgramSelectUnusable = 2,
};

class Program
{
public:
    // A new program holds one reference.
    static Program* Create(int32_t stage, int32_t capacity = 0);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the program and its variants at the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Takes over the variant. One whose device program exists but is not
    // supported (on a real device) is destroyed and its key removed.
    void AddVariant(SubProgram* variant);
    bool IsUsable() const { return m_HasUsableVariant && GetVariantCount() > 0; }
    int32_t GetVariantCount() const;
    SubProgram* GetVariant(int32_t index) const;
    // Visits every variant in order under one hold of the lock; the visitor
    // must not call back into this program.
    template <class Visit>
    void ForEachVariant(Visit visit) const
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        for (SubProgram* variant : m_Variants)
            visit(*variant);
    }

    // The variant whose key scores best against the request (matching bits
    // minus 16 per extra bit; the earlier one on ties), skipping removed
    // keys; -1 and null for none.
    SubProgram* FindBestVariant(const ShaderKeywordSet& request, int32_t* index = nullptr) const;
    // The variant to draw with: cached choices first, else the best one,
    // its device program made on first use. A variant the device cannot run
    // has the request (and, with failedKey, its own key) removed and status 2.
    SubProgram* SelectVariant(const ShaderKeywordSet& request, ShaderKeywordSet* failedKey, int32_t& status);

    void AddRemovedKey(const ShaderKeywordSet& key);
    // A copy of the removed keys, read under the lock.
    void CopyRemovedKeys(dynamic_array<ShaderKeywordSet>& out) const;
    // True when a variant's key is in the list.
    bool HasVariantWithKey(const dynamic_array<ShaderKeywordSet>& keys) const;
    // Drops the variants whose keys are listed; clears the cache of choices.
    void PurgeRemovedVariants(const dynamic_array<ShaderKeywordSet>& keys);

    // True when some variant uses keywords past the first 32 bits.
    bool HasVariantsBeyondFirstKeywords() const;
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int32_t GetStage() const { return m_Stage; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    size_t GetCachedChoiceCount() const;

private:
    Program(int32_t stage, int32_t capacity);
    ~Program();
    bool IsRemovedLocked(const ShaderKeywordSet& key) const;
    SubProgram* FindBestVariantLocked(const ShaderKeywordSet& request, int32_t* index) const;

    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<SubProgram*> m_Variants{kMemShader};
    dynamic_array<ShaderKeywordSet> m_VariantKeys{kMemShader};
    core::hash_map<ShaderKeywordSet, SubProgram*, ShaderKeywordSetHash, ShaderKeywordSetEqual> m_Choices{kMemShader};
    dynamic_array<ShaderKeywordSet> m_RemovedKeys{kMemShader};
    mutable ReadWriteSpinLock m_Lock;
    int32_t m_GpuProgramID = -1;
    int32_t m_Stage;
    bool m_HasUsableVariant = false;
    bool m_UsesShadowKeywords = false;
};
