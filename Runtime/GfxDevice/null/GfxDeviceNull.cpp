/*
 * Implements a graphics device that renders nothing and writes its calls as log lines instead.
 * Buffers are plain memory that can be written and read back, textures are kept as records of size
 * and format, and programs, states and surfaces are numbered objects. Creations pass through
 * NextCreation, which hands out the ordinals the log uses as names and can make a chosen creation
 * fail. Objects sit in the device's lists until they are destroyed, and the destructor frees what
 * is left there. A destroy method must therefore take its object off the list, and must log it
 * while its ordinal can still be read.
 */
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Given to the allocator as the source of the allocations made here.
constexpr const char* kNullDeviceSourceFile = "Runtime/GfxDevice/null/GfxDeviceNull";

// The device's buffer: the shared description plus its contents. bytes stays null for a buffer of
// size 0, so each access to the contents tests it.
struct GfxBufferNull : GfxBuffer
{
    uint32_t ordinal = 0;
    uint8_t* bytes = nullptr;
    // A counter kept apart from the contents; CopyComputeBufferCount writes it into another
    // buffer's bytes.
    uint32_t counter = 0;
};

// GetRenderSurfaceStructSize reports the size of this type, which the casts in the surface
// creation methods rely on. An ordinal of 0 marks a surface whose creation failed.
struct RenderSurfaceNull : RenderSurfaceBase
{
    uint32_t ordinal = 0;
};

// A program with no compiled code; beyond what the base class holds, it knows only its number in
// the log.
class GpuProgramNull final : public GpuProgram
{
public:
    explicit GpuProgramNull(uint32_t ordinal) : m_Ordinal(ordinal) {}
    uint32_t GetOrdinal() const { return m_Ordinal; }

private:
    uint32_t m_Ordinal;
};

// What the null device keeps of a texture, under its id in the texture-id map.
struct TextureRecordNull
{
    // The upload methods pass 3 for 3D textures, 4 for cubes, 5 for 2D arrays and 6 for cube
    // arrays.
    int32_t dimension = 2;
    int32_t width = 0;
    int32_t height = 0;
    // Layers as well as depth: 1 for a 2D texture, the slice count for an array and six per cube.
    int32_t depth = 1;
    GraphicsFormat format = 0;
    int32_t mipCount = 1;
};

template <class T, class... Args>
T* NewNullRecord(Args&&... args)
{
    // Pairs with DeleteNullRecord, which frees under the same memory label. Memory and
    // construction are separate steps, so plain delete must not be used on the result.
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemGfxDevice, 0, kNullDeviceSourceFile, __LINE__);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteNullRecord(T* record)
{
    // Runs the destructor of T itself, so T has to be the type the record was made as. This is why
    // the state lists are cast to GfxNullState before their entries come here.
    record->~T();
    FreeMemory(record, kMemGfxDevice);
}

GfxNullLogLine& Rect(GfxNullLogLine& line, const RectInt& rect)
{
    // Takes the line by reference and returns it for chaining. A temporary cannot be passed, so
    // callers keep a named line first.
    return line.Int(rect.x).Int(rect.y).Int(rect.width).Int(rect.height);
}

void RecordTexture(TextureID texture, int32_t dimension, int32_t width, int32_t height, int32_t depth, GraphicsFormat format,
                   int32_t mipCount, dynamic_array<TextureID>& textures)
{
    GfxResourceIDMap& map = GetTextureIdMap();
    // A texture uploaded again keeps its record and only gets new values, so its id stands in the
    // list once.
    TextureRecordNull* record = static_cast<TextureRecordNull*>(map.GetResource(texture));
    if (!record)
    {
        record = NewNullRecord<TextureRecordNull>();
        map.SetResource(texture, record);
        // Reading the entry back shows whether the map took the record. If it did not, for
        // instance for an id outside the map, the record is freed here, since nothing else would
        // hold it.
        if (map.GetResource(texture) != record)
        {
            DeleteNullRecord(record);
            return;
        }
        textures.push_back(texture);
    }
    record->dimension = dimension;
    record->width = width;
    record->height = height;
    record->depth = depth;
    record->format = format;
    record->mipCount = mipCount;
}
} // namespace

uint32_t GfxDeviceNull::GetOrdinal(const GfxBuffer* buffer)
{
    // The cast assumes a buffer made by this device. Ordinals start at 1, so 0 means no buffer.
    return buffer ? static_cast<const GfxBufferNull*>(buffer)->ordinal : 0;
}

uint32_t GfxDeviceNull::GetOrdinal(const RenderSurfaceBase* surface) const
{
    // The cast happens only once the pointer is found among the device's own surfaces, as others
    // need not be a RenderSurfaceNull. The search compares addresses and does not read the
    // surface, so an unknown pointer simply gives 0.
    for (const RenderSurfaceBase* own : m_Surfaces)
    {
        if (own == surface)
            return static_cast<const RenderSurfaceNull*>(surface)->ordinal;
    }
    return 0;
}

uint32_t GfxDeviceNull::GetOrdinal(const GpuProgram* program)
{
    return program ? static_cast<const GpuProgramNull*>(program)->GetOrdinal() : 0;
}

