/*
 * Turns a stored compute shader into runtime state and runs its kernels. A build step picks the
 * variant for the current renderer, creates the kernel programs, packs all constant buffers into
 * one CPU block and lists the names a property sheet may fill. Explicit setters write into that
 * block and the per-kernel binding state, and take their name off the sheet lists so that the
 * sheet no longer overrides it. A dispatch feeds the remaining names from the context's sheet,
 * checks that every input is bound, uploads, then issues the call. GPU objects have to be
 * destroyed before the runtime state is cleared, because the clear resets the counts the
 * destruction loops rely on.
 */
#include "Runtime/Shaders/ComputeShader.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gComputeShaderType;
const char* const kComputeShaderSourceFile = "Runtime/Shaders/ComputeShader";
// Inclusive limit for each axis: 65535 groups pass CheckGroupCounts, 65536 do not.
constexpr int32_t kComputeMaxGroupCount = 65535;

// FeedValuesFromSheet casts the float, vector and matrix values straight to ShaderPropertyKind, so
// they must stay numerically equal to that enum. FeedResourcesFromSheet tests for the buffer kind
// and treats all others as textures.
enum ComputeSheetKind : int32_t
{
    kComputeSheetFloat = 0,
    kComputeSheetVector = 1,
    kComputeSheetMatrix = 2,
    kComputeSheetTexture = 3,
    kComputeSheetBuffer = 5,
};

// Renderers in this group match variants by level as well as by renderer, and drop the variant's
// stored constant buffer layout before a build.
bool IsOpenGLFamily(int32_t renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

// Without a device the null renderer is reported, so a variant can still be chosen and its
// CPU-side state built.
int32_t CurrentRenderer()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

// Sheet floats into integer parameters saturate at the type's range; NaN is
// 0 (signed ones as the instancing packer converts them).
uint32_t SaturateToUnsigned(float value)
{
    // NaN and negatives must be caught before the cast, because converting a float outside the
    // target range is undefined in C++. So -3.5 gives 0 and 7.9 gives 7.
    if (std::isnan(value) || value <= 0.0f)
        return 0u;
    // The bound is 2^32, which a float holds exactly; UINT32_MAX itself has no exact float and
    // would round up to this same value.
    if (value >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

bool IsIntegerType(int32_t type)
{
    // SetValueParam converts sheet floats for these three types: 5 becomes unsigned, 1 and 4
    // become signed.
    return type == 1 || type == 4 || type == 5;
}

// Wide enough for any stored counts.
int64_t ParamByteSize(const ComputeShaderParam& param)
{
    // Each column takes a 16-byte slot, so a 4x4 matrix array of 3 is 4 * 16 * 3 = 192 bytes. The
    // product is widened to 64 bits first, so stored counts cannot overflow it.
    if (param.rowCount >= 2)
        return int64_t(param.colCount) * 16 * (param.arraySize >= 1 ? param.arraySize : 1);
    // Array elements each start on a 16-byte slot: a float array of 3 counts 48 bytes, not 12.
    if (param.arraySize >= 1)
        return int64_t(param.arraySize) * 16;
    // A lone scalar or vector is tightly packed, so three columns make 12 bytes.
    return int64_t(param.colCount) * 4;
}

// Stores a property name as its text rather than its index, and looks the index up again on
// reading. An invalid name is written as an empty string, which reads back as a null Init.
template <class TransferFunction>
void TransferComputeName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    core::string text(name.IsValid() ? name.GetName() : "", kMemString);
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::IsReading())
        name.Init(text.empty() ? nullptr : text.c_str());
}

// Gives every slot its unset value before BuildKernelState fills the ones in use. A bind point of
// -1 means the kernel does not use the slot, and an id of 0 means nothing is bound, which is what
// CheckKernelInputs tests for.
void InitKernelState(ComputeShaderKernelState& state)
{
    std::fill(std::begin(state.cbBindPoint), std::end(state.cbBindPoint), -1);
    std::fill(std::begin(state.textureID), std::end(state.textureID), 0);
    std::fill(std::begin(state.textureDimension), std::end(state.textureDimension), 2);
    std::fill(std::begin(state.textureBindPoint), std::end(state.textureBindPoint), -1);
    std::fill(std::begin(state.textureSamplerBindPoint), std::end(state.textureSamplerBindPoint), -1);
    std::fill(std::begin(state.sampler), std::end(state.sampler), 0u);
    std::fill(std::begin(state.samplerBindPoint), std::end(state.samplerBindPoint), -1);
    std::fill(std::begin(state.inBindPoint), std::end(state.inBindPoint), -1);
    std::fill(std::begin(state.inBufferID), std::end(state.inBufferID), 0);
    std::fill(std::begin(state.outBindPoint), std::end(state.outBindPoint), -1);
    std::fill(std::begin(state.outBufferID), std::end(state.outBufferID), 0);
    std::fill(std::begin(state.outTextureID), std::end(state.outTextureID), 0);
    std::fill(std::begin(state.outTextureDimension), std::end(state.outTextureDimension), 2);
    std::fill(std::begin(state.outMipLevel), std::end(state.outMipLevel), uint8_t(0));
}
} // namespace

// The counter binding and slot that BuildKernelState copies are not part of the stored fields.
template <class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    TransferComputeName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(samplerBindPoint, "samplerBindPoint");
    transfer.Transfer(texDimension, "texDimension");
}

template <class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template <class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template <class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params");
    transfer.Align();
}

// The code bytes are what BuildKernelState hands to CreateComputeProgram; a kernel whose code is
// empty gets no program and cannot be dispatched.
template <class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Align();
    transfer.Transfer(textures, "textures");
    transfer.Align();
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Align();
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Align();
    transfer.Transfer(outBuffers, "outBuffers");
    transfer.Align();
    transfer.Transfer(code, "code", 1);
    transfer.Align();
    transfer.Transfer(threadGroupSize, "threadGroupSize");
}

