#pragma once
// The renderer of one batch of a batch renderer group (renderer type 13): the
// mesh and material its instances draw with and where the batch sits in its
// group. It never joins the renderer scene; its group lists it for culling.
#include <cstdint>
#include "Runtime/Graphics/BaseRenderer.h"

class Mesh;
class ShaderPropertySheet;

// The memory pool the batch renderers come from holds bubbles of this size.
constexpr uint32_t kInstancedMeshRendererBubbleSize = 328;

class InstancedMeshRenderer : public BaseRenderer
{
public:
    // Takes one reference on the sheet (may be null).
    InstancedMeshRenderer(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, ShaderPropertySheet* properties, int32_t groupIndex,
                          int32_t batchIndex);
    ~InstancedMeshRenderer() override;

    // Batches are turned into nodes by their group's builders only.
    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeAddContext&) override { return -1; }
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int32_t) const override { return m_Material; }
    bool ShouldBeInRendererScene() const override { return false; }

    Mesh* GetMesh() const { return m_Mesh; }
    int32_t GetSubMesh() const { return m_SubMesh; }
    ShaderPropertySheet* GetInstanceProperties() const { return m_Properties; }
    int32_t GetGroupIndex() const { return m_GroupIndex; }
    void SetGroupIndex(int32_t index) { m_GroupIndex = index; }
    int32_t GetBatchIndex() const { return m_BatchIndex; }
    // The light-probe proxy volume the batch samples (none in this build).
    int32_t GetProxyVolumeID() const { return 0; }

private:
    Mesh* m_Mesh;
    int32_t m_SubMesh;
    int32_t m_Material;
    int32_t m_Layer;
    ShaderPropertySheet* m_Properties;
    int32_t m_GroupIndex;
    int32_t m_BatchIndex;
};

// One renderer from the pool (null when it cannot grow), and its return.
InstancedMeshRenderer* NewInstancedMeshRenderer(Mesh* mesh, int32_t subMesh, int32_t material, int32_t layer, ShaderPropertySheet* properties,
                                                int32_t groupIndex, int32_t batchIndex);
void DeleteInstancedMeshRenderer(InstancedMeshRenderer* renderer);