GfxDeviceNull::GfxDeviceNull(int32_t renderer)
    : GfxThreadableDevice(kMemGfxDevice, renderer), m_BlendStates(kMemGfxDevice), m_DepthStates(kMemGfxDevice),
      m_StencilStates(kMemGfxDevice), m_RasterStates(kMemGfxDevice), m_Programs(kMemGfxDevice), m_Textures(kMemGfxDevice),
      m_Surfaces(kMemGfxDevice)
{
    // The back buffers are set first, then the shared vertex buffers. Surface() tells the back
    // buffers from other surfaces by these two pointers.
    SetBackBufferSurfaces(AllocRenderSurface(true), AllocRenderSurface(false));
    CreateDefaultVertexBuffers();
    // A null back end keeps the shared one that does nothing. The setup calls back into this
    // device, so constant-buffer and eye-mask lines are logged during construction.
    m_StereoSupport.SetupSinglePassEyeConstants(nullptr, this);
    // Its buffers are memory: they may be written while drawn from.
    SetPersistentGeometryBuffers(true);
}

GfxDeviceNull::~GfxDeviceNull()
{
    ReleaseSharedResources();
    // The buffers form a ring whose head points to itself when empty. DeleteBuffer unlinks the
    // buffer it frees, which is what ends the loop.
    while (m_Buffers->next != m_Buffers)
        DeleteBuffer(m_Buffers->next);
    // Calls DestroyGpuProgramObject directly, because DestroyGpuProgram would take entries out of
    // the list being walked.
    for (GpuProgram* program : m_Programs)
        DestroyGpuProgramObject(program);
    for (CachedBlendState* state : m_BlendStates)
        DeleteNullRecord(static_cast<GfxNullState<CachedBlendState>*>(state));
    for (CachedDepthState* state : m_DepthStates)
        DeleteNullRecord(static_cast<GfxNullState<CachedDepthState>*>(state));
    for (CachedStencilState* state : m_StencilStates)
        DeleteNullRecord(static_cast<GfxNullState<CachedStencilState>*>(state));
    for (CachedRasterState* state : m_RasterStates)
        DeleteNullRecord(static_cast<GfxNullState<CachedRasterState>*>(state));
    // The texture map is reached through a global function and outlives these records, so its
    // entries are cleared; otherwise they would point at freed memory.
    GfxResourceIDMap& map = GetTextureIdMap();
    for (TextureID texture : m_Textures)
    {
        if (TextureRecordNull* record = static_cast<TextureRecordNull*>(map.GetResource(texture)))
            DeleteNullRecord(record);
        map.SetResource(texture, nullptr);
    }
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
}

bool GfxDeviceNull::NextCreation(GfxNullObjectKind kind, uint32_t& ordinal)
{
    // 0 means no failure is planned. A countdown of 3 lets two creations through (3 to 2, 2 to 1)
    // and fails the third (1 to 0); after that creations succeed again. Each kind has its own
    // countdown.
    uint32_t& countdown = m_FailCountdown[static_cast<int>(kind)];
    if (countdown && --countdown == 0)
        return false;
    // Counted up before use, so the first ordinal is 1 and 0 stays free for "none". A failed
    // creation uses up no number and leaves the caller's ordinal as it was.
    ordinal = ++m_Created[static_cast<int>(kind)];
    return true;
}

GfxNullLogLine& GfxDeviceNull::Surface(GfxNullLogLine& line, const RenderSurfaceBase* surface)
{
    if (!surface)
        return line.Pointer(nullptr);
    // The back buffers are logged by word rather than by number. A surface that is not in the
    // device's list also gets a word, chosen by its kind, since it has no ordinal here.
    if (surface == m_BackBufferColor || surface == m_BackBufferDepth)
        return line.Word(surface->colorSurface ? "backbuffer-color" : "backbuffer-depth");
    const uint32_t ordinal = GetOrdinal(surface);
    return ordinal ? line.Object("surface", ordinal) : line.Word(surface->colorSurface ? "other-color" : "other-depth");
}

void GfxDeviceNull::InvalidateState()
{
    GfxDevice::InvalidateState();
    Log(Line(GfxDeviceOp::kInvalidateState));
}

void GfxDeviceNull::BeforePluginRender()
{
    Log(Line(GfxDeviceOp::kBeforePluginRender));
    // Names the base class so that the device's own InvalidateState is not run, which would add a
    // second line to the log.
    GfxDevice::InvalidateState();
}

void GfxDeviceNull::AfterPluginRender()
{
    Log(Line(GfxDeviceOp::kAfterPluginRender));
    GfxDevice::InvalidateState();
}

void GfxDeviceNull::Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kClear);
    line.Uint(clearFlags);
    // A missing colour is logged as one null field in place of four numbers, so the line still
    // shows that no colour was given.
    if (color)
        line.Float(color->r).Float(color->g).Float(color->b).Float(color->a);
    else
        line.Pointer(nullptr);
    Log(line.Float(depth).Int(stencil));
}

void GfxDeviceNull::SetInvertProjectionMatrix(bool invert)
{
    GfxDevice::SetInvertProjectionMatrix(invert);
    Log(Line(GfxDeviceOp::kSetInvertProjectionMatrix).Bool(invert));
}

template <class Cached, class Desc>
const Cached* GfxDeviceNull::FindOrCreateState(dynamic_array<Cached*>& states, const Desc& desc, GfxDeviceOp op)
{
    // Equal descriptions share one state, found by a linear search. A hit returns without logging,
    // so asking twice for the same description gives the same pointer and a single creation line.
    for (Cached* state : states)
    {
        if (SameStateDesc(state->desc, desc))
            return state;
    }
    uint32_t ordinal = 0;
    if (!NextCreation(GfxNullObjectKind::kStateObject, ordinal))
    {
        Log(GfxNullLogLine(op).Image(&desc, sizeof(desc)).Word("failed"));
        // A failure is not remembered: the next request for the same description tries again and
        // may succeed.
        return nullptr;
    }
    GfxNullState<Cached>* state = NewNullRecord<GfxNullState<Cached>>();
    state->desc = desc;
    state->ordinal = ordinal;
    // The list holds pointers, so states handed out earlier stay valid as it grows. They live
    // until the device is destroyed.
    states.push_back(state);
    Log(GfxNullLogLine(op).Image(&desc, sizeof(desc)).Object("state", ordinal));
    return state;
}