// Always three sizes written; a reader keeps at most three.
template <class TransferFunction>
void ComputeThreadGroupSize::Transfer(TransferFunction& transfer)
{
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    for (uint32_t size : values)
        sizes.push_back(size);
    transfer.TransferSTLStyleArray(sizes);
    if constexpr (TransferFunction::IsReading())
    {
        // A short list is padded with zeros, so a stored {8, 8} reads back as 8, 8, 0.
        for (size_t i = 0; i < 3; ++i)
            values[i] = i < sizes.size() ? sizes[i] : 0u;
    }
}

// The renderer and level form the key GetCompatibleVariant searches by.
template <class TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    transfer.Transfer(kernels, "kernels");
    transfer.Align();
    transfer.Transfer(constantBuffers, "constantBuffers");
    transfer.Align();
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    transfer.Align();
}

// Only the variants are stored. Kernel states, the constant block and the sheet lists are derived
// from them by BuildRuntimeState after loading.
template <class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Variants, "variants");
}

IMPLEMENT_OBJECT_TRANSFER(ComputeShader)

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Variants(kMemShader), m_Block(kMemShader), m_SheetValues(kMemShader), m_SheetResources(kMemShader),
      m_Calls(label)
{
}

// Frees CPU memory only. Programs and constant buffers are released by CleanupBeforeDelete, which
// has to run first, while the counts and handles still exist.
ComputeShader::~ComputeShader()
{
    ClearRuntimeState();
}

QUARN_IMPLEMENT_CLASS(ComputeShader, NamedObject, 72, .isSealed = true)

void ComputeShader::LogError(const core::string& message, int32_t line) const
{
    // The entry carries this object's instance id, so the message is tied to the shader that
    // raised it.
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kComputeShaderSourceFile, line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

// Used for the input checks, which would otherwise repeat the same message on every dispatch.
void ComputeShader::LogErrorOnce(const core::string& message) const
{
    LogStringOnce(message.c_str(), kLogModeError, GetInstanceID());
}

// Finds the variant for a renderer and never fails: with no match it appends an empty one. That
// append can move the array, so a reference returned earlier must not be kept across another call.
ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int32_t renderer, int32_t level)
{
    // Remembered before the placeholder is replaced, because only a request for the current
    // renderer may use the capability level or fall back to a lower one.
    const bool current = renderer == kCurrentRenderer;
    if (current)
        renderer = CurrentRenderer();
    const bool openGL = IsOpenGLFamily(renderer);
    // For the running OpenGL device the caller's level is ignored in favour of the one the device
    // reports.
    if (openGL && current)
        level = GetGraphicsCapsGLES().level;
    // Levels 1 to 5 form one family and everything else is matched against 6 to 13. A fallback
    // never crosses between them, so level 6 does not fall back to a variant for level 5.
    const int32_t familyLow = level >= 1 && level <= 5 ? 1 : 6;
    const int32_t familyHigh = level >= 1 && level <= 5 ? 5 : 13;
    int32_t best = -1;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        const ComputeShaderVariant& variant = m_Variants[i];
        if (variant.targetRenderer != renderer)
            continue;
        // Outside the OpenGL group the level plays no part and the first variant of the renderer
        // wins; inside it, an exact level ends the search.
        if (!openGL || variant.targetLevel == level)
            return m_Variants[i];
        const int32_t candidate = variant.targetLevel;
        // Keeps the highest level below the wanted one. With level 4 and variants for 1, 3 and 5,
        // the result is 3, since 5 asks for more than the device reports.
        if (current && candidate >= familyLow && candidate <= familyHigh && candidate < level &&
            (best < 0 || candidate > m_Variants[size_t(best)].targetLevel))
            best = int32_t(i);
    }
    if (best >= 0)
        return m_Variants[size_t(best)];
    // The new variant has no kernels. AddKernel relies on this to have somewhere to put its first
    // one.
    ComputeShaderVariant& added = m_Variants.emplace_back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    return added;
}

// An index is kept instead of a pointer because m_Variants can reallocate. Null is returned when
// the index names no variant.
ComputeShaderVariant* ComputeShader::CurrentVariant()
{
    return m_VariantIndex >= 0 && size_t(m_VariantIndex) < m_Variants.size() ? &m_Variants[size_t(m_VariantIndex)] : nullptr;
}

const ComputeShaderVariant* ComputeShader::CurrentVariant() const
{
    return m_VariantIndex >= 0 && size_t(m_VariantIndex) < m_Variants.size() ? &m_Variants[size_t(m_VariantIndex)] : nullptr;
}

// The pointer is good only until the next ClearRuntimeState, which frees the whole array.
const ComputeShaderKernelState* ComputeShader::GetKernelState(int32_t kernel) const
{
    return kernel >= 0 && kernel < m_KernelCount ? &m_KernelStates[kernel] : nullptr;
}

void ComputeShader::CleanupBeforeDelete()
{
    DestroyGpuSide();
    NamedObject::CleanupBeforeDelete();
}

// Also serves reloads: the old GPU objects go first, then the state that counted them, and only
// then is the new state built. Clearing first would lose the handles' counts and leak the objects.
void ComputeShader::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    DestroyGpuSide();
    ClearRuntimeState();
    BuildRuntimeState();
}

// Releases programs and constant buffers using m_KernelCount and m_CBCount, so it must run before
// ClearRuntimeState resets them. With no device it does nothing.
void ComputeShader::DestroyGpuSide()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int32_t i = 0; i < m_KernelCount; ++i)
    {
        // Kernels added without code, or built while no device existed, have no program to
        // destroy.
        if (m_KernelStates[i].program.object)
            device.DestroyComputeProgram(m_KernelStates[i].program);
    }
    if (m_CBCount > 0)
        device.DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    // Nulled so that no later dispatch or destruction picks up a released handle.
    std::fill(std::begin(m_CBHandles), std::end(m_CBHandles), nullptr);
}

