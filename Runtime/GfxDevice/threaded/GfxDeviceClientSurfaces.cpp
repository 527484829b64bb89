// The client's render surfaces and targets. Surfaces are client records at
// once; the real surfaces behind them are made by the worker (or directly
// without a render thread). The targets last set are mirrored so that their
// queries need no round trip.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// Keeps a client record for each surface, together with a pointer to the real surface behind it.
// Creation hands out the record at once; the real surface is then made directly or by a queued
// command, so streamed commands name the record and direct calls name its real surface.
// SetRenderTargetsImpl copies the bound targets into m_Surfaces, which the size, target and
// back-buffer queries read. Records also carry a use state that moves between clean, drawn and
// unbound after drawing as targets are set, drawn to and cleared. Destroying a surface must clear
// it from the mirror before the record goes.
struct GfxSurfaceFormatBlock
{
    int32_t format;
    int32_t padding;
    uint64_t surface;
};
// Two 4-byte integers and one 8-byte address make 16 bytes, with the padding spelled out so that
// no hidden gap is sent.
static_assert(sizeof(GfxSurfaceFormatBlock) == 16, "a surface creation is a 16-byte block");

// Writes the client records' addresses in the order given; for copies the destination comes first,
// for resolves the source.
void WriteSurfacePair(ThreadedStreamBuffer& ring, GfxCommandId id, const RenderSurfaceBase* first, const RenderSurfaceBase* second)
{
    GfxCommandWriter writer(ring);
    writer.WriteCommand(id);
    writer.WritePointer(first);
    writer.WritePointer(second);
    writer.Submit();
}

int32_t SurfaceWidth(const RenderSurfaceBase& surface)
{
    const ClientRenderSurface* record = AsClientRenderSurface(const_cast<RenderSurfaceBase*>(&surface));
    // A record whose own width is 0 borrows the real surface's: with 0 in the record and 1920 in
    // the real surface, the answer is 1920. Without a real surface the 0 is returned. The
    // const_cast serves the lookup alone; nothing is written.
    if (record && record->width == 0 && record->realSurface)
        return record->realSurface->width;
    return surface.width;
}

int32_t SurfaceHeight(const RenderSurfaceBase& surface)
{
    const ClientRenderSurface* record = AsClientRenderSurface(const_cast<RenderSurfaceBase*>(&surface));
    // Height is tested on its own, so a record may supply one dimension itself and take the other
    // from the real surface.
    if (record && record->height == 0 && record->realSurface)
        return record->realSurface->height;
    return surface.height;
}

void MarkDrawnSurfaceUnbound(RenderSurfaceBase* surface)
{
    if (ClientRenderSurface* record = AsClientRenderSurface(surface))
    {
        // A clean surface stays clean when it is unbound, as nothing has been drawn that needs to
        // be remembered. Any other state becomes unbound after draw.
        if (record->useState != kClientSurfaceClean)
            record->useState = kClientSurfaceUnboundAfterDraw;
    }
}
} // namespace

// The base class does the creating; this method and the two creators below write no command
// themselves.
RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurfaceFullMips(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                                      int32_t depth, int32_t dimension, GraphicsFormat format,
                                                                      uint32_t flags)
{
    return GfxDevice::CreateRenderColorSurfaceFullMips(texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                              int32_t depth, int32_t mipLimit, int32_t dimension, GraphicsFormat format,
                                                              uint32_t flags)
{
    return GfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, mipLimit, dimension, format, flags);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                              int32_t depth, int32_t dimension, DepthBufferFormat format, uint32_t flags)
{
    return GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, depth, dimension, format, flags);
}

