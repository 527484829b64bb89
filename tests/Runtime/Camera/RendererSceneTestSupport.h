#pragma once
// A renderer without a game object for renderer-scene and node-queue tests:
// it records its visibility notifications and messages, can run an action
// from inside them, and fills its node through the common fill operations.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/BaseRenderer.h"

class FakeSceneRenderer : public BaseRenderer
{
public:
    explicit FakeSceneRenderer(RendererKind kind = kRendererMesh) : BaseRenderer(kind) {}

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override
    {
        ++addAsRenderNodeCalls;
        if (refuseNode)
            return -1;
        RenderNode& node = queue.GetNodes()[context.nodeIndex];
        FillRenderNodeCommon(*this, context.lodFade, node);
        node.instanceID = instanceID;
        FillRenderNodeMaterials(*this, *context.allocator, node);
        return static_cast<int32_t>(context.nodeIndex);
    }
    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    int32_t GetMaterial(int32_t slot) const override { return materials[slot]; }
    bool ShouldBeInRendererScene() const override { return enabled; }
    void BecameVisible() override
    {
        BaseRenderer::BecameVisible();
        ++becameVisibleCount;
        if (onBecameVisible)
            onBecameVisible(*this);
    }
    void BecameInvisible() override
    {
        BaseRenderer::BecameInvisible();
        ++becameInvisibleCount;
    }
    void SendMessageToGameObject(const MessageIdentifier& message) override
    {
        messages.push_back(message.GetName());
        lockedDuringMessage = GetRendererScene().IsAddRemovePrevented();
    }

    // What enabling or disabling a renderer component does.
    void SetEnabledInScene(bool enable)
    {
        enabled = enable;
        GetRendererScene().RefreshRenderer(*this);
    }

    bool enabled = false;
    bool refuseNode = false;
    // Read by test builders that convert some renderers on worker threads.
    bool convertOffMainThread = false;
    int32_t layer = 0;
    int32_t instanceID = 0;
    std::vector<int32_t> materials;
    int becameVisibleCount = 0;
    int becameInvisibleCount = 0;
    int addAsRenderNodeCalls = 0;
    bool lockedDuringMessage = false;
    std::vector<std::string> messages;
    std::function<void(FakeSceneRenderer&)> onBecameVisible;
};

// The scene's three arrays have one length and every slot's renderer holds its index.
inline void ExpectRendererSceneConsistent()
{
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetBoundingBoxCount(), scene.GetNodeCount());
    ASSERT_EQ(scene.GetVisibilityCount(), scene.GetNodeCount());
    for (uint32_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(scene.GetSceneNodes()[i].renderer->GetSceneHandle(), static_cast<SceneHandle>(i)) << "slot " << i;
}
