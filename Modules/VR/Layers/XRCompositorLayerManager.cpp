/*
 * Keeps a pool of compositor layers and hands their textures and poses to the VR plug-in.
 * Configure sizes the pool, Register gives the requested layers their textures while registration
 * is open, and after that callers fetch a texture with GetLayerTexture, render into it, and name
 * it again in UpdateLayer along with a pose. Submit then sends the current texture and pose of the
 * registered layers. Indices from m_RegisteredCount upwards are refused, and that count returns to
 * 0 when a registration fails part way.
 */
#include "Modules/VR/Layers/XRCompositorLayerManager.h"
#include <cstring>
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Modules/VR/Layers/XRCompositorLayerManager.cpp";
constexpr uint32_t kLayerTextureHideFlags = 61;
constexpr uint32_t kLayerTextureFlags = 130;

void LogLayerWarning(const core::string& message, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, line));
}

void LogLayerError(const core::string& message, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// Only these four values differ between layers; XRCompositorLayer::Configure compares the same
// four, plus the texture count, to decide whether the textures can be kept.
RenderTextureDesc LayerTextureDesc(int32_t width, int32_t height, int32_t samples, int32_t colorFormat)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = samples;
    desc.volumeDepth = 1;
    desc.mipCount = -1;
    desc.colorFormat = colorFormat;
    desc.depthFormat = kDepthFormatNone;
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.xrUsage = 0;
    desc.flags = kLayerTextureFlags;
    return desc;
}
} // namespace

// ---- XRCompositorLayer ----

RenderTexture* XRCompositorLayer::GetTexture(int32_t index) const
{
    // An id of 0 marks an empty slot. The object is looked up again on each call, so a destroyed
    // texture gives null, not a stale pointer.
    if (index < 0 || index >= kMaxTextures || m_Textures[index] == 0)
        return nullptr;
    return dynamic_cast<RenderTexture*>(Object::IDToPointer(m_Textures[index]));
}

bool XRCompositorLayer::Configure(const XRCompositorLayerRequestEntry& entry, int32_t colorFormat, int32_t textureCount, int32_t layerIndex)
{
    if (textureCount > kMaxTextures)
    {
        LogLayerWarning("XRCompositorLayer: Too many RenderTextures requested for layer.", __LINE__);
        textureCount = kMaxTextures;
    }
    if (entry.width == m_Width && entry.height == m_Height && entry.samples == m_Samples && colorFormat == m_ColorFormat &&
        textureCount == m_TextureCount)
        return true;
    ReleaseTextures();
    m_Width = entry.width;
    m_Height = entry.height;
    m_Samples = entry.samples;
    m_ColorFormat = colorFormat;
    m_TextureCount = textureCount;
    for (int32_t i = 0; i < textureCount; ++i)
    {
        RenderTexture* texture = NewRenderTextureObject(4, kMemBaseObject);
        if (!texture)
        {
            LogLayerError(Format("XRCompositorLayer: Failed to create compositor layer texture (layer %d, RT %d).", layerIndex, i), __LINE__);
            ReleaseTextures();
            return false;
        }
        texture->Reset();
        texture->SetRenderTextureDesc(LayerTextureDesc(entry.width, entry.height, entry.samples, colorFormat));
        texture->SetHideFlags(kLayerTextureHideFlags);
        texture->SetName(Format("XRLayer_idx%d_buf%d", layerIndex, i).c_str());
        // Recorded before Create so that ReleaseTextures can find and destroy this texture if
        // Create fails.
        m_Textures[i] = texture->GetInstanceID();
        if (!texture->Create())
        {
            ReleaseTextures();
            return false;
        }
    }
    ResetPose();
    return true;
}

// Advances first and then returns, so with 3 textures the first call after a new configuration
// gives index 1, then 2, then 0; with one texture it is always index 0. The texture returned
// becomes the current one, which Update expects and FillSubmission sends.
RenderTexture* XRCompositorLayer::NextTexture()
{
    if (m_TextureCount <= 0)
    {
        LogLayerError("XRCompositorLayer: No RenderTextures allocated yet for layer.", __LINE__);
        return nullptr;
    }
    m_CurrentTexture = (m_CurrentTexture + 1) % m_TextureCount;
    RenderTexture* texture = GetTexture(m_CurrentTexture);
    if (!texture)
        LogLayerError("XRCompositorLayer: Layer has null RenderTexture in list.", __LINE__);
    return texture;
}

