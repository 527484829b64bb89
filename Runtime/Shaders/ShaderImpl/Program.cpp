/*
 * Keeps the shader variants of a program stage, picks the one that best fits a keyword request and
 * makes its device program on first use. SelectVariant is the main path: it tries the cached
 * choices, then scores the variants, creates the device program if needed, and either caches the
 * choice or records the failing keys as removed. A variant holds its source code only until a
 * device program is installed. Code and parameters are reference-counted blocks that sibling
 * variants share. m_Lock guards a program's lists and choices, while m_CodeLock guards a variant's
 * code and name.
 */
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include <bit>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
// The shadow keywords of the built-in keyword map.
constexpr int32_t kFirstShadowKeyword = 5;
// Both ends are included, so keywords 5, 6 and 7 count.
constexpr int32_t kLastShadowKeyword = 7;

bool IsNullDevice()
{
    return GetGfxDevice().GetRenderer() == kGfxRendererNull;
}

// Each keyword the variant shares with the request adds 1, and each one it has beyond the request
// costs 16. For the request {A, B}, the key {A, B} scores 2, {A} scores 1, the empty key 0 and {A,
// C} 1 - 16 = -15. So a variant with an unrequested keyword normally loses even to the empty one.
int32_t ScoreVariant(const ShaderKeywordSet& key, const ShaderKeywordSet& request)
{
    int32_t matches = 0;
    int32_t extras = 0;
    for (int w = 0; w < kShaderKeywordWordCount; ++w)
    {
        matches += std::popcount(key.words[w] & request.words[w]);
        extras += std::popcount(key.words[w] & ~request.words[w]);
    }
    return matches - 16 * extras;
}

bool ContainsKey(const dynamic_array<ShaderKeywordSet>& keys, const ShaderKeywordSet& key)
{
    for (const ShaderKeywordSet& existing : keys)
    {
        if (existing == key)
            return true;
    }
    return false;
}
} // namespace

uint32_t ShaderKeywordSetHash::operator()(const ShaderKeywordSet& set) const
{
    return GfxGenericHashBytes(set.words, sizeof(set.words));
}

// The header and the bytes share one allocation, with the bytes directly after the header, so a
// single free releases both. The input is copied and the caller keeps its own buffer.
SubProgramCode* SubProgramCode::Create(const uint8_t* bytes, size_t size)
{
    void* memory = AllocateMemory(sizeof(SubProgramCode) + size, alignof(SubProgramCode), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    SubProgramCode* code = new (memory) SubProgramCode(size);
    if (size != 0)
        std::memcpy(static_cast<uint8_t*>(memory) + sizeof(SubProgramCode), bytes, size);
    return code;
}

void SubProgramCode::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~SubProgramCode();
    FreeMemory(this, kMemShader);
}

SubProgram* SubProgram::Create(const char* shaderName, int32_t programType, const uint8_t* code, size_t codeSize,
                               dynamic_array<FastPropertyName>* passNames, const ShaderKeywordSet& keywords)
{
    SubProgramCode* block = codeSize != 0 ? SubProgramCode::Create(code, codeSize) : nullptr;
    if (codeSize != 0 && !block)
        return nullptr;
    SubProgram* sub = Create(shaderName, programType, block, passNames, keywords);
    // The variant took its own reference, so the one from creation is dropped here. If making the
    // variant failed, this frees the code.
    if (block)
        block->Release();
    return sub;
}

SubProgram* SubProgram::Create(const char* shaderName, int32_t programType, SubProgramCode* code, dynamic_array<FastPropertyName>* passNames,
                               const ShaderKeywordSet& keywords)
{
    void* memory = AllocateMemory(sizeof(SubProgram), alignof(SubProgram), kMemShader, 0, __FILE__, __LINE__);
    if (!memory)
        return nullptr;
    SubProgram* sub = new (memory) SubProgram();
    sub->m_ShaderName = shaderName ? shaderName : "";
    sub->m_ProgramType = programType;
    sub->m_Keywords = keywords;
    sub->m_PassNames = passNames;
    if (code && code->GetSize() != 0)
    {
        code->Retain();
        sub->m_Code = code;
    }
    return sub;
}

