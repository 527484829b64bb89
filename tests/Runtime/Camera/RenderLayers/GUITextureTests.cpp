// The GUI texture element: its stored form and references, the screen
// rectangle from its transform, the 16 vertices and 54 indices it draws
// whatever its borders, and the texture sheet rebuilt when the texture's
// size or the mip limit changes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/GUITextureTestSupport.h"

namespace GUITextureTests
{
// Puts a Transform and a GUITexture on one active game object, so the tests drive the element's
// placement through m_Transform and its drawing through Render. Draws are read back through the
// base fixture's Draws().
class GUITextureTest : public GUITextureWorldTest
{
protected:
    void SetUp() override
    {
        GUITextureWorldTest::SetUp();
        // The shader has two passes, which is why a render with a texture gives two draws in the
        // tests below.
        ASSERT_NE(CreateRuntimeShader("Hidden/Internal-GUITexture", 2), nullptr);
        GameObject* go = NewRegisteredObject<GameObject>();
        m_Transform = NewRegisteredObject<Transform>();
        go->AddComponentInternal(m_Transform);
        m_Element = NewRegisteredObject<GUITexture>();
        go->AddComponentInternal(m_Element);
        m_Element->Reset();
        // Activated last, so both components are attached and the element holds its defaults
        // before the object becomes active.
        go->SetSelfActive(true);
    }
    void TearDown() override
    {
        // The quality setting is static, so a test that raises it would change the mip limit for
        // the tests run after it. It goes back to 0 before the world is torn down.
        Texture::SetTextureQuality(0, false);
        GUITextureWorldTest::TearDown();
    }
    Texture2D* MakeTexture(int32_t width, int32_t height, bool mips = false)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        // A non-fatal check, because the fatal gtest assertions need a function that returns void.
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, mips ? kTextureCreationMipChain : 0, 1, mips ? 0 : 1));
        return texture;
    }
    void Render(const Rectf& camera = Rectf(0, 0, 200, 100)) { m_Element->RenderGUIElement(camera, m_Context); }

    Transform* m_Transform = nullptr;
    GUITexture* m_Element = nullptr;
    ShaderPassContext m_Context;
};

// Lists the direct children of the type tree's root as "name:type" in stored order. Nested fields,
// such as the components of a colour, do not appear.
std::vector<std::string> StoredFields(Object& object)
{
    TypeTree tree(kMemTypeTree);
    EXPECT_TRUE(GenerateTypeTree(&object, 0, tree));
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    return fields;
}

// Notes the instance IDs a remap asks about, in order, and swaps one of them: from becomes to, and
// other IDs come back unchanged.
class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID == from ? to : instanceID;
    }
    std::vector<int32_t> seen;
    int32_t from = 0, to = 0;
};

