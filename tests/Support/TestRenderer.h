#pragma once
// A renderer component for tests of the renderer base, the renderer scene and
// the cameras: it stands for the renderer classes this build does not have
// (it is of the billboard kind), keeps its local bounds as the test sets them,
// is kept current by the standard transform update, records the visibility
// messages its game object receives and draws its nodes into a shared log.
//
//     void RegisterTestClasses() override { TestRenderer::RegisterClass(); }
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Graphics/Renderer.h"

class TestRenderer : public Renderer
{
public:
    static constexpr RendererKind kKind = kRendererBillboard;

    TestRenderer(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass();

    // The renderer's node with a draw callback that appends the node's instance id to the draw log.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

    // Another renderer kind, before the renderer joins a game object.
    void SetKindForTests(RendererKind kind);

    // "OnBecameVisible" and "OnBecameInvisible" as they arrived, with the
    // renderer's scene handle at each.
    std::vector<std::string> messages;
    std::vector<int32_t> handlesAtMessages;

    // The instance ids of the renderers whose nodes were drawn, in draw order.
    static std::vector<int32_t>& GetDrawLog();
    // The sub-mesh each of those draws was asked for.
    static std::vector<int32_t>& GetSubMeshLog();
};