// A parameter block shared by siblings. SetParameters replaces a variant's block instead of
// writing into it, so the siblings keep the values they had.
struct SubProgram::SharedParameters
{
    explicit SharedParameters(const GpuProgramParameters& copied) : parameters(copied) {}
    explicit SharedParameters(GpuProgramParameters&& moved) : parameters(static_cast<GpuProgramParameters&&>(moved)) {}
    std::atomic<int32_t> references{1};
    GpuProgramParameters parameters;
};

// The pointers are cleared first, so the variant holds no parameters even when other siblings keep
// the block alive.
void SubProgram::ReleaseParameters()
{
    SharedParameters* shared = m_SharedParameters;
    m_SharedParameters = nullptr;
    m_Parameters = nullptr;
    if (!shared || shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    shared->~SharedParameters();
    FreeMemory(shared, kMemGfxDevice);
}

// Makes a second variant that shares this one's code and parameters but has no device program. It
// works only before a device program exists, because installing one releases the code and clears
// the name. The read lock keeps both in place while they are taken over.
SubProgram* SubProgram::CreateSibling() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CodeLock);
    if (GetGpuProgram())
        return nullptr;
    SubProgram* sub = Create(m_ShaderName.c_str(), m_ProgramType, m_Code, m_PassNames, m_Keywords);
    if (!sub)
        return nullptr;
    std::memcpy(sub->m_InputSlots, m_InputSlots, sizeof(m_InputSlots));
    sub->m_SourceMask = m_SourceMask;
    sub->m_CreationFlags = m_CreationFlags;
    if (m_SharedParameters)
    {
        m_SharedParameters->references.fetch_add(1, std::memory_order_relaxed);
        sub->m_SharedParameters = m_SharedParameters;
        sub->m_Parameters = m_Parameters;
    }
    return sub;
}

void SubProgram::Destroy(SubProgram* subProgram)
{
    if (!subProgram)
        return;
    subProgram->~SubProgram();
    FreeMemory(subProgram, kMemShader);
}

SubProgram::~SubProgram()
{
    // A device already gone took its programs with it.
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr); program && IsGfxDeviceCreated())
        GetGfxDevice().DestroyGpuProgram(program);
    ReleaseParameters();
    if (m_Code)
        m_Code->Release();
}

// The old block is released before the new one is built, so the argument must not refer to this
// variant's current parameters. If the allocation fails the variant is left without parameters.
void SubProgram::SetParameters(const GpuProgramParameters& parameters)
{
    ReleaseParameters();
    void* memory = AllocateMemory(sizeof(SharedParameters), alignof(SharedParameters), kMemGfxDevice, 0, __FILE__, __LINE__);
    m_SharedParameters = memory ? new (memory) SharedParameters(parameters) : nullptr;
    m_Parameters = m_SharedParameters ? &m_SharedParameters->parameters : nullptr;
}

void SubProgram::SetInputSlots(const int32_t (&slots)[kInputSlotCount])
{
    std::memcpy(m_InputSlots, slots, sizeof(m_InputSlots));
}

void SubProgram::SetParameters(GpuProgramParameters&& parameters)
{
    ReleaseParameters();
    void* memory = AllocateMemory(sizeof(SharedParameters), alignof(SharedParameters), kMemGfxDevice, 0, __FILE__, __LINE__);
    m_SharedParameters = memory ? new (memory) SharedParameters(static_cast<GpuProgramParameters&&>(parameters)) : nullptr;
    m_Parameters = m_SharedParameters ? &m_SharedParameters->parameters : nullptr;
}

size_t SubProgram::GetCodeSize() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CodeLock);
    return m_Code ? m_Code->GetSize() : 0;
}

// Builds a device program without publishing it; InstallGpuProgram does that. The read lock is
// held throughout, so an install on another thread cannot release the code or the name while the
// device reads them. The result may be an unsupported program, which callers must check for.
GpuProgram* SubProgram::BuildGpuProgram() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_CodeLock);
    // A caller that came second finds the code already released.
    if (GetGpuProgram())
        return nullptr;
    // The device reads the code as text: hand it a terminated copy.
    const size_t codeSize = m_Code ? m_Code->GetSize() : 0;
    dynamic_array<char> source(kMemTempAlloc);
    // One byte more than the code, for the terminator. A variant without code passes an empty
    // text.
    source.resize(codeSize + 1, true);
    if (codeSize != 0)
        std::memcpy(source.data(), m_Code->GetBytes(), codeSize);
    source[codeSize] = 0;
    GpuProgramCreateArgs args;
    args.shaderName = m_ShaderName.c_str();
    args.creationFlags = m_CreationFlags;
    for (int i = 0; i < kInputSlotCount; ++i)
        args.channelToAttribute[i] = m_InputSlots[i];
    GpuProgram* program = GetGfxDevice().CreateGpuProgram(m_ProgramType, source.data(), &args);
    if (program && program->IsSupported())
        GetGfxDevice().SetGpuProgramName(program, m_ShaderName.c_str());
    if (program)
        program->CopyVertexInputs(args);
    return program;
}

