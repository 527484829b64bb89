// The worker's render-surface and render-target commands: client surface
// records become the real surfaces they hold.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxRenderPassCommand.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const char* const kWorkerSurfacesFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";

struct SurfaceFormatCommand
{
    int32_t format;
    int32_t padding;
    ClientRenderSurface* record;
};

// The record's description goes into the real surface, which is not a client record.
void PrepareRealSurface(RenderSurfaceBase& real, const RenderSurfaceBase& description)
{
    CopyRenderSurfaceCommonPart(real, description);
    real.clientRecord = 0;
}

template <class T>
T* ReadRecordPointer(GfxCommandReader& reader)
{
    return reader.ReadPointer<T>();
}
} // namespace

RenderSurfaceBase* GfxDeviceWorker::RealSurfaceForCommand(RenderSurfaceBase* surface, int32_t id)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    if (!record)
        return surface;
    if (record->realSurface)
        return record->realSurface;
    // A record whose real surface could not be made: the command is skipped,
    // and each kind of command says so once.
    const uint32_t bit = static_cast<uint32_t>(id - 10000) & 255u;
    uint64_t& word = m_MissingObjectReported[bit / 64];
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (!(word & mask))
    {
        word |= mask;
        const core::string message = Format("Gfx command %d skipped: its render surface has no device object", id);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kWorkerSurfacesFile, __LINE__));
    }
    return nullptr;
}