void XRCompositorLayer::Update(const XRCompositorLayerUpdate& request, int32_t layerIndex)
{
    m_Flag = request.flag;
    m_Position = request.position;
    m_Scale = request.scale;
    m_Rotation = request.rotation;
    m_Kind = request.kind;
    // A mismatch is only logged: the pose above is already stored, and the submission still uses
    // the current texture.
    if (request.texture != GetTexture(m_CurrentTexture))
        LogLayerWarning(Format("XRCompositorLayer: Incorrect target texture for layer index (%d) in update layer request.", layerIndex), __LINE__);
}

// Clears the ids even where the object is already gone, so a second call finds nothing to do.
void XRCompositorLayer::ReleaseTextures()
{
    for (int32_t& id : m_Textures)
    {
        if (RenderTexture* texture = id ? dynamic_cast<RenderTexture*>(Object::IDToPointer(id)) : nullptr)
            DestroySingleObject(texture);
        id = 0;
    }
}

void XRCompositorLayer::ResetToDefaults()
{
    // Must come before the assignment, which overwrites the ids and would leave the textures
    // without an owner.
    ReleaseTextures();
    *this = XRCompositorLayer();
}

void XRCompositorLayer::ResetPose()
{
    m_CurrentTexture = 0;
    m_Kind = 1;
    m_Position = Vector3f(0, 0, -1.5f);
    m_Scale = Vector3f(1, 1, 1);
    m_Rotation = Quaternionf(0, 0, 0, 1);
    m_Flag = 0;
}

void XRCompositorLayer::FillSubmission(XRCompositorLayerSubmission& out) const
{
    // Clears the padding bytes too, which go to the plug-in with the rest.
    std::memset(&out, 0, sizeof(out));
    RenderTexture* texture = GetTexture(m_CurrentTexture);
    // The submission still goes out when the texture is missing, with a null pointer in its place.
    out.nativeTexture = texture ? texture->GetNativeTexturePtr() : nullptr;
    out.position[0] = m_Position.x;
    out.position[1] = m_Position.y;
    out.position[2] = m_Position.z;
    out.scale[0] = m_Scale.x;
    out.scale[1] = m_Scale.y;
    out.scale[2] = m_Scale.z;
    out.rotation[0] = m_Rotation.x;
    out.rotation[1] = m_Rotation.y;
    out.rotation[2] = m_Rotation.z;
    out.rotation[3] = m_Rotation.w;
    out.kind = m_Kind;
    out.flag = m_Flag;
}

// ---- XRCompositorLayerManager ----

XRCompositorLayerManager::XRCompositorLayerManager() :
    m_Layers(kMemDynamicArray), m_Submissions(kMemDynamicArray), m_ColorFormats(kMemDynamicArray)
{
    Reset();
}

// XRCompositorLayer has no destructor of its own, so its textures must be released before the
// array goes.
XRCompositorLayerManager::~XRCompositorLayerManager()
{
    ReleaseAllTextures();
}

void XRCompositorLayerManager::ReleaseAllTextures()
{
    for (XRCompositorLayer& layer : m_Layers)
        layer.ReleaseTextures();
}

// The layer slots stay in the array, emptied, but with m_MaxLayers at 0 no layer can be registered
// until Configure is called.
void XRCompositorLayerManager::Reset()
{
    for (XRCompositorLayer& layer : m_Layers)
        layer.ResetToDefaults();
    m_RegisteredCount = 0;
    m_MaxLayers = 0;
    m_TexturesPerLayer = 1;
    m_RegistrationOpen = false;
    m_ColorFormats.clear();
}

void XRCompositorLayerManager::Configure(int32_t maxLayers, int32_t texturesPerLayer)
{
    if (maxLayers < 0)
        maxLayers = 0;
    // Layers beyond the new count go with their textures.
    for (int32_t i = maxLayers; i < static_cast<int32_t>(m_Layers.size()); ++i)
        m_Layers[i].ReleaseTextures();
    // Layers that were already there keep their textures and pose; just the added slots are set to
    // an empty layer, so that ReleaseTextures finds ids of 0 in them.
    const size_t previous = m_Layers.size();
    m_Layers.resize(static_cast<size_t>(maxLayers));
    for (size_t i = previous; i < m_Layers.size(); ++i)
        m_Layers[i] = XRCompositorLayer();
    // Same length as m_Layers, so Submit can use one index for both arrays.
    m_Submissions.resize_zeroed(static_cast<size_t>(maxLayers));
    m_MaxLayers = maxLayers;
    if (texturesPerLayer < 1 || texturesPerLayer > XRCompositorLayer::kMaxTextures)
    {
        LogLayerWarning(Format("XRCompositorLayerManager: Requested layer RenderTexture count (%d) is invalid, reset to 1.", texturesPerLayer),
                        __LINE__);
        // A count outside 1 to 3 falls back to 1, not to the nearest limit: 5 gives 1.
        texturesPerLayer = 1;
    }
    m_TexturesPerLayer = texturesPerLayer;
    m_ColorFormats.clear();
    m_ColorFormats.push_back(kDefaultColorFormat);
}