// Clears the references to the record that are held elsewhere, then lets the base class destroy
// it. With a null handle the comparisons only match slots that are null already, so they change
// nothing.
void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Unbind it from the mirror first: a freed record must not answer queries.
    for (RenderSurfaceBase*& color : m_Surfaces.colors)
        if (color == surface.object)
            color = nullptr;
    if (m_Surfaces.depth == surface.object)
        m_Surfaces.depth = nullptr;
    // A record registered as scalable at creation may have been marked without
    // storage by the render thread since; the base would then keep it
    // registered after freeing it.
    if (surface.object && !surface.object->backBuffer)
        GetScalableSurfaceRegistry().Unregister(surface.object);
    // Last, because the record may be gone after this and the steps above still read it.
    GfxDevice::DestroyRenderSurface(surface);
}

// Returns a usable handle at once. On the streamed path its realSurface is not set here, so code
// on this thread must allow for null there until the worker has run the command.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    ClientRenderSurface* record = AllocClientRenderSurface(colorSurface);
    // Without a record nothing is asked of the real device, so no real surface is left without an
    // owner.
    if (!record)
        return nullptr;
    if (!Writes(kGfxCmd_AllocRenderSurface))
    {
        record->realSurface = m_Real->AllocRenderSurface(colorSurface);
        return record;
    }
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_AllocRenderSurface);
    writer.WritePointer(record);
    writer.WriteFlag(colorSurface);
    writer.Submit();
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    if (!record)
        return;
    // The record is not freed here on this path: commands already queued may still hold its
    // address, so its release has to wait its turn in the stream.
    if (Writes(kGfxCmd_DeallocRenderSurface))
        return WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_DeallocRenderSurface, record, true);
    // The real surface goes first, since the record holds the only pointer to it used here.
    m_Real->DeallocRenderSurface(record->realSurface);
    FreeClientRenderSurface(record);
}

// Shared by colour and depth creation; the command id says which of the two is wanted as well as
// which command to write.
bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int32_t id, int32_t format)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    if (!record)
        return false;
    // Runs before the description is copied into the stream or over to the real surface, so
    // whatever it sets in the record reaches both.
    m_Real->PrepareRenderSurfaceTextureID(record);
    if (Writes(id))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        writer.WriteCommand(static_cast<GfxCommandId>(id));
        // The record's address is sent only to say which surface is meant; its description follows
        // as a separate copy.
        writer.WriteBlockOf(GfxSurfaceFormatBlock{format, 0, reinterpret_cast<uint64_t>(record)}, 8);
        // The description as it is now: the worker never reads the record
        // itself, which this thread goes on writing.
        writer.WriteBlockOf(static_cast<const RenderSurfaceBase&>(*record), 8);
        writer.Submit();
        // True here means that the command was queued. The real creation may still fail later on
        // the worker, so callers cannot take this as proof of storage.
        return true;
    }
    RenderSurfaceBase* real = record->realSurface;
    if (!real)
        return false;
    // The platform call below is given the real surface alone, so the record's description has to
    // be carried over first.
    PrepareRealSurfaceFromRecord(*record);
    // Any id other than the colour one is treated as depth, so no third kind may be passed in.
    const bool created = id == kGfxCmd_CreateColorRenderSurfacePlatform ? m_Real->CreateColorRenderSurfacePlatform(real, format)
                                                                         : m_Real->CreateDepthRenderSurfacePlatform(real, format);
    // The real surface object stays in place after a failure, marked so that later code can tell
    // it has no storage.
    if (!created)
        MarkSurfaceWithoutStorage(*real);
    return created;
}

// Colour and depth formats are different types; both travel as a plain int32_t, and the command id
// tells the reader which one it is.
bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format)
{
    return CreateSurfacePlatform(surface, kGfxCmd_CreateColorRenderSurfacePlatform, format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    return CreateSurfacePlatform(surface, kGfxCmd_CreateDepthRenderSurfacePlatform, format);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    if (!record)
        return;
    if (Writes(kGfxCmd_AliasRenderSurfacePlatform))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        writer.WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
        writer.WritePointer(record);
        writer.WriteValue<int32_t>(static_cast<int32_t>(sourceTexture));
        // Sends a copy of the description, as surface creation does, because this thread may
        // change the record before the worker gets to it.
        writer.WriteBlockOf(static_cast<const RenderSurfaceBase&>(*record), 8);
        return;
    }
    if (!record->realSurface)
        return;
    // The real surface must match the record before it is aliased, since the call below passes no
    // description.
    PrepareRealSurfaceFromRecord(*record);
    m_Real->AliasRenderSurfacePlatform(record->realSurface, sourceTexture);
}

