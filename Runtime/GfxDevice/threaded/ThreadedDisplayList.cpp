/*
 * Replays recorded command bytes with fresh property and built-in values. Call resolves the
 * patches kind by kind into blocks, then either writes the blocks to the command stream along with
 * a pointer to the list, or copies them over the recorded bytes and runs the list at once. The
 * size calculation, the resolve loop and the apply loop rely on the same patch order and element
 * sizes, so they must change together. Both routes end by bringing the client's stage and stencil
 * state in line with the list.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientStreamContext.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr uint32_t kDisplayListBuiltinIndexMask = 0x3FFFFFFFu;

// Anything but scalar or vector maps to matrix, so this suits the value kinds only. ResolvePatches
// deals with textures and buffers before it gets here.
ShaderPropertyKind ValueKindOf(int32_t kind)
{
    return kind == kGpuPatchScalar ? kShaderPropertyFloat : kind == kGpuPatchVector ? kShaderPropertyVector : kShaderPropertyMatrix;
}

// The element at index of the built-in array the name points into; null past its end.
const uint8_t* BuiltinElement(int32_t kind, uint32_t tag, uint32_t index, const GfxBuiltinParams& builtins)
{
    // Scalars are served from the vector array too: the element is a whole vector, of which
    // ResolveValue copies the first 4 bytes. A tag that does not fit the kind gives null.
    if (tag == kShaderPropertyBuiltinVector && kind != kGpuPatchMatrix && index < uint32_t(kBuiltinVectorCount))
        return reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
    if (tag == kShaderPropertyBuiltinMatrix && kind == kGpuPatchMatrix && index < uint32_t(kBuiltinMatrixCount))
        return reinterpret_cast<const uint8_t*>(&builtins.matrices[index]);
    return nullptr;
}
} // namespace

uint32_t ThreadedDisplayList::PatchElementSize(int32_t kind)
{
    switch (kind)
    {
        case kGpuPatchScalar:
            return 4;
        case kGpuPatchVector:
            return 16;
        case kGpuPatchMatrix:
            return 64;
        case kGpuPatchTexture:
            return uint32_t(sizeof(GfxTextureParam));
        // Buffer patches land here, as they resolve to a 4-byte handle.
        default:
            return 4;
    }
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size, const GfxClientStreamContext& context)
    : m_Label(client.GetMemoryLabel()), m_Client(client), m_Data(m_Label),
      m_Patches{dynamic_array<GpuProgramValuePatch>(m_Label), dynamic_array<GpuProgramValuePatch>(m_Label),
                dynamic_array<GpuProgramValuePatch>(m_Label), dynamic_array<GpuProgramValuePatch>(m_Label),
                dynamic_array<GpuProgramValuePatch>(m_Label)},
      m_StageStateValid(context.stageStateValid), m_StencilRef(context.stencilRef),
      m_StencilRefSet(context.stencilRefSet)
{
    m_Data.resize_uninitialized(size);
    if (size)
        std::memcpy(m_Data.data(), data, size);
    for (int32_t kind = 0; kind < kGpuPatchKindCount; ++kind)
    {
        m_Patches[kind] = context.patches.tables[kind];
        m_ElementCounts[kind] = context.patches.elementCounts[kind];
    }
    std::memcpy(m_StageHasProgram, context.stageHasProgram, sizeof(m_StageHasProgram));
}

ThreadedDisplayList::~ThreadedDisplayList() = default;

void ThreadedDisplayList::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier uses of the list happen before its
    // destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label is a member, so it is copied out before the destructor runs. The list must itself
    // live in memory allocated under this label.
    const MemLabelId label = m_Label;
    this->~ThreadedDisplayList();
    FreeMemory(this, label);
}

uint64_t ThreadedDisplayList::GetPatchBlockSize(int32_t kind) const
{
    // A value patch can be an array, so its kind uses the recorded element total, which must match
    // the sum of the patches' declaredCount. Texture and buffer patches count as one element each.
    // Three vector elements, for example, give 3 * 16 = 48 bytes.
    const uint64_t elements = kind <= kGpuPatchMatrix ? m_ElementCounts[kind] : m_Patches[kind].size();
    return elements * PatchElementSize(kind);
}

// Picks the source of one value: the built-ins for a tagged name, otherwise the sheet, or the
// recorded bytes when there is no sheet. Elements that the built-ins or the sheet cannot supply
// are filled at the end.
void ThreadedDisplayList::ResolveValue(int32_t kind, const GpuProgramValuePatch& patch, const ShaderPropertySheet* properties,
                                       const GfxBuiltinParams& builtins, uint8_t* out) const
{
    const uint32_t elementSize = PatchElementSize(kind);
    const uint32_t wanted = patch.declaredCount;
    // A nonzero tag marks a built-in, and the low 30 bits of the name are then its index in the
    // built-in array.
    const uint32_t tag = uint32_t(patch.name) & kShaderPropertyBuiltinMask;
    const uint32_t index = uint32_t(patch.name) & kDisplayListBuiltinIndexMask;
    // Without a sheet the recorded material value stays.
    if (tag == 0 && !properties)
    {
        if (patch.position + uint64_t(wanted) * elementSize <= m_Data.size())
            std::memcpy(out, m_Data.data() + patch.position, size_t(wanted) * elementSize);
        return;
    }
    uint32_t copied = 0;
    if (tag != 0)
    {
        // Built-in arrays end where the device's do: elements past that are filled.
        const uint32_t stride = kind == kGpuPatchMatrix ? 64 : 16;
        const uint32_t total = kind == kGpuPatchMatrix ? uint32_t(kBuiltinMatrixCount) : uint32_t(kBuiltinVectorCount);
        // A vector array of 4 that starts 2 before the end of the built-ins copies 2 elements and
        // leaves the other 2 to the fill below.
        for (; copied < wanted && index + copied < total; ++copied)
        {
            const uint8_t* element = BuiltinElement(kind, tag, index + copied, builtins);
            if (!element)
                break;
            std::memcpy(out + copied * elementSize, element, elementSize <= stride ? elementSize : stride);
        }
    }
    else
    {
        const ShaderPropertyKind valueKind = ValueKindOf(kind);
        const size_t sheetBytes = properties->GetValueBufferSize();
        int64_t offset = patch.sheetOffset;
        uint32_t available = patch.availableCount;
        // A recorded offset is only trusted where it lies inside this sheet's
        // values; otherwise the property is looked up by name.
        if (offset >= 0 && uint64_t(offset) + uint64_t(std::min<uint32_t>(available, wanted)) * elementSize > sheetBytes)
            offset = -1;
        // Reached when the patch had no offset or its offset failed the check above. The lookup
        // replaces the count as well, since the recorded count belongs to the recorded offset.
        if (offset < 0)
        {
            uint32_t descriptor = 0;
            available = 0;
            if (properties->GetPropertyCount() > 0 && properties->FindPropertyDescriptor(ShaderPropertyID{patch.name}, valueKind, descriptor))
            {
                // The descriptor packs the byte offset and the element count together. The count
                // has 10 bits, so it is at most 1023.
                offset = int64_t(descriptor & kShaderPropertyOffsetMask);
                available = (descriptor >> kShaderPropertyCountShift) & 0x3FFu;
                // With offset 100, 2 vectors available and 4 wanted, 100 + 2 * 16 = 132 bytes must
                // fit. If they do not, the property counts as empty and the whole value is filled.
                if (uint64_t(offset) + uint64_t(std::min<uint32_t>(available, wanted)) * elementSize > sheetBytes)
                    available = 0;
            }
        }
        if (offset >= 0 && available > 0)
        {
            copied = std::min<uint32_t>(available, wanted);
            std::memcpy(out, properties->GetValueBuffer(valueKind) + offset, size_t(copied) * elementSize);
        }
    }
    // Missing matrices become identity, while missing scalars and vectors become zero. With 4
    // matrices declared and 1 copied, bytes 64 to 255 receive identities.
    if (kind == kGpuPatchMatrix)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        for (uint32_t i = copied; i < wanted; ++i)
            std::memcpy(out + i * elementSize, &identity, elementSize);
    }
    else if (copied < wanted)
    {
        std::memset(out + copied * elementSize, 0, size_t(wanted - copied) * elementSize);
    }
}

// Packs the values in patch order, moving out on by each patch's size. A patch that finds no value
// still takes up its place, so later values do not shift.
void ThreadedDisplayList::ResolvePatches(int32_t kind, const ShaderPropertySheet* properties, const GfxBuiltinParams& builtins,
                                         uint8_t* out) const
{
    for (const GpuProgramValuePatch& patch : m_Patches[kind])
    {
        if (kind == kGpuPatchTexture)
        {
            ShaderValueLookup found;
            const uint32_t tag = uint32_t(patch.name) & kShaderPropertyBuiltinMask;
            // Keeps its default state when no branch below finds a texture, and is written out all
            // the same.
            GfxTextureParam binding;
            if (tag == kShaderPropertyBuiltinTexture)
            {
                if (LookupBuiltinTexture(&builtins, int32_t(uint32_t(patch.name) & kDisplayListBuiltinIndexMask), 1, found))
                    binding = MakeTextureBinding(found, patch.textureIndex, patch.samplerIndex, false);
            }
            else if (!properties)
            {
                if (patch.position + sizeof(binding) <= m_Data.size())
                    std::memcpy(&binding, m_Data.data() + patch.position, sizeof(binding));
            }
            else if (patch.sheetOffset >= 0 && uint64_t(patch.sheetOffset) + sizeof(ShaderTextureProperty) <= properties->GetValueBufferSize())
            {
                ShaderTextureProperty entry;
                std::memcpy(static_cast<void*>(&entry), properties->GetValueBuffer(kShaderPropertyTexture) + patch.sheetOffset, sizeof(entry));
                found.textureID = uint32_t(entry.textureID);
                found.textureDimension = entry.dimension;
                found.textureFlag = entry.flag;
                binding = MakeTextureBinding(found, patch.textureIndex, patch.samplerIndex, false);
            }
            std::memcpy(out, &binding, sizeof(binding));
            out += sizeof(binding);
        }
        else if (kind == kGpuPatchBuffer)
        {
            // Stays 0 when the sheet has no such buffer or only a default for it, so the replay
            // then puts a zero handle over the recorded one.
            uint32_t handle = 0;
            if (!properties)
            {
                if (patch.position + sizeof(handle) <= m_Data.size())
                    std::memcpy(&handle, m_Data.data() + patch.position, sizeof(handle));
            }
            else
            {
                const ShaderValueLookup found = LookupShaderBuffer(properties, nullptr, ShaderPropertyID{patch.name});
                if (found.value && found.source != kShaderValueDefault)
                    std::memcpy(&handle, found.value, sizeof(handle));
            }
            std::memcpy(out, &handle, sizeof(handle));
            out += sizeof(handle);
        }
        else
        {
            ResolveValue(kind, patch, properties, builtins, out);
            out += size_t(patch.declaredCount) * PatchElementSize(kind);
        }
    }
}

// Needs a block laid out by ResolvePatches for the same kind, because the block carries no
// positions of its own.
void ThreadedDisplayList::ApplyPatches(int32_t kind, const uint8_t* values)
{
    for (const GpuProgramValuePatch& patch : m_Patches[kind])
    {
        // The position is compared with the size before the subtraction below, which keeps the
        // unsigned difference from wrapping.
        const uint64_t bytes = kind <= kGpuPatchMatrix ? uint64_t(patch.declaredCount) * PatchElementSize(kind) : PatchElementSize(kind);
        // Positions come from the recording; one outside the bytes is skipped, never written.
        if (patch.position <= m_Data.size() && bytes <= m_Data.size() - patch.position)
            std::memcpy(m_Data.data() + patch.position, values, size_t(bytes));
        // Moves on for a skipped patch too, so that the next patch gets its own value.
        values += bytes;
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    const GfxBuiltinParams& builtins = m_Client.GetBuiltinParams();
    if (m_Client.WritesCommand(kGfxCmd_DisplayListCall))
    {
        // The command holds the list by bare pointer, so it needs its own reference: the caller
        // may release the list before the command is run.
        AddRef();
        GfxCommandWriter writer(m_Client.GetCurrentStream());
        writer.WriteCommand(kGfxCmd_DisplayListCall);
        writer.WritePointer(this);
        // On this route the recorded bytes are left alone, since commands written earlier may not
        // have replayed the list yet. The new values travel in the stream instead.
        dynamic_array<uint8_t> block(kMemTempAlloc);
        for (int32_t kind = 0; kind < kGpuPatchKindCount; ++kind)
        {
            const uint64_t size = GetPatchBlockSize(kind);
            // An empty kind puts nothing in the stream, not even a marker, so whoever reads the
            // command must tell from GetPatchBlockSize that the block is absent.
            if (size == 0)
                continue;
            block.resize_uninitialized(size);
            ResolvePatches(kind, properties, builtins, block.data());
            writer.WriteData(block.data(), size, false);
        }
        writer.Submit();
    }
    else
    {
        dynamic_array<uint8_t> block(kMemTempAlloc);
        for (int32_t kind = 0; kind < kGpuPatchKindCount; ++kind)
        {
            const uint64_t size = GetPatchBlockSize(kind);
            if (size == 0)
                continue;
            block.resize_uninitialized(size);
            ResolvePatches(kind, properties, builtins, block.data());
            ApplyPatches(kind, block.data());
        }
        m_Client.RunDisplayListNow(*this);
    }
    // The replay does not go through the client's own state calls, so its flags are set here from
    // what the recording ended with.
    if (m_StageStateValid)
        m_Client.SetCurrentStageFlags(m_StageHasProgram);
    // A list that never set the reference leaves the current one alone.
    if (m_StencilRefSet)
        m_Client.SetStencilRef(m_StencilRef);
}