// Writes two values, so out needs room for both. The fallback format covers the time between Reset
// and Configure, when no formats are listed.
void XRCompositorLayerManager::GetLimits(int32_t* out) const
{
    if (!out)
        return;
    out[0] = m_MaxLayers;
    out[1] = m_ColorFormats.empty() ? kDefaultColorFormat : m_ColorFormats[0];
}

// Limits the count first by the request array, then by m_MaxLayers: a count of 5 with 4 entries
// and 3 supported layers becomes 4, then 3. Negative counts become 0. When a later step fails,
// layers already configured keep their new textures but the registered count drops to 0, so none
// of them is updated or submitted.
bool XRCompositorLayerManager::Register(const XRCompositorLayerRegistration& request, int32_t count, const VRPluginDevice& plugin)
{
    if (!m_RegistrationOpen)
    {
        LogLayerError("XRCompositorLayerManager: Not valid time for layer registration.", __LINE__);
        return false;
    }
    const int32_t length = request.entries ? request.length : 0;
    if (count > length)
    {
        LogLayerWarning(Format("XRCompositorLayerManager: More layers requested (%d) to be registered than in the registration array (%d).", count, length),
                        __LINE__);
        count = length;
    }
    if (count > m_MaxLayers)
    {
        LogLayerWarning(Format("XRCompositorLayerManager: More layers requested (%d) to be registered than manager supports (%d).", count, m_MaxLayers),
                        __LINE__);
        count = m_MaxLayers;
    }
    if (count < 0)
        count = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const XRCompositorLayerRequestEntry& entry = request.entries[i];
        if (entry.colorFormatIndex < 0 || entry.colorFormatIndex >= static_cast<int32_t>(m_ColorFormats.size()))
        {
            LogLayerError(Format("XRCompositorLayerManager: Invalid color format index (%d) in registration request index #%d.", entry.colorFormatIndex, i),
                          __LINE__);
            m_RegisteredCount = 0;
            return false;
        }
        if (!m_Layers[i].Configure(entry, m_ColorFormats[entry.colorFormatIndex], m_TexturesPerLayer, i))
        {
            m_RegisteredCount = 0;
            return false;
        }
    }
    // A plug-in without this callback is taken to accept. The count is stored only afterwards, so
    // a refused registration is not submitted.
    if (plugin.layerRegistrationAccepted && !plugin.layerRegistrationAccepted(count))
    {
        m_RegisteredCount = 0;
        return false;
    }
    m_RegisteredCount = count;
    return true;
}

void XRCompositorLayerManager::UpdateLayer(int32_t index, const XRCompositorLayerUpdate& request)
{
    if (index < 0 || index >= m_RegisteredCount)
    {
        LogLayerWarning(Format("XRCompositorLayerManager: Invalid layer index (%d) in update layer request.", index), __LINE__);
        return;
    }
    m_Layers[index].Update(request, index);
}

// Each valid call moves the layer on to its next texture, so calling it twice in a frame skips
// one.
RenderTexture* XRCompositorLayerManager::GetLayerTexture(int32_t index)
{
    if (index < 0 || index >= m_RegisteredCount)
    {
        LogLayerError(Format("XRCompositorLayerManager: Invalid layer index (%d) for texture request.", index), __LINE__);
        return nullptr;
    }
    return m_Layers[index].NextTexture();
}

void XRCompositorLayerManager::Submit(const VRPluginDevice& plugin)
{
    if (m_RegisteredCount < 1 || !plugin.submitLayers)
        return;
    for (int32_t k = 0; k < m_RegisteredCount; ++k)
        m_Layers[k].FillSubmission(m_Submissions[k]);
    plugin.submitLayers(m_Submissions.data(), m_RegisteredCount);
}