// Releases the platform side only. The record and the real surface object remain until
// DeallocRenderSurface.
void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface);
    if (!record)
        return;
    if (Writes(kGfxCmd_DestroyRenderSurfacePlatform))
        return WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_DestroyRenderSurfacePlatform, record, true);
    if (record->realSurface)
        m_Real->DestroyRenderSurfacePlatform(record->realSurface);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src)
{
    ClientRenderSurface* destination = AsClientRenderSurface(dst);
    ClientRenderSurface* source = AsClientRenderSurface(const_cast<RenderSurfaceBase*>(src));
    // Copying a surface onto itself, or to or from something that is not a client record, does
    // nothing and writes no command.
    if (!destination || !source || destination == source)
        return;
    // The client's record changes at once, so queries on this thread see the new description while
    // the real copy may still be queued.
    CopyRenderSurfaceCommonPart(*destination, *source);
    destination->aliasValue = source->aliasValue;
    destination->useState = source->useState;
    if (Writes(kGfxCmd_CopyRenderSurfaceDesc))
        return WriteSurfacePair(*m_CurrentStream, kGfxCmd_CopyRenderSurfaceDesc, destination, source);
    // Both real surfaces must exist for the real copy; otherwise only the records have been
    // brought into line.
    if (destination->realSurface && source->realSurface)
        m_Real->CopyRenderSurfaceDesc(destination->realSurface, source->realSurface);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    ClientRenderSurface* record = AsClientRenderSurface(surface.object);
    if (!record)
        return;
    // Discarding puts the record back to clean and makes its load action "don't care", so earlier
    // drawing no longer counts as content to keep.
    record->useState = kClientSurfaceClean;
    record->loadAction = kLoadActionDontCare;
    if (Writes(kGfxCmd_DiscardContents))
        return WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_DiscardContents, record, true);
    // The real device takes a handle by reference. A local one keeps any change it makes away from
    // the caller's handle, which must go on naming the client record.
    RenderSurfaceHandle real{record->realSurface};
    if (real.object)
        m_Real->DiscardContents(real);
}

void GfxDeviceClient::SetColorSurfaceTextureParam(RenderSurfaceBase* surface, int32_t value)
{
    if (!Writes(kGfxCmd_SetColorSurfaceTextureParam))
        return m_Real->SetColorSurfaceTextureParam(RealSurfaceOf(surface), value);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetColorSurfaceTextureParam);
    writer.WritePointer(surface);
    // Only the low byte is sent, so the value must lie between 0 and 255 for both paths to agree.
    writer.WriteByteCell(static_cast<uint8_t>(value));
}

void GfxDeviceClient::SetDepthSurfaceTextureParam(RenderSurfaceBase* surface, int32_t value)
{
    if (!Writes(kGfxCmd_SetDepthSurfaceTextureParam))
        return m_Real->SetDepthSurfaceTextureParam(RealSurfaceOf(surface), value);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetDepthSurfaceTextureParam);
    writer.WritePointer(surface);
    writer.WriteByteCell(static_cast<uint8_t>(value));
}

