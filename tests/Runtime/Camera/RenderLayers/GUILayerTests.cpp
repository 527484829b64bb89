// The GUI layer over the legacy GUI elements: registrations applied at each
// render, the drawing order and mask, and the hit test (the camera's
// viewport, its culling mask, layer 2, edges, the greatest z and ties).
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIManager.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/GUITextureTestSupport.h"

namespace GUILayerTests
{
class GUILayerTest : public GUITextureWorldTest
{
protected:
    void SetUp() override
    {
        GUITextureWorldTest::SetUp();
        ResetRenderManagerForTests();
        CreateScreenManager();
        GetScreenManager().SetResolution(200, 100);
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(m_Camera);
        m_Layer = NewRegisteredObject<GUILayer>();
        go->AddComponentInternal(m_Layer);
        go->SetSelfActive(true);
    }
    void TearDown() override
    {
        GUITextureWorldTest::TearDown();
        DestroyScreenManager();
        ResetRenderManagerForTests();
    }

    // An active texture element covering the pixel rectangle (a zero-scale
    // transform at the origin leaves the inset alone), at that depth and layer.
    GUITexture* MakeElement(const Rectf& rect, float z, uint32_t layer = 0)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        go->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        go->GetTransformPtr()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
        go->SetLayer(layer);
        GUITexture* element = NewRegisteredObject<GUITexture>();
        go->AddComponentInternal(element);
        element->Reset();
        element->SetPixelInset(rect);
        go->SetSelfActive(true);
        return element;
    }
    void Render(uint32_t mask = ~0u) { GUILayer::RenderGUILayer(mask, m_Context, Rectf(0, 0, 200, 100)); }
    static const dynamic_array<int32_t>& Registered() { return GetGUIManagerPtr()->GetElements(); }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    ShaderPassContext m_Context;
};

TEST_F(GUILayerTest, TheFrontmostElementUnderThePointWinsAndTiesKeepTheLowerID)
{
    GUITexture* back = MakeElement(Rectf(0, 0, 100, 50), 1.0f);
    GUITexture* front = MakeElement(Rectf(50, 0, 100, 50), 5.0f);
    GUITexture* tieA = MakeElement(Rectf(0, 60, 20, 20), 2.0f);
    GUITexture* tieB = MakeElement(Rectf(0, 60, 20, 20), 2.0f);
    GUITexture* tieFirst = tieA->GetInstanceID() < tieB->GetInstanceID() ? tieA : tieB;
    MakeElement(Rectf(150, 60, 50, 40), 9.0f, 2); // layer 2 never takes hits
    MakeElement(Rectf(100, 60, 50, 40), 9.0f, 5); // outside the culling mask
    GUITexture* below = MakeElement(Rectf(60, 60, 10, 10), -3.0f); // any z beats the start value
    m_Camera->SetCullingMask(~(1u << 5));
    Render();

    const struct
    {
        Vector2f point;
        GUIElement* expected;
    } cases[] = {
        {{10, 10}, back},     {{60, 10}, front},    {{149, 49}, front},   {{150, 10}, nullptr}, // right edge outside
        {{0, 0}, back},       {{10, 50}, nullptr},  {{50, 0}, front},     // left and bottom edges inside, top outside
        {{5, 65}, tieFirst},  {{160, 70}, nullptr}, {{120, 70}, nullptr}, {{65, 65}, below},
        {{-1, 10}, nullptr},  {{200, 10}, nullptr}, {{10, 100}, nullptr}, {{10, -0.5f}, nullptr}, // outside the viewport
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Layer->HitTest(c.point), c.expected) << c.point.x << ", " << c.point.y;

    // The viewport maps onto the whole screen: a camera on the right half
    // sees its left edge as the screen's x 0.
    m_Camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(m_Layer->HitTest(Vector2f(105, 10)), back);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(99, 10)), nullptr) << "left of the camera's viewport";

    GUILayer* alone = NewRegisteredObject<GUILayer>();
    EXPECT_EQ(alone->HitTest(Vector2f(1, 1)), nullptr) << "a layer without a camera";
    DestroySingleObject(alone);
}

TEST_F(GUILayerTest, RegistrationsApplyAtTheStartOfEachRender)
{
    GUITexture* element = MakeElement(Rectf(0, 0, 200, 100), 0.0f);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), nullptr) << "not registered before a render";
    Render();
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), element);

    // Hit tests see the set of the last render.
    element->SetEnabled(false);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), element);
    Render();
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), nullptr);
    EXPECT_TRUE(Registered().empty());

    // Enabled and disabled between two renders: never there.
    GUITexture* passing = MakeElement(Rectf(0, 0, 10, 10), 0.0f);
    passing->SetEnabled(false);
    EXPECT_EQ(GetGUIManagerPtr()->GetPendingCount(), 2u);
    Render();
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(GetGUIManagerPtr()->GetPendingCount(), 0u);

    // Registered in ascending id order, each once; a destroyed one is passed over.
    element->SetEnabled(true);
    GUITexture* later = MakeElement(Rectf(0, 0, 10, 10), 1.0f);
    element->SetEnabled(false);
    element->SetEnabled(true);
    Render();
    ASSERT_EQ(Registered().size(), 2u);
    EXPECT_LT(Registered()[0], Registered()[1]);
    DestroyObjectUnchecked(later, 0);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), element);
}

TEST_F(GUILayerTest, LowerLocalZDrawsFirstAndOnlyLayersOnTheMaskDraw)
{
    ASSERT_NE(CreateRuntimeShader("Hidden/Internal-GUITexture", 1), nullptr);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitializeStorage(16, 16, kTexFormatRGBA32, 0, 1, 1));
    // The x of each element tells its draw apart.
    const struct
    {
        float x, z;
        uint32_t layer;
    } elements[] = {{10, 3.0f, 0}, {20, -1.0f, 0}, {30, 7.0f, 2}, {40, 0.5f, 4}, {50, 1.0f, 0}};
    for (const auto& e : elements)
        MakeElement(Rectf(e.x, 0, 5, 5), e.z, e.layer)->SetTexture(texture);

    Render(~(1u << 4));
    std::vector<float> drawnX;
    for (const GUIDrawProbeDevice::Draw& draw : Draws())
    {
        ASSERT_FALSE(draw.vertices.empty());
        drawnX.push_back(draw.vertices[0].x);
    }
    EXPECT_EQ(drawnX, (std::vector<float>{20, 50, 10, 30})) << "by z, layer 2 drawn, layer 4 off the mask";
}
} // namespace GUILayerTests
