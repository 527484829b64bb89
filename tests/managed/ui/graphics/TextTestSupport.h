#pragma once
// UI texts on native canvases with the text-rendering tests' fonts: a fixed
// monospace font and DejaVu Sans as a dynamic font, the face the game's
// built-in font embeds.
#include <set>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/FontImpl.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui/core/FontUpdateTracker.h"
#include "managed/ui/core/VertexHelper.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
// The canvases the stand-in bodies report as pixel perfect; for them the
// stand-in snap rounds a point to the nearest pixel at the canvas's scale.
std::set<const void*>& PixelPerfectCanvases();

// What the stand-in built-in resource lookup was last asked, and what it answers.
struct BuiltinResourceRequest
{
    ScriptingObjectPtr type = nullptr;
    std::string name;
    ScriptingObjectPtr answer = nullptr;
};
BuiltinResourceRequest& LastBuiltinResourceRequest();

class TextTest : public GraphicTest
{
protected:
    void SetUp() override
    {
        GraphicTest::SetUp();
        m_Canvas = NewCanvas("Canvas");
    }
    void TearDown() override
    {
        // The native generators go now, not with a collection after the run.
        for (QuarnEngine::UI::Text* text : m_Texts)
        {
            if (text->m_TextCache)
                text->m_TextCache->Dispose();
            if (text->m_TextCacheForLayout)
                text->m_TextCacheForLayout->Dispose();
        }
        m_Texts.clear();
        PixelPerfectCanvases().clear();
        LastBuiltinResourceRequest() = BuiltinResourceRequest();
        GraphicTest::TearDown();
    }

    static QuarnEngine::Font* Managed(TextRendering::Font* font)
    {
        return reinterpret_cast<QuarnEngine::Font*>(Scripting::ScriptingWrapperFor(font));
    }
    static QuarnEngine::Font* DynamicFont() { return Managed(MakeDynamicTestFont()); }
    // The monospace test font with its own size.
    static QuarnEngine::Font* FixedFont(int32_t size = 10)
    {
        TextRendering::Font* font = MakeFixedTestFont();
        font->SetFontSize(size);
        return Managed(font);
    }

    // An active text of the size on the canvas with the font and string; its dirty marks log.
    QuarnEngine::UI::Text* NewText(QuarnEngine::Font* font, const char* text, float width = 400.0f, float height = 60.0f)
    {
        auto* label = ProbedGraphic<QuarnEngine::UI::Text>(ObjectOf(m_Canvas), "Text", width, height);
        m_Texts.push_back(label);
        label->set_font(font);
        label->set_text(KavexStringNew(text));
        QuarnEngine::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
        label->m_VertsDirty = label->m_MaterialDirty = false;
        UIEventLog().clear();
        return label;
    }
    // The text's mesh as population builds it, in the shared vertex helper.
    static QuarnEngine::UI::VertexHelper* Populated(QuarnEngine::UI::Text* text)
    {
        QuarnEngine::UI::VertexHelper* helper = QuarnEngine::UI::Graphic::s_VertexHelper;
        helper->Clear();
        text->OnPopulateMesh(helper);
        return helper;
    }
    static QuarnEngine::Vector3 PositionAt(QuarnEngine::UI::VertexHelper* helper, int32_t i)
    {
        QuarnEngine::UIVertex vertex;
        helper->PopulateUIVertex(vertex, i);
        return vertex.position;
    }
    static bool Tracks(QuarnEngine::Font* font, QuarnEngine::UI::Text* text)
    {
        using QuarnEngine::UI::FontUpdateTracker;
        const int32_t index = FontUpdateTracker::s_Fonts ? FontUpdateTracker::s_Fonts->IndexOf(reinterpret_cast<KavexObject*>(font)) : -1;
        return index >= 0 && static_cast<QuarnEngine::UI::IndexedSet*>(FontUpdateTracker::s_TextSets->get_Item(index))->Contains(text);
    }

    QuarnEngine::Canvas* m_Canvas = nullptr;
    std::vector<QuarnEngine::UI::Text*> m_Texts;
};
} // namespace UITests