// The order surface, a, b, c, d is the stream layout. Of these, c takes one byte and must fit it,
// while the others keep their full width.
void GfxDeviceClient::SetColorSurfaceSamplerParams(RenderSurfaceBase* surface, int32_t a, int32_t b, int32_t c, float d)
{
    if (!Writes(kGfxCmd_SetColorSurfaceSamplerParams))
        return m_Real->SetColorSurfaceSamplerParams(RealSurfaceOf(surface), a, b, c, d);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetColorSurfaceSamplerParams);
    writer.WritePointer(surface);
    writer.WriteValue(a);
    writer.WriteValue(b);
    writer.WriteByteCell(static_cast<uint8_t>(c));
    writer.WriteValue(d);
}

void GfxDeviceClient::SetDepthSurfaceSamplerParams(RenderSurfaceBase* surface, bool stencil, int32_t a, int32_t b, int32_t c, float d)
{
    if (!Writes(kGfxCmd_SetDepthSurfaceSamplerParams))
        return m_Real->SetDepthSurfaceSamplerParams(RealSurfaceOf(surface), stencil, a, b, c, d);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetDepthSurfaceSamplerParams);
    writer.WritePointer(surface);
    // The flag sits between the surface and the numbers, which makes this layout differ from the
    // colour version's.
    writer.WriteFlag(stencil);
    writer.WriteValue(a);
    writer.WriteValue(b);
    writer.WriteByteCell(static_cast<uint8_t>(c));
    writer.WriteValue(d);
}

// The record's own width and height are not changed here; the factors go to the real surface or
// into the stream.
void GfxDeviceClient::ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    if (!Writes(kGfxCmd_ScaleRenderSurface))
        return m_Real->ScaleRenderSurface(RealSurfaceOf(surface), widthScale, heightScale);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ScaleRenderSurface);
    writer.WritePointer(surface);
    writer.WriteValue(widthScale);
    writer.WriteValue(heightScale);
}

void GfxDeviceClient::UnbindRenderSurface(RenderSurfaceBase* surface, uint32_t flags)
{
    if (!Writes(kGfxCmd_UnbindRenderSurface))
        return m_Real->UnbindRenderSurface(RealSurfaceOf(surface), flags);
    struct
    {
        uint64_t surface;
        uint32_t flags;
        // Named and set to 0, so the last four bytes of the block are defined when it is copied
        // whole.
        uint32_t padding;
    } block{reinterpret_cast<uint64_t>(surface), flags, 0};
    static_assert(sizeof(block) == 16);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UnbindRenderSurface);
    writer.WriteBlockOf(block, 8);
}

// Called on this thread on both paths and given the client record itself, not the real surface, so
// the result is in the record at once.
void GfxDeviceClient::PrepareRenderSurfaceTextureID(RenderSurfaceBase* surface)
{
    m_Real->PrepareRenderSurfaceTextureID(surface);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    if (!Writes(kGfxCmd_ResolveColorSurface))
        return m_Real->ResolveColorSurface(RealSurfaceOf(src), RealSurfaceOf(dst));
    WriteSurfacePair(*m_CurrentStream, kGfxCmd_ResolveColorSurface, src, dst);
}

void GfxDeviceClient::ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    if (!Writes(kGfxCmd_ResolveDepthSurface))
        return m_Real->ResolveDepthSurface(RealSurfaceOf(src), RealSurfaceOf(dst));
    // Unlike the colour resolve, both addresses go as one block of 16 bytes, and the reader has to
    // take them the same way.
    const uint64_t block[2] = {reinterpret_cast<uint64_t>(src), reinterpret_cast<uint64_t>(dst)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ResolveDepthSurface);
    std::memcpy(writer.WriteBlock(sizeof(block), 8), block, sizeof(block));
    writer.Submit();
}

void GfxDeviceClient::BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                                       const RectInt& dstRect)
{
    if (!Writes(kGfxCmd_BlitDepthSurface))
        return m_Real->BlitDepthSurface(RealSurfaceOf(src), srcSlice, srcRect, RealSurfaceOf(dst), dstSlice, dstRect);
    // The block's order differs from the parameters': both surfaces, then both rectangles, then
    // both slices. Initialization is by position, so the struct's members must keep this order.
    const GfxDepthBlitCommand block{src, dst, srcRect, dstRect, srcSlice, dstSlice};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_BlitDepthSurface);
    std::memcpy(writer.WriteBlock(sizeof(block), 8), &block, sizeof(block));
    writer.Submit();
}

