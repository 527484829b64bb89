#pragma once
// The renderer that draws its mesh filter's mesh (class 23), with an optional
// second mesh whose vertex streams are bound beside the mesh's own. It listens
// to both meshes to keep its bounds and turns itself into mesh nodes.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"

class MeshRenderer : public Renderer
{
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    // The cached mesh's id while statically batched, else 0.
    int32_t GetStaticBatchMeshID() const override;

    // Handed over by the game object's mesh filter.
    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(int32_t meshInstanceID);
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedVertexStreamsMesh() const { return m_CachedVertexStreams; }

    // Resolves both meshes and relinks into their users; a new mesh clears the static batch info.
    void UpdateCachedMesh();
    // The bounds of the mesh, of the statically batched sub-mesh range, or zero.
    void UpdateLocalAABB();
    // "OnDidModifyMeshDelete": forgets both meshes.
    void ForgetCachedMeshes();

    // Fills the mesh part of a node the renderer part is in: mesh id, node
    // data from the page allocator, callbacks.
    void FillMeshNode(RenderNode& node, PerThreadPageAllocator& allocator, bool withVertexStreams);

    // Mesh renderers in the renderer scene now.
    static int32_t GetRegisteredCount();

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToReflectionProbeAnchors() override;
    void RemoveFromReflectionProbeAnchors() override;

private:
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedVertexStreams = nullptr;
    MeshUserNode m_MeshUser{this};
    MeshUserNode m_VertexStreamsUser{this};
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