const CachedBlendState* GfxDeviceNull::CreateBlendState(const BlendStateDesc& desc)
{
    // Each sort of state has its own list, but all four draw on one counter: a first blend state
    // gets 1, and a depth state made next gets 2.
    return FindOrCreateState(m_BlendStates, desc, GfxDeviceOp::kCreateBlendState);
}

const CachedDepthState* GfxDeviceNull::CreateDepthState(const DepthStateDesc& desc)
{
    return FindOrCreateState(m_DepthStates, desc, GfxDeviceOp::kCreateDepthState);
}

const CachedStencilState* GfxDeviceNull::CreateStencilState(const StencilStateDesc& desc)
{
    return FindOrCreateState(m_StencilStates, desc, GfxDeviceOp::kCreateStencilState);
}

const CachedRasterState* GfxDeviceNull::CreateRasterState(const RasterStateDesc& desc)
{
    return FindOrCreateState(m_RasterStates, desc, GfxDeviceOp::kCreateRasterState);
}

void GfxDeviceNull::SetBlendState(const CachedBlendState* state)
{
    // Logs the state's number and keeps no record of which state is bound.
    Log(Line(GfxDeviceOp::kSetBlendState).Object("state", GetStateOrdinal(state)));
}

void GfxDeviceNull::SetRasterState(const CachedRasterState* state)
{
    Log(Line(GfxDeviceOp::kSetRasterState).Object("state", GetStateOrdinal(state)));
}

void GfxDeviceNull::SetDepthState(const CachedDepthState* state)
{
    Log(Line(GfxDeviceOp::kSetDepthState).Object("state", GetStateOrdinal(state)));
}

void GfxDeviceNull::SetStencilState(const CachedStencilState* state, int32_t stencilRef)
{
    // The reference value is kept here as well as logged, since it comes together with the state
    // and not through SetStencilRef.
    m_StencilRef = stencilRef;
    Log(Line(GfxDeviceOp::kSetStencilState).Object("state", GetStateOrdinal(state)).Int(stencilRef));
}

void GfxDeviceNull::SetStencilRef(int32_t ref)
{
    GfxDevice::SetStencilRef(ref);
    Log(Line(GfxDeviceOp::kSetStencilRef).Int(ref));
}

void GfxDeviceNull::SetSRGBWrite(bool enabled)
{
    m_SRGBWrite = enabled;
    Log(Line(GfxDeviceOp::kSetSRGBWrite).Bool(enabled));
}

void GfxDeviceNull::SetUserBackfaceMode(bool enabled)
{
    // The comparison has to come before the assignment. State is marked dirty only on a real
    // change, though the call is logged either way.
    if (m_Flags.userBackfaceMode != enabled)
        m_Flags.stateDirty = true;
    m_Flags.userBackfaceMode = enabled;
    Log(Line(GfxDeviceOp::kSetUserBackfaceMode).Bool(enabled));
}

void GfxDeviceNull::SetForceCullMode(int32_t cullMode)
{
    // Handled like the backface mode: an unchanged value does not mark the state dirty.
    if (m_Flags.forceCullMode != cullMode)
        m_Flags.stateDirty = true;
    m_Flags.forceCullMode = cullMode;
    Log(Line(GfxDeviceOp::kSetForceCullMode).Int(cullMode));
}

void GfxDeviceNull::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    Log(Line(GfxDeviceOp::kSetWireframe).Bool(wireframe));
}

void GfxDeviceNull::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base class takes the matrix first; the line then shows the matrix as the caller passed
    // it.
    GfxDevice::SetWorldMatrix(matrix);
    Log(Line(GfxDeviceOp::kSetWorldMatrix).Matrix(matrix));
}

void GfxDeviceNull::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    Log(Line(GfxDeviceOp::kSetViewMatrix).Matrix(matrix));
}

void GfxDeviceNull::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // The line holds the projection as given, not a form converted for a device.
    GfxDevice::SetProjectionMatrix(matrix);
    Log(Line(GfxDeviceOp::kSetProjectionMatrix).Matrix(matrix));
}

void GfxDeviceNull::SetOddNegativeScale(bool odd)
{
    m_OddNegativeScale = odd;
    Log(Line(GfxDeviceOp::kSetOddNegativeScale).Bool(odd));
}

void GfxDeviceNull::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    GfxNullLogLine line = Line(GfxDeviceOp::kSetViewport);
    Log(Rect(line, rect));
}

void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also turns scissoring on; there is no separate call for it here.
    m_ScissorEnabled = true;
    GfxNullLogLine line = Line(GfxDeviceOp::kSetScissorRect);
    Log(Rect(line, rect));
}

void GfxDeviceNull::DisableScissor()
{
    // The rectangle itself is kept, and only the flag that puts it to use is cleared.
    m_ScissorEnabled = false;
    Log(Line(GfxDeviceOp::kDisableScissor));
}