// Returns the object to its unbuilt state on the CPU side. It can be called repeatedly, since the
// pointer and counts are reset. Every value and binding set so far is lost; m_VariantIndex and the
// recorded calls stay.
void ComputeShader::ClearRuntimeState()
{
    if (m_KernelStates)
    {
        // The states were constructed by placement new in raw memory, so their destructors have to
        // be called by hand before the memory is freed.
        for (int32_t i = 0; i < m_KernelCount; ++i)
            m_KernelStates[i].~ComputeShaderKernelState();
        FreeMemory(m_KernelStates, kMemShader);
    }
    m_KernelStates = nullptr;
    m_KernelCount = 0;
    m_Block.clear();
    m_CBCount = 0;
    m_DirtyMask = 0;
    m_SheetValues.clear();
    m_SheetResources.clear();
}

// Only reports lists that are too long and leaves the kernel as it is. The limit takes effect in
// BuildKernelState, which reads no more than the maximum from each list.
void ComputeShader::ClampKernelLists(ComputeShaderKernel& kernel) const
{
    struct Limit
    {
        size_t count;
        int32_t maximum;
        const char* what;
    };
    const Limit limits[] = {
        {kernel.cbs.size(), kComputeMaxConstantBuffers, "constant buffers"},
        {kernel.textures.size(), kComputeMaxTextures, "textures"},
        {kernel.builtinSamplers.size(), kComputeMaxSamplers, "texture samplers"},
        {kernel.inBuffers.size(), kComputeMaxInBuffers, "buffers"},
        {kernel.outBuffers.size(), kComputeMaxOutBuffers, "uavs"},
    };
    // Each list is judged by itself, so one kernel can log several messages.
    for (const Limit& limit : limits)
    {
        if (limit.count > size_t(limit.maximum))
            LogError(Format("There are more %s (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.", limit.what,
                            int32_t(limit.count), limit.maximum, GetName(), kernel.name.GetName()),
                     __LINE__);
    }
}

// Creates one kernel's program and fills its state from the stored lists. It needs m_CBCount set
// and the state already initialized, because slots without a match keep their -1.
void ComputeShader::BuildKernelState(ComputeShaderKernel& kernel, ComputeShaderKernelState& state, int32_t index,
                                     dynamic_array<ComputeShaderCB>& constantBuffers)
{
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (!kernel.code.empty())
            state.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // Resolving receives the program before any list is read below, so the bind points copied
        // into the state are the ones in place after it.
        device.ResolveComputeProgramResources(state.program);
    }
    ClampKernelLists(kernel);

    const int32_t cbCount = std::min(int32_t(kernel.cbs.size()), kComputeMaxConstantBuffers);
    for (int32_t c = 0; c < cbCount; ++c)
    {
        // cbBindPoint is indexed by the variant's buffer, not by the kernel's own list. If the
        // kernel's first buffer has the name of variant buffer 2 and bind point 1, cbBindPoint[2]
        // becomes 1; buffers the kernel does not name stay at -1.
        for (int32_t v = 0; v < m_CBCount; ++v)
        {
            if (constantBuffers[size_t(v)].name == kernel.cbs[size_t(c)].name)
            {
                state.cbBindPoint[v] = kernel.cbs[size_t(c)].bindPoint;
                break;
            }
        }
    }
    auto enterResource = [&](const FastPropertyName& name, int32_t kind) {
        // One entry per kernel and name. A name that appears in several lists keeps the kind it
        // was entered with first, in the order textures, input buffers, outputs.
        for (const SheetEntry& entry : m_SheetResources)
        {
            if (entry.kernel == index && entry.name == name.index)
                return;
        }
        // Resources are single and belong to no constant buffer, hence the count of 1 and the
        // buffer index of -1.
        SheetEntry entry{name.index, kind, 1, -1, index};
        // The list stays sorted by kernel, then by name. The position is used at once, because the
        // insertion can move the storage.
        SheetEntry* at = std::lower_bound(m_SheetResources.begin(), m_SheetResources.end(), entry, [](const SheetEntry& a, const SheetEntry& b) {
            return a.kernel != b.kernel ? a.kernel < b.kernel : a.name < b.name;
        });
        m_SheetResources.insert(at, entry);
    };
    // The clamped count, not the stored list's size, bounds every later loop over the textures,
    // which keeps them within the state's fixed arrays.
    state.textureCount = std::min(int32_t(kernel.textures.size()), kComputeMaxTextures);
    for (int32_t t = 0; t < state.textureCount; ++t)
    {
        state.textureBindPoint[t] = kernel.textures[size_t(t)].bindPoint;
        state.textureSamplerBindPoint[t] = kernel.textures[size_t(t)].samplerBindPoint;
        enterResource(kernel.textures[size_t(t)].name, kComputeSheetTexture);
    }
    state.samplerCount = std::min(int32_t(kernel.builtinSamplers.size()), kComputeMaxSamplers);
    for (int32_t s = 0; s < state.samplerCount; ++s)
    {
        state.sampler[s] = kernel.builtinSamplers[size_t(s)].sampler;
        state.samplerBindPoint[s] = kernel.builtinSamplers[size_t(s)].bindPoint;
    }
    state.inBufferCount = std::min(int32_t(kernel.inBuffers.size()), kComputeMaxInBuffers);
    for (int32_t b = 0; b < state.inBufferCount; ++b)
    {
        const ComputeShaderResource& resource = kernel.inBuffers[size_t(b)];
        state.inBindPoint[b] = resource.bindPoint;
        state.inCounter[b] = ComputeCounterPair{resource.counterBinding, resource.counterSlot};
        enterResource(resource.name, kComputeSheetBuffer);
    }
    state.outCount = std::min(int32_t(kernel.outBuffers.size()), kComputeMaxOutBuffers);
    for (int32_t o = 0; o < state.outCount; ++o)
    {
        const ComputeShaderResource& resource = kernel.outBuffers[size_t(o)];
        // Outputs start as buffer slots with the texture bit clear. SetTextureParam sets that bit
        // and SetBufferParam clears it; CheckKernelInputs and FinishDispatch read it to know which
        // of the two ids counts.
        state.outBindPoint[o] = resource.bindPoint & ~kComputeBindTextureBit;
        state.outCounter[o] = ComputeCounterPair{resource.counterBinding, resource.counterSlot};
        // Entered as a buffer, so the sheet is asked for a buffer under this name unless the
        // kernel's texture list entered the name before.
        enterResource(resource.name, kComputeSheetBuffer);
    }
}