// The handle is passed by value; the stream needs only the record's address from it.
void GfxDeviceClient::GenerateMips(RenderSurfaceHandle surface)
{
    if (!Writes(kGfxCmd_GenerateMips))
        return m_Real->GenerateMips(RenderSurfaceHandle{RealSurfaceOf(surface.object)});
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_GenerateMips, surface.object, true);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y, int32_t width,
                                            int32_t height)
{
    if (!Writes(kGfxCmd_GrabIntoRenderTexture))
        return m_Real->GrabIntoRenderTexture(RenderSurfaceHandle{RealSurfaceOf(color.object)}, RenderSurfaceHandle{RealSurfaceOf(depth.object)},
                                             x, y, width, height);
    struct
    {
        uint64_t color;
        uint64_t depth;
        int32_t x, y, width, height;
    } block{reinterpret_cast<uint64_t>(color.object), reinterpret_cast<uint64_t>(depth.object), x, y, width, height};
    // Two 8-byte addresses and four 4-byte integers give 16 + 16 = 32 bytes with no gap between
    // them.
    static_assert(sizeof(block) == 32);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    writer.WriteBlockOf(block, 8);
    writer.Submit();
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_SetRenderSurfaceName))
        return m_Real->SetRenderSurfaceName(RealSurfaceOf(surface), name);
    // Counts the terminating zero: "abc" gives 4, while a null name is treated as empty and gives
    // 1, so the reader receives a terminated string in either case.
    const uint32_t nameBytes = static_cast<uint32_t>(std::strlen(name ? name : "")) + 1;
    struct
    {
        uint64_t surface;
        uint32_t nameBytes;
        uint32_t padding;
    } block{reinterpret_cast<uint64_t>(surface), nameBytes, 0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetRenderSurfaceName);
    writer.WriteBlockOf(block, 8);
    // The characters themselves go into the stream, not the pointer, so the caller's string need
    // not outlive this call.
    writer.WriteBytes(name ? name : "", nameBytes);
}

// Used when targets are set directly: a slot with no real surface behind it stands for the real
// device's back buffer, colour or depth as asked.
RenderSurfaceBase* GfxDeviceClient::RealSurfaceOrBackBuffer(RenderSurfaceBase* surface, bool color)
{
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real)
        return real;
    return color ? m_Real->GetBackBufferColorSurface() : m_Real->GetBackBufferDepthSurface();
}