void GfxDeviceNull::SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures)
{
    // The line holds the stage, the count and then one id per entry, with 0 for an empty place.
    // Ids of 0 skip the lookup but are still logged, so positions in the line match the slots.
    GfxNullLogLine line = Line(GfxDeviceOp::kSetTextures);
    line.Int(stage).Int(count);
    const GfxResourceIDMap& map = GetTextureIdMap();
    for (int32_t i = 0; i < count; ++i)
    {
        // The lookup reports ids outside the map, as a back end's would.
        if (textures[i].textureID)
            map.GetResource(textures[i].textureID);
        line.Uint(textures[i].textureID);
    }
    Log(line);
}

void GfxDeviceNull::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    // 40 bytes of sampler settings.
    Log(Line(GfxDeviceOp::kSetTextureParams).Uint(texture).Data(&params, 40));
}

void GfxDeviceNull::SetInstanceProperties(const ShaderPropertySheet& sheet)
{
    // Only the sheet's address is logged, not the properties in it.
    Log(Line(GfxDeviceOp::kSetInstanceProperties).Pointer(&sheet));
}

GpuProgram* GfxDeviceNull::CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args)
{
    // Checked before NextCreation, so an unrecognised type uses up neither an ordinal nor a step
    // of the failure countdown.
    if (IsGpuProgramTypeUnrecognised(programType))
    {
        LogUnrecognisedGpuProgramType();
        Log(Line(GfxDeviceOp::kCreateGpuProgram).Int(programType).Word("unrecognised"));
        return nullptr;
    }
    uint32_t ordinal = 0;
    if (!NextCreation(GfxNullObjectKind::kProgram, ordinal))
    {
        Log(Line(GfxDeviceOp::kCreateGpuProgram).Int(programType).Word("failed"));
        return nullptr;
    }
    GpuProgramNull* program = NewNullRecord<GpuProgramNull>(ordinal);
    program->SetProgramType(programType);
    // The arguments are optional; without them the program keeps no vertex inputs from the caller.
    if (args)
        program->CopyVertexInputs(*args);
    m_Programs.push_back(program);
    // The source has to end in a zero byte, as its length is measured here. A null source is
    // logged with length 0.
    Log(Line(GfxDeviceOp::kCreateGpuProgram).Int(programType).Data(source, source ? std::strlen(source) : 0)
            .Object("program", ordinal));
    return program;
}

bool GfxDeviceNull::IsShaderActive(ShaderType stage)
{
    // The range test comes first, so a stage outside the table gives false instead of a read past
    // its end.
    return stage >= 0 && stage < kShaderTypeCount && m_BoundPrograms[stage] != nullptr;
}

void GfxDeviceNull::DestroyGpuProgramParameters(GpuProgramParameters* params)
{
    Log(Line(GfxDeviceOp::kDestroyGpuProgramParameters).Pointer(params));
}

void GfxDeviceNull::DestroyGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    // Logged first, because the ordinal is read from the object destroyed at the end.
    Log(Line(GfxDeviceOp::kDestroyGpuProgram).Object("program", GetOrdinal(program)));
    // A program can be bound at several stages, so the whole table is searched. A pointer left
    // behind would later be read by IsShaderActive and refer to a freed program.
    for (const GpuProgram*& bound : m_BoundPrograms)
    {
        if (bound == program)
            bound = nullptr;
    }
    for (size_t i = 0; i < m_Programs.size(); ++i)
    {
        if (m_Programs[i] == program)
        {
            // The last entry fills the gap, so removal does not shift the list but does change its
            // order. If the program is itself the last entry, it is copied onto itself and then
            // dropped.
            m_Programs[i] = m_Programs.back();
            m_Programs.pop_back();
            break;
        }
    }
    DestroyGpuProgramObject(program);
}

void GfxDeviceNull::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* /*params*/,
                                         const uint8_t* values)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kSetShadersThreadable);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // A null array unbinds all stages; otherwise it must hold kShaderTypeCount entries. Each
        // stage adds one field to the line, with ordinal 0 where nothing is bound.
        m_BoundPrograms[stage] = programs ? programs[stage] : nullptr;
        line.Object("program", GetOrdinal(m_BoundPrograms[stage]));
    }
    Log(line.Pointer(values));
}

GfxBuffer* GfxDeviceNull::CreateBuffer(const GfxBufferDesc& desc)
{
    // The description is put into the line before the outcome is known, so failed creations show
    // what was asked for.
    GfxNullLogLine line = Line(GfxDeviceOp::kCreateBuffer);
    line.Uint(desc.size).Uint(desc.stride).Uint(desc.target).Uint(desc.usage).Uint(desc.id);
    uint32_t ordinal = 0;
    if (!NextCreation(GfxNullObjectKind::kBuffer, ordinal))
    {
        Log(line.Word("failed"));
        return nullptr;
    }
    GfxBufferNull* buffer = NewNullRecord<GfxBufferNull>();
    buffer->desc = desc;
    buffer->ordinal = ordinal;
    // A buffer of size 0 is still created, numbered and linked, but has no memory. The others are
    // zero-filled, so reading before the first write gives zeros.
    if (desc.size)
    {
        buffer->bytes = static_cast<uint8_t*>(
            AllocateMemory(static_cast<size_t>(desc.size), 16, kMemGfxDevice, 0, kNullDeviceSourceFile, __LINE__));
        std::memset(buffer->bytes, 0, static_cast<size_t>(desc.size));
    }
    // The list is what the destructor walks to free buffers that nobody deleted.
    LinkBuffer(buffer);
    Log(line.Object("buffer", ordinal));
    return buffer;
}

