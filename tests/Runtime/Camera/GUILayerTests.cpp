// The GUI layer's hit test over the legacy GUI elements: the camera's
// viewport, its culling mask, layer 2, edges, the greatest z and ties; the
// element list kept by enabling, disabling and destroying; a GUI texture's
// texture.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUILayerTests
{
class GUILayerHitTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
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
        ObjectModelTest::TearDown();
        DestroyScreenManager();
        ResetRenderManagerForTests();
    }

    // An active texture element covering the rectangle, at that depth and layer.
    GUITexture* MakeElement(const Rectf& rect, float z, uint32_t layer = 0)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        go->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, z));
        go->SetLayer(layer);
        GUITexture* element = NewRegisteredObject<GUITexture>();
        go->AddComponentInternal(element);
        element->SetScreenRect(rect);
        go->SetSelfActive(true);
        return element;
    }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};

TEST_F(GUILayerHitTest, TheFrontmostElementUnderThePointWinsAndTiesKeepTheFirst)
{
    GUITexture* back = MakeElement(Rectf(0, 0, 100, 50), 1.0f);
    GUITexture* front = MakeElement(Rectf(50, 0, 100, 50), 5.0f);
    GUITexture* tieFirst = MakeElement(Rectf(0, 60, 20, 20), 2.0f);
    MakeElement(Rectf(0, 60, 20, 20), 2.0f);
    MakeElement(Rectf(150, 60, 50, 40), 9.0f, 2);   // layer 2 never takes hits
    MakeElement(Rectf(100, 60, 50, 40), 9.0f, 5);   // outside the culling mask
    m_Camera->SetCullingMask(~(1u << 5));

    const struct
    {
        Vector2f point;
        GUIElement* expected;
    } cases[] = {
        {{10, 10}, back},     {{60, 10}, front},  {{149, 49}, front},  {{150, 10}, nullptr}, // right edge outside
        {{0, 0}, back},       {{10, 50}, nullptr}, // top edge outside
        {{5, 65}, tieFirst},  {{160, 70}, nullptr}, {{120, 70}, nullptr},
        {{-1, 10}, nullptr},  {{200, 10}, nullptr}, {{10, 100}, nullptr}, // outside the viewport
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Layer->HitTest(c.point), c.expected) << c.point.x << ", " << c.point.y;

    // The viewport maps onto the whole screen: a camera on the right half
    // sees its left edge as the screen's x 0.
    m_Camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(m_Layer->HitTest(Vector2f(105, 10)), back);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(99, 10)), nullptr) << "left of the camera's viewport";
}

TEST_F(GUILayerHitTest, OnlyEnabledLiveElementsAreTestedAndALayerNeedsACamera)
{
    GUITexture* element = MakeElement(Rectf(0, 0, 200, 100), 0.0f);
    const size_t listed = GetGUIElements().size();
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), element);
    element->SetEnabled(false);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), nullptr);
    EXPECT_EQ(GetGUIElements().size(), listed - 1);
    element->SetEnabled(true);
    EXPECT_EQ(m_Layer->HitTest(Vector2f(1, 1)), element);
    DestroyObjectUnchecked(element, 0);
    EXPECT_EQ(GetGUIElements().size(), listed - 1);

    GUILayer* alone = NewRegisteredObject<GUILayer>();
    EXPECT_EQ(alone->HitTest(Vector2f(1, 1)), nullptr);
    DestroySingleObject(alone);
}

TEST_F(GUILayerHitTest, AGUITextureKeepsItsTextureUntilCleared)
{
    GUITexture* element = MakeElement(Rectf(0, 0, 1, 1), 0.0f);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    element->SetTexture(texture);
    EXPECT_EQ(element->GetTexture(), texture);
    element->SetTexture(nullptr);
    EXPECT_EQ(element->GetTexture(), nullptr);
}
} // namespace GUILayerTests