// Compares the targets still in the mirror with the new ones, so it has to run before the mirror
// is overwritten. With A and B bound and a setup that holds only B, A is marked and B is left
// alone.
void GfxDeviceClient::MarkUnboundSurfaces(const RenderTargetSetup& setup)
{
    // Clamped because the count bounds the search through setup.color; a count beyond the array
    // would read past its end.
    const int32_t newCount = std::clamp(setup.colorCount, 0, kMaxColorAttachments);
    for (RenderSurfaceBase* previous : m_Surfaces.colors)
    {
        if (previous && std::find(setup.color, setup.color + newCount, previous) == setup.color + newCount)
            MarkDrawnSurfaceUnbound(previous);
    }
    // Depth is a single slot, so one comparison decides it.
    if (m_Surfaces.depth && m_Surfaces.depth != setup.depth)
        MarkDrawnSurfaceUnbound(m_Surfaces.depth);
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    MarkUnboundSurfaces(setup);
    const int32_t count = std::clamp(setup.colorCount, 0, kMaxColorAttachments);
    // Slots beyond the count are nulled, so a target from an earlier, larger setup cannot answer
    // later queries.
    for (int32_t i = 0; i < kMaxColorAttachments; ++i)
        m_Surfaces.colors[i] = i < count ? setup.color[i] : nullptr;
    m_Surfaces.depth = setup.depth;
    // The count is stored as given, not clamped, so code that indexes with it must clamp it again,
    // as MarkBoundSurfacesDrawn does.
    m_Surfaces.colorCount = setup.colorCount;

    // Only the first colour target is compared with depth, and a back-buffer colour is exempt. A
    // mismatch, such as 1024 x 1024 colour with 1024 x 512 depth, is logged and the targets are
    // still set.
    const RenderSurfaceBase* color = m_Surfaces.colors[0];
    if (color && !color->backBuffer && setup.depth &&
        (SurfaceWidth(*color) != SurfaceWidth(*setup.depth) || SurfaceHeight(*color) != SurfaceHeight(*setup.depth)))
        LogGfxDeviceError("Dimensions of color surface does not match dimensions of depth surface", __LINE__);

    if (Writes(kGfxCmd_SetRenderTargetsImpl))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        writer.WriteCommand(kGfxCmd_SetRenderTargetsImpl);
        // The setup is copied whole with the client's records still in it; they are not turned
        // into real surfaces on this path, as those may not exist yet.
        writer.WriteBlockOf(setup, 8);
        writer.Submit();
        return;
    }
    // Works on a copy, since the caller's setup and the mirror must keep naming client records.
    RenderTargetSetup real = setup;
    for (int32_t i = 0; i < count; ++i)
        real.color[i] = RealSurfaceOrBackBuffer(setup.color[i], true);
    real.depth = RealSurfaceOrBackBuffer(setup.depth, false);
    m_Real->SetRenderTargets(real);
}

// Inside a render pass the targets are the current sub-pass's attachments.
const RenderSubPass* GfxDeviceClient::ActiveSubPass() const
{
    const RenderPassSetup* pass = GetRenderPass();
    // With two sub-passes the indices 0 and 1 are accepted; -1 or 2 gives null, and the queries
    // then fall back on the mirrored targets.
    if (!pass || m_CurrentSubPass < 0 || m_CurrentSubPass >= static_cast<int32_t>(pass->subPasses.size()))
        return nullptr;
    // Points into the pass's own list, so it holds only as long as the pass is unchanged and must
    // not be stored.
    return &pass->subPasses[m_CurrentSubPass];
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int32_t index)
{
    if (const RenderSubPass* subPass = ActiveSubPass())
    {
        const RenderPassSetup& pass = *GetRenderPass();
        if (index < 0 || index >= static_cast<int32_t>(subPass->colorOutputs.size()))
            return nullptr;
        // An output names an attachment by index: with outputs {2, 0}, index 0 gives attachment 2.
        // An index outside the attachment list yields null, which lets an output be left unused.
        const int32_t attachment = subPass->colorOutputs[index];
        return attachment >= 0 && attachment < static_cast<int32_t>(pass.attachments.size()) ? pass.attachments[attachment].surface : nullptr;
    }
    return index >= 0 && index < kMaxColorAttachments ? m_Surfaces.colors[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    if (ActiveSubPass())
    {
        const RenderPassSetup& pass = *GetRenderPass();
        // The depth attachment belongs to the whole pass, so the answer is the same for each of
        // its sub-passes.
        const int32_t depth = pass.depthAttachment;
        return depth >= 0 && depth < static_cast<int32_t>(pass.attachments.size()) ? pass.attachments[depth].surface : nullptr;
    }
    return m_Surfaces.depth;
}

// Inside a sub-pass this counts its colour outputs, including any that name no attachment, so a
// surface fetched by index below the count can still be null.
int32_t GfxDeviceClient::GetActiveRenderTargetCount()
{
    if (const RenderSubPass* subPass = ActiveSubPass())
        return static_cast<int32_t>(subPass->colorOutputs.size());
    return m_Surfaces.colorCount;
}

int32_t GfxDeviceClient::GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth)
{
    return GfxDevice::GetActiveRenderTargets(colors, depth);
}