void GfxDeviceNull::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!buffer)
        return;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    const size_t size = static_cast<size_t>(buffer->desc.size);
    // The copy takes the buffer's full size, so data must be at least that long. Null data leaves
    // the contents alone, and the call is still logged.
    if (data && record->bytes)
        std::memcpy(record->bytes, data, size);
    LinkBuffer(buffer);
    Log(Line(GfxDeviceOp::kUpdateBuffer).Object("buffer", record->ordinal).Data(data, size).Uint(flags));
}

void GfxDeviceNull::UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size)
{
    if (!buffer)
        return;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    const size_t whole = static_cast<size_t>(buffer->desc.size);
    // A size that fails the check ends the call before any copy or log line. Past it, the copy
    // covers the whole buffer from its start, and offset appears only in the log.
    if (!CheckWholeBufferData(*buffer, size))
        return;
    if (data && record->bytes)
        std::memcpy(record->bytes, data, whole);
    Log(Line(GfxDeviceOp::kUpdateBufferData).Object("buffer", record->ordinal).Data(data, whole).Uint(offset).Uint(size));
}

void* GfxDeviceNull::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!buffer)
        return nullptr;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    const size_t whole = static_cast<size_t>(buffer->desc.size);
    // Comparing with whole - offset avoids a sum that could wrap, and the offset test before it
    // keeps the subtraction from going below zero. In a 256-byte buffer, offset 200 with size 100
    // fails since 100 > 56, while size 56 fits.
    if (!record->bytes || offset > whole || size > whole - offset)
        return nullptr;
    // The caller writes straight into the buffer's memory, so the pointer is good only until the
    // buffer is deleted. The log line comes with EndBufferWrite.
    return record->bytes + offset;
}

void GfxDeviceNull::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    // There is nothing to copy, as the bytes were written in place. A null buffer is logged as
    // ordinal 0.
    Log(Line(GfxDeviceOp::kEndBufferWrite).Object("buffer", GetOrdinal(buffer)).Uint(bytesWritten));
}

void* GfxDeviceNull::BeginBufferWriteThreadSafe(GfxBuffer* buffer, size_t offset, size_t size)
{
    // Null while the device does not offer such writes, so callers have to be ready for it.
    if (!m_ThreadSafeBufferWrites)
        return nullptr;
    return BeginBufferWrite(buffer, offset, size);
}

void GfxDeviceNull::EndBufferWriteThreadSafe(GfxBuffer* buffer, size_t bytesWritten)
{
    EndBufferWrite(buffer, bytesWritten);
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    // The line comes first because the ordinal goes away with the record. Unlinking also has to
    // come before the free, since the neighbours in the list would otherwise point at freed
    // memory.
    Log(Line(GfxDeviceOp::kDeleteBuffer).Object("buffer", record->ordinal));
    UnlinkBuffer(buffer);
    if (record->bytes)
        FreeMemory(record->bytes, kMemGfxDevice);
    DeleteNullRecord(record);
}

const uint8_t* GfxDeviceNull::GetBufferBytes(const GfxBuffer* buffer) const
{
    // Null both for no buffer and for a buffer of size 0. The pointer is the buffer's own memory
    // and shows later writes.
    return buffer ? static_cast<const GfxBufferNull*>(buffer)->bytes : nullptr;
}

void GfxDeviceNull::DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                VertexDeclaration* declaration)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kDrawBuffers);
    line.Object("buffer", GetOrdinal(indices)).Uint(indexSize).Int(streamCount);
    // One pair per stream, buffer ordinal and stride. The strides array may be null, which is
    // logged as 0 for each stream.
    for (int32_t i = 0; i < streamCount; ++i)
        line.Object("buffer", GetOrdinal(vertexStreams[i])).Int(strides ? strides[i] : 0);
    line.Int(rangeCount);
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        line.Uint(range.topology).Uint(range.firstIndexByte).Uint(range.indexCount).Uint(range.baseVertex);
        line.Uint(range.firstVertex).Uint(range.vertexCount).Uint(range.instanceCount).Uint(range.baseInstance);
        // Counts one draw per range: a call with three ranges adds 3, and one with none adds
        // nothing though it is still logged.
        ++m_FrameStats.drawCalls;
    }
    Log(line.Pointer(declaration));
}

void GfxDeviceNull::DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams,
                                        const int32_t* strides, int32_t streamCount, VertexDeclaration* declaration,
                                        GfxPrimitiveType topology, uint32_t argsBufferId, uint32_t argsOffset)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kDrawBuffersIndirect);
    line.Object("buffer", GetOrdinal(indexBuffer)).Int(indexSize).Int(streamCount);
    for (int32_t i = 0; i < streamCount; ++i)
        line.Object("buffer", GetOrdinal(vertexStreams[i])).Int(strides ? strides[i] : 0);
    // The arguments lie in a buffer that is not read here, so an indirect call counts as one draw.
    ++m_FrameStats.drawCalls;
    Log(line.Pointer(declaration).Int(topology).Uint(argsBufferId).Uint(argsOffset));
}

void GfxDeviceNull::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    ++m_FrameStats.drawCalls;
    Log(Line(GfxDeviceOp::kDrawNullGeometry).Int(topology).Int(vertexCount).Int(instanceCount));
}

void GfxDeviceNull::DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset)
{
    // Logs the argument buffer by its ordinal, while the other indirect draws take the buffer's id
    // as a number.
    ++m_FrameStats.drawCalls;
    Log(Line(GfxDeviceOp::kDrawNullGeometryIndirect).Int(topology).Object("buffer", GetOrdinal(args)).Uint(argsOffset));
}