// Builds everything a dispatch needs from the variant of the current renderer. It expects cleared
// state, since it overwrites m_KernelStates and adds to the sheet lists. The buffer count comes
// first because the kernels are matched against it.
void ComputeShader::BuildRuntimeState()
{
    ComputeShaderVariant& variant = GetCompatibleVariant(kCurrentRenderer, 0);
    // The index is taken after the lookup, which may have appended the variant. Nothing below adds
    // another, so the reference holds for the rest of the method.
    m_VariantIndex = int32_t(&variant - m_Variants.begin());
    // The OpenGL devices describe the buffers themselves while resolving each program.
    if (IsOpenGLFamily(CurrentRenderer()))
        variant.constantBuffers.clear();

    // A variant lays out at most 16 buffers: the rest are left out, said once.
    if (variant.constantBuffers.size() > size_t(kComputeMaxConstantBuffers))
        LogError(Format("There are more constant buffers (%d) than the maximum supported (%d) in ComputeShader '%s'.",
                        int32_t(variant.constantBuffers.size()), kComputeMaxConstantBuffers, GetName()),
                 __LINE__);
    m_CBCount = std::min(int32_t(variant.constantBuffers.size()), kComputeMaxConstantBuffers);

    m_KernelCount = int32_t(variant.kernels.size());
    if (m_KernelCount > 0)
    {
        // One raw block for all kernels; each state is constructed in place and initialized before
        // any kernel is built.
        void* memory = AllocateMemory(sizeof(ComputeShaderKernelState) * size_t(m_KernelCount), alignof(ComputeShaderKernelState), kMemShader, 0,
                                      kComputeShaderSourceFile, __LINE__);
        m_KernelStates = static_cast<ComputeShaderKernelState*>(memory);
        for (int32_t i = 0; i < m_KernelCount; ++i)
        {
            ComputeShaderKernelState* state = new (&m_KernelStates[i]) ComputeShaderKernelState();
            InitKernelState(*state);
        }
    }
    for (int32_t i = 0; i < m_KernelCount; ++i)
        BuildKernelState(variant.kernels[size_t(i)], m_KernelStates[i], i, variant.constantBuffers);

    // Lays the buffers end to end in one block: sizes 64, 32 and 128 get offsets 0, 64 and 96, and
    // the total is 224.
    uint32_t total = 0;
    const uint32_t deviceLimit = GetGraphicsCaps().maxConstantBufferSize;
    for (int32_t i = 0; i < m_CBCount; ++i)
    {
        const ComputeShaderCB& cb = variant.constantBuffers[size_t(i)];
        // A negative stored size counts as empty.
        uint32_t size = uint32_t(std::max(cb.byteSize, 0));
        // A buffer the device cannot hold gets no room (its values are dropped).
        if (deviceLimit != 0 && size > deviceLimit)
        {
            LogError(Format("Constant buffer '%s' (%u bytes) of ComputeShader '%s' is larger than the device supports (%u bytes).",
                            cb.name.GetName(), size, GetName(), deviceLimit),
                     __LINE__);
            size = 0;
        }
        // Compared in 64 bits, so a sum past the 32-bit range is noticed instead of wrapping. The
        // buffer that would cross it gets no room.
        if (uint64_t(total) + size > UINT32_MAX)
            size = 0;
        // A buffer of size 0 still takes its index, which keeps these arrays in step with the
        // variant's list. SetValueParam then finds no room in it and drops the write.
        m_CBSizes[i] = size;
        m_CBOffsets[i] = total;
        total += size;
        // Every buffer starts dirty, so its first use uploads it even if no value was ever set. At
        // most 16 buffers fit easily in the 32-bit mask.
        m_DirtyMask |= 1u << i;
    }
    // Parameters that nobody sets read as zero.
    m_Block.resize_zeroed(total);
    if (m_CBCount > 0 && IsGfxDeviceCreated())
        GetGfxDevice().CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);

    // Collects the names a sheet may fill, sorted by name and with one entry for each across all
    // buffers. When two buffers share a parameter name the earlier one is kept, which is also the
    // one SetValueParam writes to.
    for (int32_t i = 0; i < m_CBCount; ++i)
    {
        for (const ComputeShaderParam& param : variant.constantBuffers[size_t(i)].params)
        {
            // One column is a float, several columns in one row are a vector, and the rest are
            // matrices. So 3 columns by 1 row is looked up as a vector.
            const int32_t kind = param.colCount == 1 ? kComputeSheetFloat : param.rowCount == 1 ? kComputeSheetVector : kComputeSheetMatrix;
            // A count of 0 means not an array and becomes 1. The kernel is -1 because values
            // belong to the whole shader, and SetValueParam passes the same -1 to remove the
            // entry.
            SheetEntry entry{param.name.index, kind, std::max(param.arraySize, 1), i, -1};
            SheetEntry* at = std::lower_bound(m_SheetValues.begin(), m_SheetValues.end(), entry,
                                              [](const SheetEntry& a, const SheetEntry& b) { return a.name < b.name; });
            if (at == m_SheetValues.end() || at->name != entry.name)
                m_SheetValues.insert(at, entry);
        }
    }
}