int32_t GfxDeviceClient::GetCurrentTargetWidth()
{
    const RenderSurfaceBase* color = m_Surfaces.colors[0];
    // Without a first colour target the width is 0, even when a depth target is bound.
    if (!color)
        return 0;
    const int32_t width = SurfaceWidth(*color);
    // A dynamically scaled surface has its size passed through the width factor; others report the
    // stored width as it is.
    return (color->flags & kSurfaceDynamicallyScaled) ? ScaleSurfaceSizeUp(width, GetDynamicResolutionWidthFactor()) : width;
}

int32_t GfxDeviceClient::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* color = m_Surfaces.colors[0];
    if (!color)
        return 0;
    const int32_t height = SurfaceHeight(*color);
    // Uses the height factor, which is separate from the width's, so the two dimensions can scale
    // differently.
    return (color->flags & kSurfaceDynamicallyScaled) ? ScaleSurfaceSizeUp(height, GetDynamicResolutionHeightFactor()) : height;
}

// Looks at the first colour target in the mirror; with none bound the answer is false.
bool GfxDeviceClient::IsRenderingToBackBuffer()
{
    const RenderSurfaceBase* color = m_Surfaces.colors[0];
    return color && color->backBuffer;
}

// Works on the mirrored targets, not on the attachments of a running sub-pass, which
// MarkBoundSurfacesDrawn does take into account.
void GfxDeviceClient::ClearActiveTargetsDrawnState()
{
    for (RenderSurfaceBase* color : m_Surfaces.colors)
        if (ClientRenderSurface* record = AsClientRenderSurface(color))
            record->useState = kClientSurfaceClean;
    if (ClientRenderSurface* record = AsClientRenderSurface(m_Surfaces.depth))
        record->useState = kClientSurfaceClean;
}

void GfxDeviceClient::ClearRenderSurfaceDrawnState(RenderSurfaceBase* surface)
{
    if (ClientRenderSurface* record = AsClientRenderSurface(surface))
        record->useState = kClientSurfaceClean;
}

void GfxDeviceClient::MarkBoundSurfacesDrawn()
{
    // The count may come unclamped from the last setup, so it is limited here before it drives the
    // loop.
    const int32_t count = std::clamp(GetActiveRenderTargetCount(), 0, kMaxColorAttachments);
    // Fetched through the active-target query, so inside a render pass it is the sub-pass's
    // attachments that get marked. Null slots and surfaces that are not client records are passed
    // over.
    for (int32_t i = 0; i < count; ++i)
        if (ClientRenderSurface* record = AsClientRenderSurface(GetActiveRenderColorSurface(i)))
            record->useState = kClientSurfaceDrawn;
    if (ClientRenderSurface* record = AsClientRenderSurface(GetActiveRenderDepthSurface()))
        record->useState = kClientSurfaceDrawn;
}

void GfxDeviceClient::MarkBackBufferClean()
{
    // A back-buffer record that is not there is skipped, so this can run before either has been
    // asked for.
    for (bool color : {true, false})
        if (ClientRenderSurface* record = m_Surfaces.PeekBackBuffer(color))
            record->useState = kClientSurfaceClean;
}