void GfxDeviceNull::DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                            int32_t firstIndex)
{
    ++m_FrameStats.drawCalls;
    Log(Line(GfxDeviceOp::kDrawNullGeometryIndexed).Int(topology).Object("buffer", GetOrdinal(indexBuffer)).Int(indexCount)
            .Int(instanceCount).Int(firstIndex));
}

void GfxDeviceNull::DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                                    uint32_t argsOffset)
{
    ++m_FrameStats.drawCalls;
    Log(Line(GfxDeviceOp::kDrawNullGeometryIndexedIndirect).Int(topology).Object("buffer", GetOrdinal(indexBuffer))
            .Uint(argsBufferId).Uint(argsOffset));
}

void GfxDeviceNull::SetStereoActiveEyeMask(int32_t mask)
{
    // The base class stores the mask, which StereoSupport later reads back to decide the eyes to
    // draw.
    GfxDevice::SetStereoActiveEyeMask(mask);
    Log(Line(GfxDeviceOp::kSetStereoActiveEyeMask).Int(mask));
}

void GfxDeviceNull::SetSinglePassStereo(int32_t mode)
{
    // The base class handles the mode before the line is written, so lines caused by the change
    // stand ahead of this one.
    GfxDevice::SetSinglePassStereo(mode);
    Log(Line(GfxDeviceOp::kSetSinglePassStereo).Int(mode));
}

void GfxDeviceNull::SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kSetSamplers);
    line.Int(stage).Int(count);
    // The entries are logged as whole 64-bit numbers and are not taken apart.
    for (int32_t i = 0; i < count; ++i)
        line.Uint(entries[i]);
    Log(line);
}

void GfxDeviceNull::UpdateConstantBuffer(uint64_t key, const void* data, size_t size)
{
    // The contents go into the log and are not kept. In keys made by StereoSupport the high word
    // is the size, which should match the size passed here.
    Log(Line(GfxDeviceOp::kUpdateConstantBuffer).Uint(key).Data(data, size));
}

void GfxDeviceNull::SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size)
{
    // Takes bare name ids, not the keys with a size in them that UpdateConstantBuffer receives.
    Log(Line(GfxDeviceOp::kSetStereoConstantBuffers).Uint(leftEyeName).Uint(rightEyeName).Uint(name).Uint(size));
}

void GfxDeviceNull::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    // Targets 0 to 7 are accepted. An index outside that range is reported and leaves both the
    // mask and the log untouched.
    if (index < 0 || index > 7)
    {
        LogGfxDeviceError("Random write target index out of bounds", __LINE__);
        return;
    }
    // One bit per target in use: index 3 sets 1 << 3 = 8. Setting the same index again changes
    // nothing in the mask.
    m_RandomWriteTargets |= 1u << index;
    Log(Line(GfxDeviceOp::kSetRandomWriteTargetTexture).Int(index).Uint(texture));
}

void GfxDeviceNull::SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId)
{
    if (index < 0 || index > 7)
    {
        LogGfxDeviceError("Random write target index out of bounds", __LINE__);
        return;
    }
    // Buffers and textures share one mask, so it tells that a target is in use but not by which
    // sort.
    m_RandomWriteTargets |= 1u << index;
    Log(Line(GfxDeviceOp::kSetRandomWriteTargetBuffer).Int(index).Int(bufferId));
}

void GfxDeviceNull::ClearRandomWriteTargets()
{
    // Clears the bits of textures and buffers together; single targets cannot be cleared.
    m_RandomWriteTargets = 0;
    Log(Line(GfxDeviceOp::kClearRandomWriteTargets));
}

void GfxDeviceNull::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (!buffer || !data)
        return;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    const size_t whole = static_cast<size_t>(buffer->desc.size);
    // The same wrap-free test as in BeginBufferWrite, but a bad range is reported as an error. A
    // buffer of size 0 has no bytes and so also ends here.
    if (!record->bytes || offset > whole || size > whole - offset)
    {
        LogGfxDeviceError("SetComputeBufferData: the range lies outside the buffer", __LINE__);
        return;
    }
    std::memcpy(record->bytes + offset, data, size);
    Log(Line(GfxDeviceOp::kSetComputeBufferData).Object("buffer", record->ordinal).Data(data, size).Uint(offset));
}

void GfxDeviceNull::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (!buffer)
        return;
    GfxBufferNull* record = static_cast<GfxBufferNull*>(buffer);
    // Only the separate counter changes; the buffer's contents stay as they are.
    record->counter = value;
    Log(Line(GfxDeviceOp::kSetComputeBufferCounterValue).Object("buffer", record->ordinal).Uint(value));
}

void GfxDeviceNull::CopyComputeBufferCount(GfxBuffer* src, GfxBuffer* dst, uint32_t dstOffset)
{
    if (!src || !dst)
        return;
    const GfxBufferNull* source = static_cast<const GfxBufferNull*>(src);
    GfxBufferNull* destination = static_cast<GfxBufferNull*>(dst);
    // The sum is made in 64 bits because a 32-bit one could wrap for an offset near the top and
    // pass the test. In a 16-byte buffer, offset 12 fits (12 + 4 = 16) and 13 does not. A count
    // that does not fit is not written, but the call is still logged.
    if (destination->bytes && uint64_t(dstOffset) + sizeof(uint32_t) <= dst->desc.size)
        std::memcpy(destination->bytes + dstOffset, &source->counter, sizeof(uint32_t));
    Log(Line(GfxDeviceOp::kCopyComputeBufferCount).Object("buffer", source->ordinal).Object("buffer", destination->ordinal).Uint(dstOffset));
}