// Adds a kernel without code and rebuilds everything, so values and bindings set before the call
// are gone and names taken off the sheet lists are back on them. Existing kernels keep their
// indices because the new one goes last.
void ComputeShader::AddKernel(const char* name)
{
    ComputeShaderKernel& kernel = GetCompatibleVariant(kCurrentRenderer, 0).kernels.emplace_back();
    kernel.name.Init(name);
    DestroyGpuSide();
    ClearRuntimeState();
    BuildRuntimeState();
}

// The result is an index into the current variant's kernels and is valid for the other methods
// until the variant changes. The first kernel of that name wins; -1 is returned, with an error,
// when there is none.
int32_t ComputeShader::FindKernel(ShaderPropertyID nameID) const
{
    if (const ComputeShaderVariant* variant = CurrentVariant())
    {
        for (size_t i = 0; i < variant->kernels.size() && int32_t(i) < m_KernelCount; ++i)
        {
            if (variant->kernels[i].name.index == nameID.index)
                return int32_t(i);
        }
    }
    LogError(Format("Kernel '%s' not found", PropertyNameFromID(nameID)), __LINE__);
    return -1;
}

// This is how an explicit set outranks the sheet: once its entry is gone, dispatches stop looking
// the name up. The entry comes back only when the runtime state is rebuilt.
void ComputeShader::RemoveSheetEntry(dynamic_array<SheetEntry>& entries, int32_t name, int32_t kernel)
{
    for (SheetEntry* entry = entries.begin(); entry != entries.end(); ++entry)
    {
        if (entry->name == name && entry->kernel == kernel)
        {
            // Returning at once avoids stepping an iterator the erase has invalidated, and there
            // is at most one entry per name and kernel.
            entries.erase(entry);
            return;
        }
    }
}

// Writes a value into the CPU block; the device sees it at the next dispatch of a kernel that uses
// the buffer. The result is true in every case, even for an unknown name or a value with no room,
// so it does not tell whether anything was stored.
bool ComputeShader::SetValueParam(ShaderPropertyID name, int32_t byteCount, const void* data, bool fromSheet)
{
    // Done before the checks below, so an explicit call takes the name from the sheet even when it
    // writes nothing.
    if (!fromSheet)
        RemoveSheetEntry(m_SheetValues, name.index, -1);
    const ComputeShaderVariant* variant = CurrentVariant();
    if (!variant || !data || byteCount <= 0)
        return true;
    for (int32_t i = 0; i < m_CBCount; ++i)
    {
        for (const ComputeShaderParam& param : variant->constantBuffers[size_t(i)].params)
        {
            if (param.name.index != name.index)
                continue;
            // Stored offsets and sizes come from data: writes stay inside the buffer.
            const int64_t room = int64_t(m_CBSizes[i]) - int64_t(param.offset);
            // The smallest of the parameter's size, the data given and the space left. A 12-byte
            // vector at offset 12 of a 16-byte buffer, given 16 bytes, gets min(12, 16, 4) = 4.
            const int32_t length = int32_t(std::min<int64_t>({ParamByteSize(param), int64_t(byteCount), room}));
            if (param.offset < 0 || length <= 0)
                return true;
            const uint8_t* source = static_cast<const uint8_t*>(data);
            dynamic_array<uint8_t> converted(kMemTempAlloc);
            // Sheet values arrive as floats and need converting. Explicit setters pass bits
            // already in their final form, which are copied unchanged.
            if (fromSheet && IsIntegerType(param.type))
            {
                converted.resize_zeroed(size_t(length));
                // Works on whole 4-byte values; the buffer is zeroed first, so leftover bytes stay
                // 0.
                for (int32_t at = 0; at + 4 <= length; at += 4)
                {
                    float value;
                    // Copied through memcpy because the source is plain bytes with no promised
                    // type or alignment.
                    std::memcpy(&value, source + at, sizeof(value));
                    if (param.type == 5)
                    {
                        const uint32_t integer = SaturateToUnsigned(value);
                        std::memcpy(converted.data() + at, &integer, sizeof(integer));
                    }
                    else
                    {
                        const int32_t integer = InstancedFloatToInt(value);
                        std::memcpy(converted.data() + at, &integer, sizeof(integer));
                    }
                }
                source = converted.data();
            }
            // Buffer offset plus parameter offset: a parameter at 16 in a buffer that starts at 64
            // lands on byte 80 of the block.
            uint8_t* destination = m_Block.data() + m_CBOffsets[i] + uint32_t(param.offset);
            // Writing an equal value leaves a clean buffer clean and saves an upload. If the
            // buffer is already dirty the comparison is skipped, since it will be uploaded anyway.
            if ((m_DirtyMask & (1u << i)) || std::memcmp(destination, source, size_t(length)) != 0)
            {
                m_DirtyMask |= 1u << i;
                std::memcpy(destination, source, size_t(length));
            }
            return true;
        }
    }
    return true;
}

// Binds a texture to the kernel's inputs and to the first output of that name. An unknown name
// still returns true; false means a bad kernel index or an output texture without random write.
bool ComputeShader::SetTextureParam(uint32_t kernel, ShaderPropertyID name, TextureID texture, int32_t dimension, uint8_t mipLevel,
                                    bool fromSheet, bool lacksRandomWrite)
{
    if (kernel >= uint32_t(m_KernelCount))
        return false;
    if (!fromSheet)
        RemoveSheetEntry(m_SheetResources, name.index, int32_t(kernel));
    // A memoryless texture cannot be read outside its render pass: nothing is bound.
    if (texture != 0)
    {
        // The slot keeps whatever was bound before, although an explicit call has already taken
        // the name off the sheet list.
        if (const RenderTexture* renderTexture = dynamic_cast<const RenderTexture*>(Texture::LookupByID(texture)); renderTexture && renderTexture->IsMemoryless())
            return true;
    }
    const ComputeShaderKernel& record = CurrentVariant()->kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    // Runs through all inputs without stopping, so a name listed twice is bound in both places.
    for (int32_t t = 0; t < state.textureCount; ++t)
    {
        if (record.textures[size_t(t)].name.index == name.index)
        {
            state.textureID[t] = int32_t(texture);
            state.textureDimension[t] = dimension;
        }
    }
    for (int32_t o = 0; o < state.outCount; ++o)
    {
        if (record.outBuffers[size_t(o)].name.index != name.index)
            continue;
        // Only outputs need random write, so this is tested after a match. Inputs of the same name
        // have been bound by then and stay bound.
        if (lacksRandomWrite)
        {
            LogError(Format("Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage flag set!", int32_t(texture)),
                     __LINE__);
            return false;
        }
        state.outTextureID[o] = int32_t(texture);
        state.outTextureDimension[o] = dimension;
        state.outMipLevel[o] = mipLevel;
        // Marks the slot as holding a texture, so the checks read outTextureID and ignore any
        // buffer id left in it.
        state.outBindPoint[o] |= kComputeBindTextureBit;
        return true;
    }
    return true;
}

