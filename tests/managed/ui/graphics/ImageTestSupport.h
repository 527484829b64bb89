#pragma once
// Images on a native canvas with native sprites and readable textures whose
// pixels the tests choose.
#include <functional>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/core/VertexHelper.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
class ImageTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        FillNullDeviceFormatCaps(GetGraphicsCaps());
        m_Canvas = NewCanvas("Canvas");
    }
    void TearDown() override
    {
        GraphicTest::TearDown();
        ResetGraphicsCapsForTests();
    }

    // A readable RGBA texture whose texel (x, y) has the alpha the function gives.
    static Texture2D* NewTexture(int32_t width, int32_t height, const std::function<float(int32_t, int32_t)>& alpha = nullptr)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        std::vector<ColorRGBAf> texels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                texels.push_back(ColorRGBAf(1.0f, 1.0f, 1.0f, alpha ? alpha(x, y) : 1.0f));
        texture->SetPixels(0, 0, width, height, texels.data(), texels.size(), 0, 0);
        return texture;
    }
    // A sprite drawing the whole texture (none: no texture) with the border and pixels per unit.
    static QuarnEngine::Sprite* NewSprite(float width, float height, Texture2D* texture, Vector4f border = Vector4f(0, 0, 0, 0),
                                          float pixelsPerUnit = 100.0f)
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(0.0f, 0.0f, width, height));
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(pixelsPerUnit);
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        sprite->GetRenderData().textureRect = Rectf(0.0f, 0.0f, width, height);
        if (texture)
            sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        return static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(sprite));
    }
    static Sprite* NativeSprite(QuarnEngine::Sprite* sprite) { return static_cast<Sprite*>(sprite->m_CachedPtr); }

    // An active image of the size on the canvas whose dirty marks log.
    QuarnEngine::UI::Image* NewLoggedImage(float width = 90.0f, float height = 90.0f)
    {
        return ProbedGraphic<QuarnEngine::UI::Image>(ObjectOf(m_Canvas), "Image", width, height);
    }
    // The image's mesh as its population builds it.
    static QuarnEngine::UI::VertexHelper* Populated(QuarnEngine::UI::Image* image)
    {
        QuarnEngine::UI::VertexHelper* helper = QuarnEngine::UI::Graphic::s_VertexHelper;
        helper->Clear();
        image->OnPopulateMesh(helper);
        return helper;
    }
    static QuarnEngine::UIVertex VertexAt(QuarnEngine::UI::VertexHelper* helper, int32_t i)
    {
        QuarnEngine::UIVertex vertex;
        helper->PopulateUIVertex(vertex, i);
        return vertex;
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
};
} // namespace UITests
