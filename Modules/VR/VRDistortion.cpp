/*
 * Builds and draws the meshes that warp the eye images for the headset's lenses. The plug-in
 * supplies a grid of positions and texture coordinates per eye, which become two meshes,
 * optionally joined into one for a texture that holds both eyes side by side. A prepare call must
 * come before the matching draw call, since drawing only uses what it finds and skips what is
 * missing. The shader, material and meshes live in one resources record, which is filled on
 * demand, refreshed when the plug-in reports a change, and emptied by Release.
 */
#include "Modules/VR/VRDistortion.h"
#include <cstdint>
#include <limits>
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr const char* kSourceFile = "Modules/VR/VRDistortion.cpp";
constexpr const char* kDistortionShaderName = "Hidden/VR/Internal-VRDistortion";
constexpr uint32_t kMaterialHideFlags = 125;
constexpr uint32_t kMeshHideFlags = 61;
// A grid side of 0 in the device record.
constexpr int32_t kDefaultGridSide = 40;
constexpr uint32_t kPositionAndUVChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);

ShaderPropertyID MainTexID()
{
    // Looked up once, on the first call, and reused for every draw.
    static const ShaderPropertyID id = PropertyIDFromName("_MainTex");
    return id;
}

// Only 0 selects the default; a negative side passes through and is refused by BuildMesh.
int32_t GridSide(int32_t side)
{
    return side == 0 ? kDefaultGridSide : side;
}

Material* ResolveMaterial(const VRDistortionResources& resources)
{
    // The record holds an ID, so a material destroyed elsewhere resolves to null and
    // PrepareMaterial makes a new one.
    return PPtr<Material>::FromInstanceID(resources.materialInstanceID).Resolve();
}

// Hidden from the start, so that even a mesh whose grid was refused is never saved or shown.
Mesh* NewDistortionMesh()
{
    Mesh* mesh = NewRegisteredObject<Mesh>(kMemBaseObject);
    mesh->Reset();
    mesh->SetHideFlags(kMeshHideFlags);
    return mesh;
}

void DestroyMesh(Mesh*& mesh)
{
    if (mesh)
        DestroySingleObject(mesh);
    mesh = nullptr;
}

// The shader and material ready; whether the plug-in reports a change of its grids.
bool PrepareMaterial(VRDistortionResources& resources, const VRPluginDevice& device)
{
    // A shader that was not found is looked up again on the next prepare.
    if (!resources.shader)
        resources.shader = FindBuiltinShaderByName(kDistortionShaderName);
    Material* material = ResolveMaterial(resources);
    if (!material && resources.shader)
    {
        material = Material::CreateMaterial(resources.shader, kMaterialHideFlags);
        resources.materialInstanceID = material ? material->GetInstanceID() : 0;
    }
    // Asked on every prepare, after the material exists, so the plug-in can be given it. The
    // material may still be null if the shader or its creation failed.
    return device.takeDistortionChanged && device.takeDistortionChanged(material);
}

// Both eye meshes, made when missing or after a reported change.
void PrepareEyeMeshes(VRDistortionResources& resources, const VRPluginDevice& device, bool changed, bool rightHalfOffset, float uDivisor)
{
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Mesh*& mesh = resources.eyeMeshes[eye];
        // Destroying the mesh clears the slot through the reference, so the code below rebuilds it
        // in the same pass.
        if (mesh && changed)
            DestroyMesh(mesh);
        if (mesh)
            continue;
        // The slot is filled even if BuildMesh refuses the grid, so the next attempt waits for a
        // reported change or a Release.
        mesh = NewDistortionMesh();
        VRDistortion::BuildMesh(device, eye, *mesh, rightHalfOffset, uDivisor);
    }
}