// The range check that also logs, for callers that want the error reported once and then simply
// return.
bool ComputeShader::IsKernelInRange(int32_t kernel) const
{
    if (kernel >= 0 && kernel < m_KernelCount)
        return true;
    LogError(Format("Kernel index (%i) out of range", kernel), __LINE__);
    return false;
}

// Stores the buffer's id, not a pointer. A name may be both an input and an output, so the two
// lists are searched independently.
bool ComputeShader::SetBufferParam(uint32_t kernel, ShaderPropertyID name, int32_t bufferID, bool fromSheet)
{
    // Values above INT32_MAX are refused first, because the cast to a signed index would otherwise
    // change them.
    if (kernel > uint32_t(INT32_MAX) || !IsKernelInRange(int32_t(kernel)))
        return false;
    if (!fromSheet)
        RemoveSheetEntry(m_SheetResources, name.index, int32_t(kernel));
    const ComputeShaderKernel& record = CurrentVariant()->kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    for (int32_t b = 0; b < state.inBufferCount; ++b)
    {
        if (record.inBuffers[size_t(b)].name.index == name.index)
        {
            state.inBufferID[b] = bufferID;
            break;
        }
    }
    for (int32_t o = 0; o < state.outCount; ++o)
    {
        if (record.outBuffers[size_t(o)].name.index == name.index)
        {
            state.outBufferID[o] = bufferID;
            // Turns the slot back into a buffer slot if a texture was bound to it earlier.
            state.outBindPoint[o] &= ~kComputeBindTextureBit;
            break;
        }
    }
    return true;
}

// Copies sheet and builtin values into the block for the buffers this kernel binds. A name found
// in neither keeps what the block already holds, including what an earlier dispatch wrote there.
void ComputeShader::FeedValuesFromSheet(const ShaderPropertySheet& sheet, const int32_t* bindPoints)
{
    const GfxBuiltinParams* builtins = &GetGfxDevice().GetBuiltinParams();
    // Entries leave the list while it is walked when a value is set
    // explicitly, never here: every write below is a sheet write.
    for (size_t e = 0; e < m_SheetValues.size(); ++e)
    {
        const SheetEntry entry = m_SheetValues[e];
        // The kernel does not use this buffer, so its values are left for a kernel that does.
        if (bindPoints[entry.buffer] < 0)
            continue;
        const ShaderPropertyID id{entry.name};
        ShaderPropertyKind kind = ShaderPropertyKind(entry.kind);
        ShaderValueLookup found = LookupShaderValue(&sheet, nullptr, builtins, id, kind);
        // A vector parameter may also be filled from a matrix property. A single four-component
        // vector is then offered 64 bytes, and SetValueParam cuts that down to 16.
        if (found.source >= kShaderValueNoProperty && kind == kShaderPropertyVector)
        {
            found = LookupShaderValue(&sheet, nullptr, builtins, id, kShaderPropertyMatrix);
            kind = kShaderPropertyMatrix;
        }
        if (found.source >= kShaderValueNoProperty)
            continue;
        // Only elements both sides have are written. A parameter of 8 elements with 3 in the sheet
        // gets the first 3, and the other 5 keep their old contents.
        const int32_t n = std::min<int32_t>(entry.count, found.count);
        if (kind == kShaderPropertyFloat)
        {
            if (entry.count <= 1)
            {
                SetValueParam(id, 4, found.value, true);
                continue;
            }
            // Sheet floats lie side by side, but array elements in the block are 16 bytes apart.
            // So 1, 2, 3 becomes 1,0,0,0, 2,0,0,0, 3,0,0,0, which is 48 bytes.
            dynamic_array<float> spread(kMemTempAlloc);
            spread.resize_zeroed(size_t(n) * 4);
            const float* floats = static_cast<const float*>(found.value);
            for (int32_t i = 0; i < n; ++i)
                spread[size_t(i) * 4] = floats[i];
            SetValueParam(id, n * 16, spread.data(), true);
        }
        else
            SetValueParam(id, n * (kind == kShaderPropertyMatrix ? 64 : 16), found.value, true);
    }
}

// Binds the textures and buffers the sheet has for this kernel's names. Names it lacks keep their
// earlier binding. Textures are bound at mip 0 and without the random-write test.
void ComputeShader::FeedResourcesFromSheet(int32_t kernel, const ShaderPropertySheet& sheet)
{
    // Copied first: the setters below leave the list as it is, but copying
    // keeps the walk independent of them.
    dynamic_array<SheetEntry> entries(kMemTempAlloc);
    for (const SheetEntry& entry : m_SheetResources)
    {
        if (entry.kernel == kernel)
            entries.push_back(entry);
    }
    for (const SheetEntry& entry : entries)
    {
        const ShaderPropertyID id{entry.name};
        if (entry.kind == kComputeSheetBuffer)
        {
            const ShaderValueLookup found = LookupShaderBuffer(&sheet, nullptr, id);
            if (found.source < kShaderValueNoProperty)
                SetBufferParam(uint32_t(kernel), id, *static_cast<const int32_t*>(found.value), true);
        }
        else if (const ShaderTextureProperty* texture = sheet.FindTextureValue(id))
            SetTextureParam(uint32_t(kernel), id, TextureID(texture->textureID), texture->dimension, 0, true, false);
    }
}