bool GfxDeviceWorker::RunSurfaceCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_AllocRenderSurface:
        {
            auto* record = ReadRecordPointer<ClientRenderSurface>(reader);
            const bool color = reader.ReadFlag();
            if (record)
                record->realSurface = m_Device.AllocRenderSurface(color);
            return true;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            const SurfaceFormatCommand command = reader.ReadBlockOf<SurfaceFormatCommand>(8);
            const RenderSurfaceBase description = reader.ReadBlockOf<RenderSurfaceBase>(8);
            RenderSurfaceBase* real = command.record ? RealSurfaceForCommand(command.record, id) : nullptr;
            if (!real)
                return true;
            PrepareRealSurface(*real, description);
            const bool created = id == kGfxCmd_CreateColorRenderSurfacePlatform
                                     ? m_Device.CreateColorRenderSurfacePlatform(real, static_cast<GraphicsFormat>(command.format))
                                     : m_Device.CreateDepthRenderSurfacePlatform(real, static_cast<DepthBufferFormat>(command.format));
            if (!created)
            {
                MarkSurfaceWithoutStorage(*real);
                MarkRecordWithoutStorage(command.record);
            }
            return true;
        }
        case kGfxCmd_SetColorSurfaceTextureParam:
        case kGfxCmd_SetDepthSurfaceTextureParam:
        {
            RenderSurfaceBase* real = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            const int32_t value = reader.ReadByteCell();
            if (!real)
                return true;
            if (id == kGfxCmd_SetColorSurfaceTextureParam)
                m_Device.SetColorSurfaceTextureParam(real, value);
            else
                m_Device.SetDepthSurfaceTextureParam(real, value);
            return true;
        }
        case kGfxCmd_SetColorSurfaceSamplerParams:
        {
            RenderSurfaceBase* real = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            const int32_t a = reader.ReadValue<int32_t>();
            const int32_t b = reader.ReadValue<int32_t>();
            const int32_t c = reader.ReadByteCell();
            const float d = reader.ReadValue<float>();
            if (real)
                m_Device.SetColorSurfaceSamplerParams(real, a, b, c, d);
            return true;
        }
        case kGfxCmd_SetDepthSurfaceSamplerParams:
        {
            RenderSurfaceBase* real = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            const bool stencil = reader.ReadFlag();
            const int32_t a = reader.ReadValue<int32_t>();
            const int32_t b = reader.ReadValue<int32_t>();
            const int32_t c = reader.ReadByteCell();
            const float d = reader.ReadValue<float>();
            if (real)
                m_Device.SetDepthSurfaceSamplerParams(real, stencil, a, b, c, d);
            return true;
        }
        case kGfxCmd_ScaleRenderSurface:
        {
            RenderSurfaceBase* real = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            const float widthScale = reader.ReadValue<float>();
            const float heightScale = reader.ReadValue<float>();
            if (real)
                m_Device.ScaleRenderSurface(real, widthScale, heightScale);
            return true;
        }
        case kGfxCmd_AliasRenderSurfacePlatform:
        {
            auto* record = AsClientRenderSurface(reader.ReadPointer<RenderSurfaceBase>());
            const auto source = static_cast<TextureID>(reader.ReadValue<int32_t>());
            const RenderSurfaceBase description = reader.ReadBlockOf<RenderSurfaceBase>(8);
            RenderSurfaceBase* real = record ? RealSurfaceForCommand(record, id) : nullptr;
            if (!real)
                return true;
            PrepareRealSurface(*real, description);
            m_Device.AliasRenderSurfacePlatform(real, source);
            return true;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
        {
            if (RenderSurfaceBase* real = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id))
                m_Device.DestroyRenderSurfacePlatform(real);
            return true;
        }
        case kGfxCmd_BeginRenderPassImpl:
        {
            RenderPassSetup setup;
            if (!ReadRenderPassCommand(reader, setup))
                return true;
            for (RenderPassAttachment& attachment : setup.attachments)
            {
                RenderSurfaceBase* record = attachment.surface;
                attachment.surface = record ? RealSurfaceForCommand(record, id) : nullptr;
                // A record without its real surface: the pass is not begun.
                if (record && !attachment.surface)
                    return true;
                if (record && record != attachment.surface)
                    attachment.surface->resolveSurface = RealSurfaceOf(record->resolveSurface);
            }
            m_Device.BeginRenderPass(setup);
            return true;
        }
        case kGfxCmd_NextSubPassImpl:
            m_Device.NextSubPass();
            return true;
        case kGfxCmd_EndRenderPassImpl:
            m_Device.EndRenderPass();
            return true;
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientRenderSurface* record = AsClientRenderSurface(reader.ReadPointer<RenderSurfaceBase>());
            if (record)
            {
                ForgetRecordMark(record);
                m_Device.DeallocRenderSurface(record->realSurface);
                FreeClientRenderSurface(record);
            }
            return true;
        }
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* destination = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            RenderSurfaceBase* source = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            if (destination && source)
                m_Device.CopyRenderSurfaceDesc(destination, source);
            return true;
        }
        case kGfxCmd_DiscardContents:
        case kGfxCmd_GenerateMips:
        {
            RenderSurfaceHandle real{RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id)};
            if (!real.object)
                return true;
            if (id == kGfxCmd_DiscardContents)
                m_Device.DiscardContents(real);
            else
                m_Device.GenerateMips(real);
            return true;
        }
        case kGfxCmd_SetRenderTargetsImpl:
        {
            RenderTargetSetup setup = reader.ReadBlockOf<RenderTargetSetup>(8);
            // A record without a real surface stands for the back buffer.
            const int32_t count = std::clamp(setup.colorCount, 0, kMaxColorAttachments);
            for (int32_t i = 0; i < count; ++i)
            {
                RenderSurfaceBase* real = RealSurfaceOf(setup.color[i]);
                setup.color[i] = real ? real : m_Device.GetBackBufferColorSurface();
            }
            RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
            setup.depth = depth ? depth : m_Device.GetBackBufferDepthSurface();
            m_Device.SetRenderTargets(setup);
            return true;
        }
        case kGfxCmd_ResolveColorSurface:
        case kGfxCmd_ResolveDepthSurface:
        {
            RenderSurfaceBase* source = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            RenderSurfaceBase* destination = RealSurfaceForCommand(reader.ReadPointer<RenderSurfaceBase>(), id);
            if (!source || !destination)
                return true;
            if (id == kGfxCmd_ResolveColorSurface)
                m_Device.ResolveColorSurface(source, destination);
            else
                m_Device.ResolveDepthSurface(source, destination);
            return true;
        }
        case kGfxCmd_BlitDepthSurface:
        {
            const GfxDepthBlitCommand block = reader.ReadBlockOf<GfxDepthBlitCommand>(8);
            RenderSurfaceBase* source = RealSurfaceForCommand(block.source, id);
            RenderSurfaceBase* destination = RealSurfaceForCommand(block.destination, id);
            if (source && destination)
                m_Device.BlitDepthSurface(source, block.sourceSlice, block.sourceRect, destination, block.destinationSlice, block.destinationRect);
            return true;
        }
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = RealSurfaceOf(reader.ReadPointer<RenderSurfaceBase>());
            RenderSurfaceBase* depth = RealSurfaceOf(reader.ReadPointer<RenderSurfaceBase>());
            reader.ReadPointer<ClientRenderSurface>();
            reader.ReadPointer<ClientRenderSurface>();
            m_Device.SetBackBufferColorDepthSurface(color, depth);
            return true;
        }
        case kGfxCmd_UnbindRenderSurface:
        {
            struct
            {
                RenderSurfaceBase* surface;
                uint32_t flags;
                uint32_t padding;
            } block;
            std::memcpy(&block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            if (RenderSurfaceBase* real = RealSurfaceForCommand(block.surface, id))
                m_Device.UnbindRenderSurface(real, block.flags);
            return true;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            struct
            {
                RenderSurfaceBase* color;
                RenderSurfaceBase* depth;
                int32_t x, y, width, height;
            } block;
            std::memcpy(&block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            m_Device.GrabIntoRenderTexture(RenderSurfaceHandle{RealSurfaceOf(block.color)}, RenderSurfaceHandle{RealSurfaceOf(block.depth)},
                                           block.x, block.y, block.width, block.height);
            return true;
        }
        case kGfxCmd_ReconfigureBackBuffer:
        case kGfxCmd_RecreateBackBuffer:
        {
            const void* params = nullptr;
            int32_t displayIndex = 0;
            if (id == kGfxCmd_ReconfigureBackBuffer)
                params = reader.ReadPointer<const void>();
            else
                displayIndex = reader.ReadValue<int32_t>();
            auto* colorRecord = reader.ReadPointer<ClientRenderSurface>();
            auto* depthRecord = reader.ReadPointer<ClientRenderSurface>();
            if (id == kGfxCmd_ReconfigureBackBuffer)
                m_Device.ReconfigureBackBuffer(params);
            else
                m_Device.RecreateBackBuffer(displayIndex);
            if (colorRecord)
                colorRecord->realSurface = m_Device.GetBackBufferColorSurface();
            if (depthRecord)
                depthRecord->realSurface = m_Device.GetBackBufferDepthSurface();
            if (id == kGfxCmd_ReconfigureBackBuffer)
                Reply();
            return true;
        }
        case kGfxCmd_SetRenderSurfaceName:
        {
            struct
            {
                RenderSurfaceBase* surface;
                uint32_t nameBytes;
                uint32_t padding;
            } block;
            std::memcpy(&block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            const auto* name = static_cast<const char*>(reader.ReadBytesInPlace(block.nameBytes));
            if (RenderSurfaceBase* real = RealSurfaceForCommand(block.surface, id); real && name && block.nameBytes > 0 &&
                                                                                  name[block.nameBytes - 1] == '\0')
                m_Device.SetRenderSurfaceName(real, name);
            return true;
        }
        default:
            return false;
    }
}

void GfxDeviceWorker::MarkRecordWithoutStorage(ClientRenderSurface* record)
{
    // The main thread reads a record's flags while it goes on recording; it
    // waits at a reply, so the mark goes on then.
    if (m_MainStream && m_MainStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        m_PendingStorageMarks.push_back(record);
    else
        MarkSurfaceWithoutStorage(*record);
}

void GfxDeviceWorker::ForgetRecordMark(const ClientRenderSurface* record)
{
    for (size_t i = 0; i < m_PendingStorageMarks.size(); ++i)
    {
        if (m_PendingStorageMarks[i] == record)
        {
            m_PendingStorageMarks.erase(m_PendingStorageMarks.begin() + i);
            return;
        }
    }
}