// One mesh drawn with the texture as "_MainTex", upside down where the
// texture is read flipped for the target.
void DrawMesh(Material& material, Mesh& mesh, RenderTexture* texture, RenderTexture* target)
{
    const ShaderPropertyID mainTex = MainTexID();
    material.SetTexture(mainTex, texture);
    // The scale of -1 and offset of 1 turn v into 1 - v, so a v of 0.25 reads at 0.75.
    if (NeedsBlitFlip(texture, target))
        material.SetTextureScaleAndOffset(mainTex, 1.0f, -1.0f, 0.0f, 1.0f);
    else
        material.SetTextureScaleAndOffset(mainTex, 1.0f, 1.0f, 0.0f, 0.0f);
    const int32_t channels = material.SetPassInShader(0, 0);
    // A negative channel mask means that the pass could not be set, and nothing is drawn.
    if (channels >= 0)
    {
        GfxDevice& device = GetGfxDevice();
        // Captured before the orthographic matrix replaces the device's current matrices.
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
        DrawMeshWithMatrix(uint32_t(channels), mesh, -1, Matrix4x4f::identity);
    }
    // Done even when the pass failed, so the material does not go on referring to the eye texture
    // after the draw.
    material.SetTexture(mainTex, nullptr);
}
} // namespace

// Asks the plug-in for one eye's grid and writes it into the mesh. Returns false, with the mesh
// unchanged and an error logged, when a side is negative or a count does not fit in 32 bits.
// rightHalfOffset and uDivisor fit the texture coordinates to a texture shared by both eyes.
bool VRDistortion::BuildMesh(const VRPluginDevice& device, int32_t eye, Mesh& mesh, bool rightHalfOffset, float uDivisor)
{
    const int32_t columns = GridSide(device.distortionColumns), rows = GridSide(device.distortionRows);
    // Counted in 64 bits so that the limit check sees the true product: 50000 x 50000 is
    // 2500000000, beyond the int32_t maximum.
    const int64_t vertexCount = int64_t(columns) * int64_t(rows);
    // Each grid cell is two triangles, six indices. The default 40 x 40 grid has 1600 vertices and
    // 39 * 39 * 6 = 9126 indices; a single row or column has no cells and gives 0.
    const int64_t indexCount = columns > 0 && rows > 0 ? int64_t(columns - 1) * int64_t(rows - 1) * 6 : 0;
    if (columns < 0 || rows < 0 || vertexCount > std::numeric_limits<int32_t>::max() || indexCount > std::numeric_limits<int32_t>::max())
    {
        SubmitLogEntry(MakeLogEntry(Format("The VR distortion mesh grid of %d x %d vertices is invalid.", columns, rows).c_str(), kLogModeError,
                                    kSourceFile, __LINE__));
        return false;
    }
    // Two floats per vertex, for both positions and texture coordinates; the plug-in writes
    // straight into these buffers.
    dynamic_array<float> positions(size_t(vertexCount) * 2, kMemTempAlloc);
    dynamic_array<float> uvs(size_t(vertexCount) * 2, kMemTempAlloc);
    dynamic_array<int32_t> indices(size_t(indexCount), kMemTempAlloc);
    if (device.getDistortionMesh)
        device.getDistortionMesh(eye, columns, rows, positions.data(), uvs.data(), indices.data());

    mesh.SetName("DistortMesh");
    mesh.Reset();
    mesh.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh.SetHideFlags(kMeshHideFlags);
    mesh.ResizeVertices(uint32_t(vertexCount), kPositionAndUVChannels);
    // Fetched after ResizeVertices, because resizing sets up the storage these pointers lead into.
    const VertexData& data = mesh.GetVertexData();
    const StridedChannel position = data.GetChannelPointer(kShaderChannelPosition);
    const StridedChannel uv = data.GetChannelPointer(kShaderChannelTexCoord0);
    const float screenOffset = eye == 1 ? 0.5f : 0.0f;
    const float uOffset = eye == 1 && rightHalfOffset ? 0.5f : 0.0f;
    for (int64_t i = 0; i < vertexCount; ++i)
    {
        float* p = reinterpret_cast<float*>(position.pointer + size_t(i) * position.stride);
        // Squeezes each eye into its half in x: 0.5 becomes 0.25 for the left eye and 0.75 for the
        // right.
        p[0] = positions[size_t(i) * 2] * 0.5f + screenOffset;
        p[1] = positions[size_t(i) * 2 + 1];
        p[2] = 0.0f;
        float* t = reinterpret_cast<float*>(uv.pointer + size_t(i) * uv.stride);
        // With a divisor of 2 and the right-half offset, a u of 0.5 reads at 0.25 for the left eye
        // and 0.75 for the right. With a divisor of 1 and no offset, u is unchanged.
        t[0] = uvs[size_t(i) * 2] / uDivisor + uOffset;
        t[1] = uvs[size_t(i) * 2 + 1];
    }
    mesh.SetSubMeshCount(1);
    mesh.SetSubMeshIndices(indices.data(), uint32_t(indexCount), 0, kMeshTopologyTriangles, 0, 0);
    mesh.MarkModified(kPositionAndUVChannels, false);
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return true;
}