// Stops at the first input that is unset or of the wrong dimension. It relies on the sheet having
// been fed already, because only the kernel state is examined.
bool ComputeShader::CheckKernelInputs(int32_t kernel) const
{
    const ComputeShaderKernel& record = CurrentVariant()->kernels[size_t(kernel)];
    const ComputeShaderKernelState& state = m_KernelStates[kernel];
    // Always returns false, so each check can log and leave in one statement.
    auto notSet = [&](const ComputeShaderResource& resource) {
        LogErrorOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) is not set", GetName(), resource.name.GetName(), kernel));
        return false;
    };
    for (int32_t t = 0; t < state.textureCount; ++t)
    {
        const ComputeShaderResource& resource = record.textures[size_t(t)];
        if (state.textureID[t] == 0)
            return notSet(resource);
        // A declared dimension of -1 accepts any texture.
        if (resource.texDimension != -1 && resource.texDimension != state.textureDimension[t])
        {
            LogErrorOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching texture dimension (expected %d, got %d)",
                                GetName(), resource.name.GetName(), kernel, resource.texDimension, state.textureDimension[t]));
            return false;
        }
    }
    for (int32_t b = 0; b < state.inBufferCount; ++b)
    {
        if (state.inBufferID[b] == 0)
            return notSet(record.inBuffers[size_t(b)]);
    }
    for (int32_t o = 0; o < state.outCount; ++o)
    {
        const ComputeShaderResource& resource = record.outBuffers[size_t(o)];
        // The texture bit decides which id is tested; the other may be left over from an earlier
        // binding.
        if (!(state.outBindPoint[o] & kComputeBindTextureBit))
        {
            // Counter buffers, recognised by this part of their name, may stay unbound without
            // failing the dispatch.
            if (state.outBufferID[o] == 0 && !std::strstr(resource.name.GetName(), "_counterBuf"))
                return notSet(resource);
            continue;
        }
        if (state.outTextureID[o] == 0)
            return notSet(resource);
        if (resource.texDimension != -1 && resource.texDimension != state.outTextureDimension[o])
        {
            LogErrorOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching output texture dimension (expected %d, got %d)",
                                GetName(), resource.name.GetName(), kernel, resource.texDimension, state.outTextureDimension[o]));
            return false;
        }
    }
    return true;
}

// Does everything up to the dispatch itself: select the program, feed the sheet, check the inputs,
// upload. On failure the caller must not dispatch, though the program and fed values may already
// have been set.
bool ComputeShader::PrepareDispatch(int32_t kernel, const ShaderPassContext* context)
{
    if (!(GetGraphicsCaps().shaderCaps & kShaderCapsCompute))
    {
        LogError("Platform does not support compute shaders", __LINE__);
        return false;
    }
    if (!IsKernelInRange(kernel))
        return false;
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    if (!state.program.object)
    {
        LogError(Format("Kernel at index (%i) is invalid", kernel), __LINE__);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(state.program);
    // A caller without a context gets the current one. If that is null too, the sheet steps are
    // skipped and only explicit values and bindings apply.
    if (!context)
        context = GetShaderPassContext();

    // Working copies, so a buffer substituted by the sheet affects this dispatch only and the
    // shader's own handles, sizes and offsets are untouched.
    void* handles[kComputeMaxConstantBuffers] = {};
    int32_t bindPoints[kComputeMaxConstantBuffers];
    uint32_t sizes[kComputeMaxConstantBuffers];
    uint32_t offsets[kComputeMaxConstantBuffers];
    for (int32_t i = 0; i < kComputeMaxConstantBuffers; ++i)
    {
        handles[i] = i < m_CBCount ? m_CBHandles[i] : nullptr;
        bindPoints[i] = state.cbBindPoint[i];
        sizes[i] = m_CBSizes[i];
        offsets[i] = m_CBOffsets[i];
    }
    if (context)
    {
        const ShaderPropertySheet& sheet = context->properties;
        const ComputeShaderVariant& variant = *CurrentVariant();
        for (int32_t i = 0; i < m_CBCount; ++i)
        {
            // The range packs the offset in its low 32 bits and the size in its high 32 bits:
            // 0x0000010000000040 is offset 64 and size 256.
            uint64_t range = 0;
            const uint32_t buffer =
                LookupConstantBufferBinding(&sheet, nullptr, ShaderPropertyID{variant.constantBuffers[size_t(i)].name.index}, range);
            if (buffer == 0)
                continue;
            // The slot now carries a buffer id instead of a device handle, and the bit added to
            // the bind point tells the two apart.
            handles[i] = reinterpret_cast<void*>(uintptr_t(buffer));
            offsets[i] = uint32_t(range);
            sizes[i] = uint32_t(range >> 32);
            bindPoints[i] |= kComputeBindTextureBit;
            m_DirtyMask |= 1u << i;
        }
        // Has to follow the substitutions above, since it reads the adjusted bind points, and
        // precede the input check, since the sheet may supply what is still unset.
        FeedValuesFromSheet(sheet, bindPoints);
        FeedResourcesFromSheet(kernel, sheet);
    }
    if (!CheckKernelInputs(kernel))
        return false;
    // The update only points at the local arrays and at m_Block, so its contents must not be used
    // after this method returns.
    ComputeConstantBufferUpdate update;
    update.count = m_CBCount;
    update.dirtyMask = m_DirtyMask;
    update.blockSize = int32_t(m_Block.size());
    update.block = m_Block.data();
    update.sizes = sizes;
    update.offsets = offsets;
    update.bindPoints = bindPoints;
    device.UpdateComputeConstantBuffers(m_CBCount, handles, &update);
    device.UpdateComputeResources(state.program, &state);
    return true;
}

// Takes 64-bit counts so that unsigned counts from an argument buffer keep their value. 4294967295
// is reported as above the limit, where a 32-bit signed count would see -1.
bool ComputeShader::CheckGroupCounts(int64_t x, int64_t y, int64_t z) const
{
    if (x < 1 || y < 1 || z < 1)
    {
        LogError("Thread group size must be above zero", __LINE__);
        return false;
    }
    if (x > kComputeMaxGroupCount || y > kComputeMaxGroupCount || z > kComputeMaxGroupCount)
    {
        LogError("Thread group count is above the maximum allowed limit. Maximum allowed thread group count is 65535.", __LINE__);
        return false;
    }
    return true;
}

// Output buffers may now hold GPU results, so the argument bytes they remember from the CPU are
// dropped; otherwise a later indirect dispatch would check outdated counts. An id whose buffer is
// gone finds null and is skipped.
void ComputeShader::FinishDispatch(int32_t kernel)
{
    const ComputeShaderKernelState& state = m_KernelStates[kernel];
    for (int32_t o = 0; o < state.outCount; ++o)
    {
        if (!(state.outBindPoint[o] & kComputeBindTextureBit) && state.outBufferID[o] != 0)
        {
            if (ComputeBuffer* written = ComputeBuffer::FindByID(ComputeBufferID(state.outBufferID[o])))
                written->MarkWrittenByGpu();
        }
    }
    ClearKernelDirtyBits(kernel);
}

// Clears only the buffers this kernel binds. With buffers 0, 1 and 2 dirty and a kernel that uses
// 0 and 2, buffer 1 stays dirty for the next kernel that needs it.
void ComputeShader::ClearKernelDirtyBits(int32_t kernel)
{
    for (int32_t i = 0; i < m_CBCount; ++i)
    {
        if (m_KernelStates[kernel].cbBindPoint[i] >= 0)
            m_DirtyMask &= ~(1u << i);
    }
}

// Preparation comes before the count check, so a call refused for its counts has already fed the
// sheet and uploaded. The dirty bits are cleared only after a real dispatch.
bool ComputeShader::DispatchComputeShader(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ, const ShaderPassContext* context)
{
    if (!PrepareDispatch(kernel, context) || !CheckGroupCounts(groupsX, groupsY, groupsZ))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelStates[kernel].program, groupsX, groupsY, groupsZ);
    FinishDispatch(kernel);
    return true;
}