// Takes ownership of the program: it is either published or destroyed.
bool SubProgram::InstallGpuProgram(GpuProgram* program)
{
    if (!program)
        return false;
    GpuProgram* expected = nullptr;
    // Publishing comes before the code is released. A builder that gets the read lock after the
    // release then sees the program and stops, instead of compiling empty code.
    if (!m_GpuProgram.compare_exchange_strong(expected, program, std::memory_order_acq_rel))
    {
        // Another caller was faster.
        GetGfxDevice().DestroyGpuProgram(program);
        return false;
    }
    ReadWriteSpinLock::AutoWriteLock lock(m_CodeLock);
    // A mask with all bits set leaves the variant's earlier source mask unchanged.
    if (program->GetChannelMask() != 0xFFFFFFFFu)
        m_SourceMask = program->GetChannelMask();
    if (m_Code)
        m_Code->Release();
    m_Code = nullptr;
    m_ShaderName.clear();
    return true;
}

void SubProgram::CreateGpuProgram()
{
    if (GetGpuProgram())
        return;
    InstallGpuProgram(BuildGpuProgram());
}

Program* Program::Create(int32_t stage, int32_t capacity)
{
    void* memory = AllocateMemory(sizeof(Program), alignof(Program), kMemShader, 0, __FILE__, __LINE__);
    return memory ? new (memory) Program(stage, capacity) : nullptr;
}

Program::Program(int32_t stage, int32_t capacity) : m_Stage(stage)
{
    if (capacity > 0)
    {
        m_Variants.reserve(static_cast<size_t>(capacity));
        m_VariantKeys.reserve(static_cast<size_t>(capacity));
    }
}

Program::~Program()
{
    for (SubProgram* variant : m_Variants)
        SubProgram::Destroy(variant);
}

void Program::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~Program();
    FreeMemory(this, kMemShader);
}

// Takes ownership of the variant. One whose device program exists but is unsupported is destroyed
// at once and only its key is remembered; one without a device program is kept and checked when it
// is selected.
void Program::AddVariant(SubProgram* variant)
{
    if (!variant)
        return;
    m_HasUsableVariant = true;
    const GpuProgram* device = variant->GetGpuProgram();
    if (device && !device->IsSupported() && !IsNullDevice())
    {
        // Runs before m_Lock is taken below because AddRemovedKey locks it too, and before the
        // destroy because it needs the variant's key.
        AddRemovedKey(variant->GetKeywords());
        SubProgram::Destroy(variant);
        return;
    }
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    m_Variants.push_back(variant);
    // The two lists run in parallel: index i in both means the same variant, so they must change
    // together under the lock.
    m_VariantKeys.push_back(variant->GetKeywords());
    for (int32_t keyword = kFirstShadowKeyword; keyword <= kLastShadowKeyword; ++keyword)
        m_UsesShadowKeywords = m_UsesShadowKeywords || variant->GetKeywords().IsEnabled(keyword);
}

int32_t Program::GetVariantCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<int32_t>(m_Variants.size());
}

SubProgram* Program::GetVariant(int32_t index) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return index >= 0 && static_cast<size_t>(index) < m_Variants.size() ? m_Variants[static_cast<size_t>(index)] : nullptr;
}

bool Program::IsRemovedLocked(const ShaderKeywordSet& key) const
{
    return ContainsKey(m_RemovedKeys, key);
}

// The caller must hold m_Lock. Variants whose key was removed are skipped, and on equal scores the
// earlier one wins. If none is left the result is null and the index -1.
SubProgram* Program::FindBestVariantLocked(const ShaderKeywordSet& request, int32_t* index) const
{
    int32_t best = -1;
    int32_t bestScore = 0;
    for (size_t i = 0; i < m_VariantKeys.size(); ++i)
    {
        if (IsRemovedLocked(m_VariantKeys[i]))
            continue;
        const int32_t score = ScoreVariant(m_VariantKeys[i], request);
        if (best == -1 || score > bestScore)
        {
            best = static_cast<int32_t>(i);
            bestScore = score;
        }
    }
    if (index)
        *index = best;
    return best == -1 ? nullptr : m_Variants[static_cast<size_t>(best)];
}