TEST_F(GUITextureTest, TheStoredFormRoundTripsAndTheRemapVisitsTheTextureOnly)
{
    // The vectors compare in order, so moving a field fails here just as renaming or retyping one
    // does.
    EXPECT_EQ(StoredFields(*m_Element), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Texture:PPtr<Texture>",
                                                                 "m_Color:ColorRGBA", "m_PixelInset:Rectf", "m_LeftBorder:int",
                                                                 "m_RightBorder:int", "m_TopBorder:int", "m_BottomBorder:int"}));
    Texture2D* texture = MakeTexture(8, 8);
    m_Element->SetTexture(texture);
    m_Element->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m_Element->SetPixelInset(Rectf(1, 2, 3, 4));
    // The arguments are left, right, top, bottom. Four different values make a pair of swapped
    // borders show up after the round trip.
    m_Element->SetBorders(5, 6, 7, 8);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    m_Element->VirtualTransfer(writer);
    writer.CompleteWriting();
    GUITexture* read = NewRegisteredObject<GUITexture>();
    // The reader takes the array's pointer and size as they are now, so writing has to be
    // completed first.
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(read->GetTexture(), texture);
    EXPECT_EQ(read->GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(read->GetPixelInset(), Rectf(1, 2, 3, 4));
    EXPECT_EQ((std::vector<int32_t>{read->GetLeftBorder(), read->GetRightBorder(), read->GetTopBorder(), read->GetBottomBorder()}),
              (std::vector<int32_t>{5, 6, 7, 8}));

    Texture2D* other = MakeTexture(8, 8);
    RecordingIDFunctor functor;
    functor.from = texture->GetInstanceID();
    functor.to = other->GetInstanceID();
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    m_Element->VirtualTransfer(remap);
    // The game object's ID is visited before the texture's. It differs from functor.from, so it
    // passes through unchanged and only the texture reference moves to the other texture.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{m_Element->GetGameObjectPtr()->GetInstanceID(), texture->GetInstanceID()}));
    EXPECT_EQ(m_Element->GetTexture(), other);

    // Reset brings the defaults back; the texture stays.
    m_Element->Reset();
    EXPECT_EQ(m_Element->GetColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m_Element->GetPixelInset(), Rectf(0, 0, 0, 0));
    EXPECT_EQ(m_Element->GetLeftBorder() + m_Element->GetRightBorder() + m_Element->GetTopBorder() + m_Element->GetBottomBorder(), 0);
    m_Element->SetTexture(nullptr);
    EXPECT_EQ(m_Element->GetTexture(), nullptr);
}

TEST_F(GUITextureTest, TheScreenRectangleIsTheTransformInViewportUnitsPlusTheInset)
{
    m_Transform->SetLocalPosition(Vector3f(0.5f, 0.25f, 3.0f));
    m_Transform->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    // In y the low edge is (0.25 - 0.25) * 100 - 4 = -4 and the height is (0.25 + 0.25) * 100 + 16
    // + 4 = 70. The position's z of 3 has no part in the result.
    m_Element->SetPixelInset(Rectf(2, -4, 10, 20));
    // x = (0.5 - 0.25) * 200 + 2, width = (0.5 + 0.25) * 200 + 12 - x; the camera's origin is not added.
    EXPECT_EQ(m_Element->GetScreenRect(Rectf(30, 40, 200, 100)), Rectf(52, -4, 110, 70));
}

