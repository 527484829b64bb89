#pragma once
// Grab passes: a grab pass draws nothing but copies what was rendered so far
// into a temporary texture that later passes read under the grab name
// ("_GrabTexture" by default). Render loops prepare a camera's grabs before
// drawing and bind them as the passes are applied; without a camera's grab
// state a grab happens on the spot. Main-thread only, no locks.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Pass;
struct RenderSurfaceBase;
struct ShaderPassContext;

// One grab of one name for one run of a render loop.
struct GrabRecord
{
    explicit GrabRecord(MemLabelId label) : properties(label) {}

    enum Flags : uint8_t
    {
        kDefaultName = 1 << 0,
        // A declared name: already copied (by this record or another camera
        // loop in this frame).
        kCopied = 1 << 1,
    };

    ShaderPropertySheet properties;
    RenderSurfaceBase* targetSurface = nullptr;
    RenderTextureDesc textureDesc;
    int32_t rect[4] = {};
    uint8_t flags = 0;
};

// The grabs of one run of a render loop, by grab name.
class CameraGrabState
{
public:
    explicit CameraGrabState(MemLabelId label);
    ~CameraGrabState();
    CameraGrabState(const CameraGrabState&) = delete;
    CameraGrabState& operator=(const CameraGrabState&) = delete;

    GrabRecord* Find(int32_t name) const;
    // A new record under the state's label, kept in name order.
    GrabRecord& Add(int32_t name);
    size_t GetRecordCount() const { return m_Records.size(); }

private:
    struct Entry
    {
        int32_t name;
        GrabRecord* record;
    };
    MemLabelId m_Label;
    dynamic_array<Entry> m_Records;
};

namespace GrabPasses
{
// The description of a grab texture for the camera: the active render
// texture's size, samples, dimension and format, else the camera's pixel
// rectangle and default colour format.
RenderTextureDesc GetGrabTextureDesc(const Camera& camera);
// The temporary texture for the name, copying the camera's rectangle into it
// when asked; alreadyGrabbed tells a declared name grabbed earlier this frame.
RenderTexture* ObtainGrabTexture(const Camera& camera, ShaderPropertyID name, bool isDefault, bool copyNow, bool& alreadyGrabbed);
// Prepares the record of the pass's grab; whether a grab texture exists.
bool GrabForCamera(CameraGrabState& state, const Pass& pass, const Camera& camera);
// Copies when still needed and binds the texture into the context (-1: the default name).
void BindCameraGrab(ShaderPropertyID name, ShaderPassContext& context, CameraGrabState& state);
// Grabs now for the render manager's current camera and binds into the context.
void GrabNow(ShaderPropertyID name, ShaderPassContext& context);
// Gives back every grab texture (a camera's clean-up after rendering).
void ReleaseTemporaries();
// Forgets the grab textures without giving them back (graphics shutdown).
void Reset();
// The binder that applying a grab pass calls.
void BindGrabPass(const Pass& pass, ShaderPassContext& context, CameraGrabState* state);
} // namespace GrabPasses