bool ComputeShader::DispatchComputeShaderIndirect(int32_t kernel, uint32_t argsBufferID, uint64_t argsOffset, const ShaderPassContext* context)
{
    if (!PrepareDispatch(kernel, context))
        return false;
    // Counts the CPU set are known here and checked like direct ones; counts
    // the GPU wrote are the GPU's.
    uint32_t counts[3];
    // The check applies only when the buffer is found and its three counts are known from the CPU.
    // In all other cases the dispatch goes ahead unchecked.
    if (const ComputeBuffer* arguments = ComputeBuffer::FindByID(argsBufferID);
        arguments && arguments->GetCpuWrittenGroupCounts(argsOffset, counts) &&
        !CheckGroupCounts(int64_t(counts[0]), int64_t(counts[1]), int64_t(counts[2])))
        return false;
    GetGfxDevice().DispatchComputeProgramIndirect(m_KernelStates[kernel].program, argsBufferID, uint32_t(argsOffset));
    FinishDispatch(kernel);
    return true;
}

// The call is recorded whether or not a parameter has this name, because the result of
// SetValueParam is not consulted.
void ComputeShader::SetInt(ShaderPropertyID name, int32_t value)
{
    SetValueParam(name, sizeof(value), &value, false);
    RecordedCall call;
    call.kind = CallKind::kSetInt;
    call.name = name;
    call.intValue = value;
    m_Calls.push_back(call);
}

// The float's bits are stored as they are, even for an integer parameter; only sheet values are
// converted.
void ComputeShader::SetFloat(ShaderPropertyID name, float value)
{
    SetValueParam(name, sizeof(value), &value, false);
    RecordedCall call;
    call.kind = CallKind::kSetFloat;
    call.name = name;
    call.floatValue = value;
    m_Calls.push_back(call);
}

// Unlike the value setters, this records the call only if the binding succeeded.
void ComputeShader::SetBuffer(int32_t kernel, ShaderPropertyID name, uint32_t bufferID)
{
    if (kernel < 0 || !SetBufferParam(uint32_t(kernel), name, int32_t(bufferID), false))
    {
        // A negative index never reaches SetBufferParam, so the range check is called here just
        // for its error message.
        if (kernel < 0)
            IsKernelInRange(kernel);
        return;
    }
    RecordedCall call;
    call.kind = CallKind::kSetBuffer;
    call.kernel = kernel;
    call.name = name;
    call.bufferID = bufferID;
    m_Calls.push_back(call);
}

// Recorded before it runs, so a dispatch that later fails its input or group count checks is in
// the list as well. A kernel index out of range is not recorded.
void ComputeShader::Dispatch(int32_t kernel, int32_t groupsX, int32_t groupsY, int32_t groupsZ)
{
    if (!IsKernelInRange(kernel))
        return;
    RecordedCall call;
    call.kind = CallKind::kDispatch;
    call.kernel = kernel;
    call.groups[0] = groupsX;
    call.groups[1] = groupsY;
    call.groups[2] = groupsZ;
    m_Calls.push_back(call);
    // Kernels made without a program (AddKernel) are only recorded.
    if (m_KernelStates[kernel].program.object && (GetGraphicsCaps().shaderCaps & kShaderCapsCompute))
        DispatchComputeShader(kernel, groupsX, groupsY, groupsZ, nullptr);
}