void GfxDeviceNull::GetComputeBufferData(GfxBuffer* buffer, void* dest, size_t size, size_t offset)
{
    if (!buffer || !dest)
        return;
    const GfxBufferNull* record = static_cast<const GfxBufferNull*>(buffer);
    const size_t whole = static_cast<size_t>(buffer->desc.size);
    // Tested before the copy, so on a bad range dest keeps its old contents. A successful read
    // adds no log line.
    if (!record->bytes || offset > whole || size > whole - offset)
    {
        LogGfxDeviceError("GetComputeBufferData: the range lies outside the buffer", __LINE__);
        return;
    }
    std::memcpy(dest, record->bytes + offset, size);
}

void GfxDeviceNull::CopyTexture(TextureID src, TextureID dst)
{
    // Nothing is copied, as the device keeps no pixels, and the record of the destination stays as
    // its last upload made it.
    Log(Line(GfxDeviceOp::kCopyTexture).Uint(src).Uint(dst));
}

void GfxDeviceNull::CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip)
{
    Log(Line(GfxDeviceOp::kCopyTextureElement).Uint(src).Int(srcElement).Int(srcMip).Uint(dst).Int(dstElement).Int(dstMip));
}

void GfxDeviceNull::CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width,
                                      int32_t height, TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    // The source fields come first and the destination fields after the shared width and height,
    // in the order of the parameters. The region is not checked against the recorded sizes.
    Log(Line(GfxDeviceOp::kCopyTextureRegion)
            .Uint(src)
            .Int(srcElement)
            .Int(srcMip)
            .Int(srcX)
            .Int(srcY)
            .Int(width)
            .Int(height)
            .Uint(dst)
            .Int(dstElement)
            .Int(dstMip)
            .Int(dstX)
            .Int(dstY));
}

void GfxDeviceNull::GenerateMips(RenderSurfaceHandle surface)
{
    // Kept as a named line because Surface() takes it by reference.
    GfxNullLogLine line = Line(GfxDeviceOp::kGenerateMips);
    Log(Surface(line, surface.object));
}

void GfxDeviceNull::SyncPendingJobs()
{
    // The base class finishes the pending work first, so the line marks the point where it is
    // done.
    GfxDevice::SyncPendingJobs();
    Log(Line(GfxDeviceOp::kSyncPendingJobs));
}

void GfxDeviceNull::ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kResolveColorSurface);
    // The result can be dropped, since Surface() adds to the line it was given. Source before
    // destination is the order in which the log is read.
    Surface(line, src);
    Log(Surface(line, dst));
}

void GfxDeviceNull::ResolveDepthSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    GfxNullLogLine line = Line(GfxDeviceOp::kResolveDepthSurface);
    Surface(line, src);
    Log(Surface(line, dst));
}

void GfxDeviceNull::BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                                     const RectInt& dstRect)
{
    // The fields run source, slice, rectangle and then the same for the destination, so both
    // halves of the line have the same shape.
    GfxNullLogLine line = Line(GfxDeviceOp::kBlitDepthSurface);
    Surface(line, src).Int(srcSlice);
    Rect(line, srcRect);
    Surface(line, dst).Int(dstSlice);
    Log(Rect(line, dstRect));
}

void GfxDeviceNull::DiscardContents(RenderSurfaceHandle& surface)
{
    // The load action is really changed on the surface, not just logged. An empty handle is
    // allowed and is logged as null.
    if (surface.object)
        surface.object->loadAction = kLoadActionDontCare;
    GfxNullLogLine line = Line(GfxDeviceOp::kDiscardContents);
    Log(Surface(line, surface.object));
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderColorSurface(int32_t index)
{
    // No colour target means the back buffer counts as target 0, and other indices give null. With
    // targets set, the index is checked against their count, and an entry can still be null after
    // its surface was destroyed.
    if (m_Targets.colorCount == 0)
        return index == 0 ? m_BackBufferColor : nullptr;
    return index >= 0 && index < m_Targets.colorCount ? m_Targets.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderDepthSurface()
{
    // The back buffer's depth is used only when neither colour nor depth is set. Colour targets
    // without depth give null, and a depth-only setup gives its own depth surface.
    return m_Targets.colorCount == 0 && !m_Targets.depth ? m_BackBufferDepth : m_Targets.depth;
}

int32_t GfxDeviceNull::GetActiveRenderTargetCount()
{
    // At least 1, in line with GetActiveRenderColorSurface giving the back buffer for index 0.
    return m_Targets.colorCount == 0 ? 1 : m_Targets.colorCount;
}

size_t GfxDeviceNull::GetRenderSurfaceStructSize(bool /*colorSurface*/)
{
    // Has to be the size of the derived type: the creation methods write the ordinal, which lies
    // behind the base part.
    return sizeof(RenderSurfaceNull);
}

bool GfxDeviceNull::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GraphicsFormat format)
{
    uint32_t ordinal = 0;
    const bool created = NextCreation(GfxNullObjectKind::kSurface, ordinal);
    // Written on failure too, where it is 0, so the field does not keep an old value.
    static_cast<RenderSurfaceNull*>(surface)->ordinal = ordinal;
    // Only created surfaces are listed, so a failed one has no ordinal when it is logged later.
    if (created)
        m_Surfaces.push_back(surface);
    GfxNullLogLine line = Line(GfxDeviceOp::kCreateColorRenderSurfacePlatform);
    line.Uint(surface->textureID).Uint(surface->width).Uint(surface->height).Uint(surface->samples).Uint(surface->flags).Int(format);
    Log(created ? line.Object("surface", ordinal) : line.Word("failed"));
    return created;
}

bool GfxDeviceNull::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    uint32_t ordinal = 0;
    // Colour and depth surfaces share one counter and one countdown, so their ordinals run on
    // together in order of creation.
    const bool created = NextCreation(GfxNullObjectKind::kSurface, ordinal);
    static_cast<RenderSurfaceNull*>(surface)->ordinal = ordinal;
    if (created)
        m_Surfaces.push_back(surface);
    GfxNullLogLine line = Line(GfxDeviceOp::kCreateDepthRenderSurfacePlatform);
    line.Uint(surface->textureID).Uint(surface->width).Uint(surface->height).Uint(surface->samples).Uint(surface->flags).Int(format);
    Log(created ? line.Object("surface", ordinal) : line.Word("failed"));
    return created;
}