TEST_F(GUITextureTest, ZeroBordersStillDrawSixteenVerticesWithTheInnerLinesOnTheEdges)
{
    Texture2D* texture = MakeTexture(64, 32);
    m_Element->SetTexture(texture);
    // With a zero scale the inset alone gives the rectangle. The edges are rounded, not the size:
    // 10.4 becomes 10 and 10.4 + 30.2 = 40.6 becomes 41, while a rounded width of 30 would end at
    // 40. In y, 20.6 becomes 21 and 60.6 becomes 61.
    m_Element->SetPixelInset(Rectf(10.4f, 20.6f, 30.2f, 40));
    m_Transform->SetLocalScale(Vector3f(0, 0, 1));
    // Two components lie outside 0 to 1 to show the clamping: -1 is stored as 0 and 2 as 255. The
    // 0.5 becomes 127.5 and rounds up to 128.
    m_Element->SetColor(ColorRGBAf(1.0f, 0.5f, -1.0f, 2.0f));
    Render();
    ASSERT_EQ(Draws().size(), 2u) << "one draw per pass";
    const GUIDrawProbeDevice::Draw& draw = Draws()[0];
    ASSERT_EQ(draw.vertices.size(), 16u);
    ASSERT_EQ(draw.indices.size(), 54u);
    // Columns 0 and 1 share x 10 and columns 2 and 3 share x 41, so the border cells have no area
    // but are still drawn: 9 cells of 6 indices make 54. The values in us serve for v by row as
    // well.
    const float xs[4] = {10, 10, 41, 41}, ys[4] = {21, 21, 61, 61}, us[4] = {0, 0, 1, 1};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            const GUITextureVertex& v = draw.vertices[size_t(r * 4 + c)];
            EXPECT_EQ(v.x, xs[c]) << r << "," << c;
            EXPECT_EQ(v.y, ys[r]) << r << "," << c;
            EXPECT_EQ(v.u, us[c]);
            EXPECT_EQ(v.v, us[r]);
            EXPECT_EQ(v.color, ColorRGBA(255, 128, 0, 255).GetUInt32());
        }
    }
    // A cell whose first vertex is i is the triangles i, i+4, i+1 and i+1, i+4, i+5, as a row
    // holds four vertices. The first cell starts at 0, the second at 1 and the ninth at 10.
    const std::vector<uint16_t> firstCells = {0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6};
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.begin(), draw.indices.begin() + 12), firstCells);
    EXPECT_EQ(std::vector<uint16_t>(draw.indices.end() - 6, draw.indices.end()), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));

    // Borders move the inner lines and cut the texture by its image size.
    Draws().clear();
    // In x the inner lines are 10 + 8 = 18 and 41 - 16 = 25. The bottom border sits at the low y,
    // so the lines there are 21 + 2 = 23 and 61 - 4 = 57. On the 64 by 32 image, u is 8/64 = 0.125
    // and 1 - 16/64 = 0.75, and v is 2/32 = 0.0625 and 1 - 4/32 = 0.875.
    m_Element->SetBorders(8, 16, 4, 2);
    Render();
    ASSERT_EQ(Draws().size(), 2u);
    const std::vector<GUITextureVertex>& cut = Draws()[0].vertices;
    EXPECT_EQ((std::vector<float>{cut[0].x, cut[1].x, cut[2].x, cut[3].x}), (std::vector<float>{10, 18, 25, 41}));
    EXPECT_EQ((std::vector<float>{cut[0].y, cut[4].y, cut[8].y, cut[12].y}), (std::vector<float>{21, 23, 57, 61}));
    EXPECT_EQ((std::vector<float>{cut[0].u, cut[1].u, cut[2].u, cut[3].u}), (std::vector<float>{0, 0.125f, 0.75f, 1}));
    EXPECT_EQ((std::vector<float>{cut[0].v, cut[4].v, cut[8].v, cut[12].v}), (std::vector<float>{0, 0.0625f, 0.875f, 1}));

    // Nothing without a texture.
    Draws().clear();
    m_Element->SetTexture(nullptr);
    Render();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(GUITextureTest, AMipLimitOrImageSizeChangeRebuildsTheSheetOnTheNextDraw)
{
    Texture2D* texture = MakeTexture(16, 16, true);
    m_Element->SetTexture(texture);
    // Each sheet is held here so that a rebuilt one cannot take its address.
    ShaderPropertySheet* first = const_cast<ShaderPropertySheet*>(m_Element->GetPropertySheet());
    ASSERT_NE(first, nullptr);
    first->AddRef();
    EXPECT_TRUE(first->HasProperty(PropertyIDFromName("_MainTex")));
    Render();
    // The same address means the sheet was kept, so a draw with nothing changed does not rebuild
    // it.
    EXPECT_EQ(m_Element->GetPropertySheet(), first) << "nothing changed";

    // The element is not told about this change. The new sheet is looked for after the next
    // Render.
    Texture::SetTextureQuality(1, false);
    Render();
    ShaderPropertySheet* second = const_cast<ShaderPropertySheet*>(m_Element->GetPropertySheet());
    EXPECT_NE(second, first) << "the mip limit changed";
    second->AddRef();
    Render();
    EXPECT_EQ(m_Element->GetPropertySheet(), second);

    // The storage is replaced inside the same texture object, so the element's reference stays
    // equal and just the width, 16 to 32, can cause the rebuild.
    ASSERT_TRUE(texture->InitializeStorage(32, 16, kTexFormatRGBA32, kTextureCreationMipChain, 1, 0));
    Render();
    EXPECT_NE(m_Element->GetPropertySheet(), second) << "the image size changed";
    // Gives back the two references taken above, after the last address comparison.
    first->Release();
    second->Release();
}
} // namespace GUITextureTests