// Returns the client's record for the back buffer, not the real surface, so it can be compared
// with the other handles callers hold.
RenderSurfaceBase* GfxDeviceClient::GetBackBufferColorSurface()
{
    return m_Surfaces.BackBuffer(*m_Real, true);
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferDepthSurface()
{
    return m_Surfaces.BackBuffer(*m_Real, false);
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The back-buffer records take the descriptions at once, on this thread.
    ClientRenderSurface* colorRecord = m_Surfaces.BackBuffer(*m_Real, true);
    ClientRenderSurface* depthRecord = m_Surfaces.BackBuffer(*m_Real, false);
    // Either description may be null, and its record then keeps what it had.
    if (color && colorRecord)
        CopyRenderSurfaceCommonPart(*colorRecord, *color);
    if (depth && depthRecord)
        CopyRenderSurfaceCommonPart(*depthRecord, *depth);
    for (ClientRenderSurface* record : {colorRecord, depthRecord})
        if (record)
        {
            // Set after the copy, which may have brought over the source's own values; without
            // this the record could stop being recognized as a back buffer or a client record.
            record->backBuffer = true;
            record->clientRecord = 1;
        }
    if (!Writes(kGfxCmd_SetBackBufferColorDepthSurface))
        return m_Real->SetBackBufferColorDepthSurface(RealSurfaceOf(const_cast<RenderSurfaceBase*>(color)),
                                                      RealSurfaceOf(const_cast<RenderSurfaceBase*>(depth)));
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
    // Four addresses travel: the two surfaces given, which may be null, then the two back-buffer
    // records, in colour and depth order both times.
    writer.WritePointer(color);
    writer.WritePointer(depth);
    writer.WritePointer(colorRecord);
    writer.WritePointer(depthRecord);
    writer.Submit();
}

void GfxDeviceClient::ReconfigureBackBuffer(const void* params)
{
    if (!Writes(kGfxCmd_ReconfigureBackBuffer))
    {
        m_Real->ReconfigureBackBuffer(params);
        // Refreshed after the real device has changed its back buffer, since the client's records
        // would otherwise go on describing the old one.
        m_Surfaces.RefreshBackBuffer(*m_Real);
        return;
    }
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ReconfigureBackBuffer);
    writer.WritePointer(params);
    writer.WritePointer(m_Surfaces.BackBuffer(*m_Real, true));
    writer.WritePointer(m_Surfaces.BackBuffer(*m_Real, false));
    // Only the address of params is in the stream, so this waits until the worker has run the
    // command; the caller may then release the block.
    SubmitAndWait();
}

bool GfxDeviceClient::RecreateBackBuffer(int32_t displayIndex)
{
    if (!Writes(kGfxCmd_RecreateBackBuffer))
    {
        const bool recreated = m_Real->RecreateBackBuffer(displayIndex);
        m_Surfaces.RefreshBackBuffer(*m_Real);
        return recreated;
    }
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_RecreateBackBuffer);
    // The index is sent by value, so unlike ReconfigureBackBuffer there is nothing of the caller's
    // to keep alive and no wait is needed.
    writer.WriteValue(displayIndex);
    writer.WritePointer(m_Surfaces.BackBuffer(*m_Real, true));
    writer.WritePointer(m_Surfaces.BackBuffer(*m_Real, false));
    writer.Submit();
    // Reports that the request was queued, not that it worked. Only the direct path returns the
    // real device's own result.
    return true;
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurfaceAlias()
{
    return AllocClientRenderSurfaceAlias();
}

// Points the alias record at the real surface behind the one given, not at that client record. A
// null alias, or one that holds no client record, is ignored.
void GfxDeviceClient::SetRenderSurfaceAlias(RenderSurfaceBase** alias, RenderSurfaceBase* real, int32_t value)
{
    ClientRenderSurface* record = alias ? AsClientRenderSurface(*alias) : nullptr;
    if (record)
        SetClientRenderSurfaceAlias(*record, RealSurfaceOf(real), value);
}

// Frees the alias record and clears the caller's pointer, so a second call finds null there and
// not a freed record.
void GfxDeviceClient::FreeRenderSurfaceAlias(RenderSurfaceBase** alias)
{
    if (!alias)
        return;
    ClientRenderSurface* record = AsClientRenderSurface(*alias);
    FreeClientRenderSurfaceAlias(record);
    *alias = nullptr;
}