SubProgram* Program::FindBestVariant(const ShaderKeywordSet& request, int32_t* index) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return FindBestVariantLocked(request, index);
}

// Null does not by itself mean failure: a stage with no variants and no program ID returns null
// with the status still usable. Callers have to look at the status.
SubProgram* Program::SelectVariant(const ShaderKeywordSet& request, ShaderKeywordSet* failedKey, int32_t& status)
{
    status = kProgramSelectUsable;
    {
        // This read lock ends before the search, because AddRemovedKey and the cache insert below
        // need the write lock.
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        if (m_GpuProgramID == -1 && m_Variants.empty())
            return nullptr;
        const auto cached = m_Choices.find(request);
        if (cached != m_Choices.end())
            return cached->second;
    }
    SubProgram* variant = FindBestVariant(request);
    if (!variant)
    {
        status = kProgramSelectUnusable;
        return nullptr;
    }
    if (!variant->GetGpuProgram())
        variant->CreateGpuProgram();
    const GpuProgram* device = variant->GetGpuProgram();
    // A creation that failed leaves no program, on any device.
    const bool usable = device && (device->IsSupported() || IsNullDevice());
    if (!usable)
    {
        AddRemovedKey(request);
        if (failedKey)
        {
            // With the variant's own key removed as well, the next search passes over it and can
            // settle on another variant.
            AddRemovedKey(variant->GetKeywords());
            *failedKey = variant->GetKeywords();
        }
        status = kProgramSelectUnusable;
        return nullptr;
    }
    // Render jobs select on several threads: the cache changes only under the write lock.
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // Only usable variants are cached, so a request that failed is searched again next time.
    m_Choices.insert(request, variant);
    return variant;
}

void Program::AddRemovedKey(const ShaderKeywordSet& key)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    if (!ContainsKey(m_RemovedKeys, key))
        m_RemovedKeys.push_back(key);
}

// Hands out a copy, so the caller can go on using the keys after the lock is released.
void Program::CopyRemovedKeys(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    out = m_RemovedKeys;
}

bool Program::HasVariantWithKey(const dynamic_array<ShaderKeywordSet>& keys) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    for (const ShaderKeywordSet& key : m_VariantKeys)
    {
        if (ContainsKey(keys, key))
            return true;
    }
    return false;
}

// Removes and destroys the variants with the given keys. No caller may still use a pointer to one
// of them, and indices obtained earlier no longer hold because the lists are reordered.
void Program::PurgeRemovedVariants(const dynamic_array<ShaderKeywordSet>& keys)
{
    dynamic_array<SubProgram*> purged(kMemTempAlloc);
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        // The cached choices are plain pointers to variants, so they must go before any variant is
        // destroyed.
        m_Choices.clear();
        for (size_t i = 0; i < m_VariantKeys.size();)
        {
            if (!ContainsKey(keys, m_VariantKeys[i]))
            {
                ++i;
                continue;
            }
            purged.push_back(m_Variants[i]);
            // The last entry fills the gap and i stays put, so the moved entry is tested too.
            // Purging A from [A, B, C] gives [C, B], and C is checked next at index 0.
            m_Variants[i] = m_Variants.back();
            m_VariantKeys[i] = m_VariantKeys.back();
            m_Variants.pop_back();
            m_VariantKeys.pop_back();
        }
    }
    // Destroyed after the lock is released, so other threads do not wait on m_Lock while device
    // programs are being destroyed.
    for (SubProgram* variant : purged)
        SubProgram::Destroy(variant);
}

bool Program::HasVariantsBeyondFirstKeywords() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    for (const ShaderKeywordSet& keys : m_VariantKeys)
    {
        // Keywords 0 to 31 sit in the low half of word 0. A key with bit 31 alone shifts to 0 and
        // passes, while bit 32 leaves 1 and returns true.
        if ((keys.words[0] >> 32) != 0)
            return true;
        for (int w = 1; w < kShaderKeywordWordCount; ++w)
        {
            if (keys.words[w] != 0)
                return true;
        }
    }
    return false;
}

size_t Program::GetCachedChoiceCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return m_Choices.size();
}
