#pragma once
// The world of renderer tests: a scene of game objects with transforms, test
// renderers on them, and a check after every test that the renderer scene was
// left empty.
#include <gtest/gtest.h>
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/TestRenderer.h"

class RendererWorldTest : public TransformTest
{
protected:
    void RegisterTestClasses() override { TestRenderer::RegisterClass(); }
    void SetUp() override
    {
        TransformTest::SetUp();
        SetIsWorldPlaying(true);
        ASSERT_EQ(GetRendererScene().GetNodeCount(), 0u);
    }
    void TearDown() override
    {
        TransformTest::TearDown();
        RendererScene& scene = GetRendererScene();
        EXPECT_FALSE(scene.IsAddRemovePrevented());
        scene.ApplyPendingAddRemove();
        EXPECT_EQ(scene.GetNodeCount(), 0u) << "destroyed renderers leave the scene";
    }

    // A test renderer on a new game object (active unless asked otherwise).
    TestRenderer* MakeTestRenderer(const char* name = "Drawn", bool active = true)
    {
        return AddTestRenderer(Make(name, nullptr, active));
    }
    static TestRenderer* AddTestRenderer(Transform* transform)
    {
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        transform->GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }
};