void GfxDeviceNull::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // The surface is taken out of the active targets so that the getters cannot return it
    // afterwards. The count stays the same, leaving a null entry in its place.
    for (int32_t i = 0; i < m_Targets.colorCount; ++i)
    {
        if (m_Targets.color[i] == surface)
            m_Targets.color[i] = nullptr;
    }
    if (m_Targets.depth == surface)
        m_Targets.depth = nullptr;
    GfxNullLogLine line = Line(GfxDeviceOp::kDestroyRenderSurfacePlatform);
    // Logged before the removal below, because Surface() finds the ordinal through the list;
    // afterwards the surface would show up as an unknown one.
    Log(Surface(line, surface));
    for (size_t i = 0; i < m_Surfaces.size(); ++i)
    {
        if (m_Surfaces[i] == surface)
        {
            m_Surfaces[i] = m_Surfaces.back();
            m_Surfaces.pop_back();
            break;
        }
    }
}

void GfxDeviceNull::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width,
                                    int32_t height, GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // The record keeps size, format and mip count, while the pixels are only passed to the log. An
    // upload is what first gives a texture its record.
    RecordTexture(texture, dimension, width, height, 1, format, mipCount, m_Textures);
    Log(Line(GfxDeviceOp::kUploadTexture2D).Uint(texture).Int(dimension).Data(data, size).Int(width).Int(height)
            .Int(format).Int(mipCount).Uint(flags));
}

void GfxDeviceNull::UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y,
                                           int32_t width, int32_t height, GraphicsFormat format, int32_t mip)
{
    // A partial upload leaves the record alone, since the size and format of the whole texture do
    // not change.
    Log(Line(GfxDeviceOp::kUploadTextureSubData2D).Uint(texture).Int(dimension).Data(data, size).Int(x).Int(y).Int(width)
            .Int(height).Int(format).Int(mip));
}

void GfxDeviceNull::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                                      int32_t mipCount, uint32_t flags)
{
    // Faces are square, so one size serves as width and height, and the six faces are recorded as
    // depth.
    RecordTexture(texture, 4, faceSize, faceSize, 6, format, mipCount, m_Textures);
    Log(Line(GfxDeviceOp::kUploadTextureCube).Uint(texture).Data(data, size).Int(faceSize).Int(format).Int(mipCount)
            .Uint(flags));
}

void GfxDeviceNull::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                                    GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // The one upload whose recorded depth is a real third dimension and not a number of layers.
    RecordTexture(texture, 3, width, height, depth, format, mipCount, m_Textures);
    Log(Line(GfxDeviceOp::kUploadTexture3D).Uint(texture).Data(data, size).Int(width).Int(height).Int(depth).Int(format)
            .Int(mipCount).Uint(flags));
}

void GfxDeviceNull::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                                         GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // The slice count takes the place of the depth.
    RecordTexture(texture, 5, width, height, slices, format, mipCount, m_Textures);
    Log(Line(GfxDeviceOp::kUploadTexture2DArray).Uint(texture).Data(data, size).Int(width).Int(height).Int(slices).Int(format)
            .Int(mipCount).Uint(flags));
}

void GfxDeviceNull::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes,
                                           GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // Counted in faces: 3 cubes are recorded with a depth of 18, while the log line holds the 3 as
    // passed.
    RecordTexture(texture, 6, faceSize, faceSize, cubes * 6, format, mipCount, m_Textures);
    Log(Line(GfxDeviceOp::kUploadTextureCubeArray).Uint(texture).Data(data, size).Int(faceSize).Int(cubes).Int(format)
            .Int(mipCount).Uint(flags));
}

void GfxDeviceNull::DeleteTexture(TextureID texture)
{
    GfxResourceIDMap& map = GetTextureIdMap();
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        // Only ids recorded by this device are cleared from the map. For any other id the loop
        // finds nothing and the call is just logged.
        if (m_Textures[i] != texture)
            continue;
        if (TextureRecordNull* record = static_cast<TextureRecordNull*>(map.GetResource(texture)))
            DeleteNullRecord(record);
        // The entry is cleared right after the record is freed, so that a later upload under this
        // id makes a new record instead of writing to the old one.
        map.SetResource(texture, nullptr);
        m_Textures[i] = m_Textures.back();
        m_Textures.pop_back();
        // The search can stop here, as RecordTexture lists an id only when it makes a new record
        // for it.
        break;
    }
    Log(Line(GfxDeviceOp::kDeleteTexture).Uint(texture));
}
