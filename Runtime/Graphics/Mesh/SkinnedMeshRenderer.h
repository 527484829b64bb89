#pragma once
// The renderer that deforms its mesh by blend shapes and bones (class 137):
// once a frame, after the scripts moved the bones, it applies the weighted
// blend shapes to the mesh's positions and normals and then skins them, on
// the CPU, into a copy of the mesh that only it draws, under its own
// transform, and takes that copy's bounds. A mesh that neither bones nor
// weighted blend shapes move draws as it is. Its skinning state (mesh,
// bones, root bone, quality, blend-shape weights, animator binding, manager
// slot) is the embedded RendererSkin.
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Graphics/Renderer.h"

class Mesh;

class SkinnedMeshRenderer : public Renderer
{
public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

    RendererSkin& GetSkin() { return m_Skin; }
    void SetSharedMesh(Mesh* mesh);
    // The copy the last deformation wrote; null before the first one.
    Mesh* GetDeformedMesh() const;

    // Applies the blend shapes and skins the mesh by the bones' current pose
    // into the deformed copy; false (drawing the mesh as it is) without a
    // mesh, without a pose for its bones, or with neither bones nor weighted
    // blend shapes.
    bool Deform();
    // Every skinned mesh renderer the renderers' manager holds deforms; the
    // player calls this once a frame before it renders.
    static void DeformAll();

    DECLARE_OBJECT_TRANSFER();

private:
    void UpdateLocalAABB();
    void DestroyDeformedMesh();

    RendererSkin m_Skin{*this};
    // Made on the first deformation of a mesh, copied from it; held by id,
    // as at shut-down the copy may go before its renderer.
    int32_t m_DeformedID = 0;
    int32_t m_DeformedSourceID = 0;
    bool m_UpdateWhenOffscreen = false;
};