// For one texture per eye: the coordinates span the whole texture, so there is no offset and the
// divisor is 1.
void VRDistortion::PrepareMeshes(VRDistortionResources& resources, const VRPluginDevice& device)
{
    PrepareEyeMeshes(resources, device, PrepareMaterial(resources, device), false, 1.0f);
}

// For one texture with both eyes side by side. The eye meshes are rebuilt only when needed, but
// they are combined anew on every call.
void VRDistortion::PrepareCombinedMesh(VRDistortionResources& resources, const VRPluginDevice& device)
{
    // Stored because both the combined mesh and the eye meshes depend on this one answer.
    const bool changed = PrepareMaterial(resources, device);
    if (changed)
        DestroyMesh(resources.combinedMesh);
    PrepareEyeMeshes(resources, device, changed, true, 2.0f);
    if (!resources.combinedMesh)
    {
        resources.combinedMesh = NewDistortionMesh();
        resources.combinedMesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    }
    CombineInstance eyes[2];
    for (int32_t eye = 0; eye < 2; ++eye)
        eyes[eye].mesh = resources.eyeMeshes[eye];
    MeshCombiner::CombineMeshes(eyes, 2, *resources.combinedMesh, true, false);
}

// The target becomes active first and stays so, even when no material or mesh is there to draw.
// Each eye is drawn with its own texture, and a missing mesh skips just that eye.
void VRDistortion::Draw(VRDistortionResources& resources, RenderTexture* left, RenderTexture* right, RenderTexture* target)
{
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    Material* material = ResolveMaterial(resources);
    if (!material)
        return;
    RenderTexture* textures[2] = {left, right};
    for (int32_t eye = 0; eye < 2; ++eye)
        if (resources.eyeMeshes[eye])
            DrawMesh(*material, *resources.eyeMeshes[eye], textures[eye], target);
}

// Both eyes go out in one draw, since the combined mesh already covers both halves of the target
// and of the texture.
void VRDistortion::DrawCombined(VRDistortionResources& resources, RenderTexture* texture, RenderTexture* target)
{
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    Material* material = ResolveMaterial(resources);
    if (material && resources.combinedMesh)
        DrawMesh(*material, *resources.combinedMesh, texture, target);
}

// Returns the record to its empty state, so it can be called twice and a later prepare starts
// over. The built-in shader is only forgotten, not destroyed, because the record merely looked it
// up.
void VRDistortion::Release(VRDistortionResources& resources)
{
    if (Material* material = ResolveMaterial(resources))
        DestroySingleObject(material);
    resources.materialInstanceID = 0;
    for (Mesh*& mesh : resources.eyeMeshes)
        DestroyMesh(mesh);
    DestroyMesh(resources.combinedMesh);
    resources.shader = nullptr;
}
