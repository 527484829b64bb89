// The script side of sprites: the managed getters over the engine's sprite,
// SpriteDataUtility's checks and the sprite renderer's colour.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CoreSpritesTests
{
// Sets fields on engine-side sprites and a sprite renderer, then reads them back through the
// managed wrappers with exact float comparison. SetUp has to bring up the Kavex domain before the
// base fixture and the manager, because the wrappers live in that domain. Script turns an engine
// sprite into its managed object, and NewBorderedSprite supplies the numbers that the expected
// values are worked from. Getters are called directly, while the checks for raised exceptions go
// through CallManaged, which reports the exception's class name as text.
class SpriteApiTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once and the test body doesn't run, so nothing
        // below uses a missing domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    }
    static QuarnEngine::Sprite* Script(Sprite* sprite)
    {
        return static_cast<QuarnEngine::Sprite*>(Scripting::ScriptingWrapperFor(sprite));
    }
    // A 100 x 50 sprite with border (4, 6, 8, 10), drawn from (12, 8, 90, 40).
    static Sprite* NewBorderedSprite()
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(0.0f, 0.0f, 100.0f, 50.0f));
        sprite->SetBorder(Vector4f(4.0f, 6.0f, 8.0f, 10.0f));
        // The texture rectangle differs from the sprite's own in position and size, so a getter
        // that returned the wrong one would show: width 90 against 100.
        sprite->GetRenderData().textureRect = Rectf(12.0f, 8.0f, 90.0f, 40.0f);
        return sprite;
    }
};

TEST_F(SpriteApiTest, TextureRectIsZeroOnlyForATightlyPackedSprite)
{
    Sprite* sprite = NewBorderedSprite();
    QuarnEngine::Sprite* script = Script(sprite);
    struct Case
    {
        uint32_t settings;
        bool packed;
        int32_t packingMode;
        QuarnEngine::Rect textureRect;
    };
    const QuarnEngine::Rect own(12.0f, 8.0f, 90.0f, 40.0f);
    const QuarnEngine::Rect none(0.0f, 0.0f, 0.0f, 0.0f);
    // The rectangle is zero just when the packed bit is set and the rectangle bit is clear. The
    // last row shows that the packing mode follows its own bit even when the sprite isn't packed.
    const Case cases[] = {
        {0, false, 0, own},
        {kSpritePackedBit, true, 0, none},
        {kSpritePackedBit | kSpritePackingRectangleBit, true, 1, own},
        {kSpritePackingRectangleBit, false, 1, own},
    };
    for (const Case& c : cases)
    {
        // The same sprite and wrapper serve all the cases, so the getters have to read the current
        // settings and not values kept from an earlier pass.
        sprite->GetRenderData().settingsRaw = c.settings;
        EXPECT_EQ(script->get_packed(), c.packed) << c.settings;
        EXPECT_EQ(script->get_packingMode(), c.packingMode) << c.settings;
        const QuarnEngine::Rect rect = script->get_textureRect();
        EXPECT_EQ(rect.m_X, c.textureRect.m_X) << c.settings;
        EXPECT_EQ(rect.m_Width, c.textureRect.m_Width) << c.settings;
        EXPECT_EQ(rect.m_Height, c.textureRect.m_Height) << c.settings;
    }
}

TEST_F(SpriteApiTest, PivotMinimumSizeAndMeshArrays)
{
    Sprite* sprite = NewBorderedSprite();
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    // This reference is held while the mesh arrays are filled and is given back by the Release
    // call below.
    SharedMeshData* geometry = sprite->GetRenderData().AcquireUniqueData();
    SetSpriteVertexCount(*geometry, 2);
    // Both positions carry a z of 3, which has no place in the Vector2 array that get_vertices
    // returns.
    const Vector3f positions[2] = {Vector3f(-0.5f, -0.25f, 3.0f), Vector3f(0.5f, 0.25f, 3.0f)};
    const Vector2f uvs[2] = {Vector2f(0.25f, 0.75f), Vector2f(1.0f, 1.0f)};
    SetSpriteChannelData(*geometry, kShaderChannelPosition, positions, 2);
    SetSpriteChannelData(*geometry, kShaderChannelTexCoord0, uvs, 2);
    SetSpriteIndexCount(*geometry, 2);
    const uint16_t indices[2] = {1, 0};
    // Copies 4 bytes, two 16-bit indices, so the index count has to be set beforehand for the
    // buffer to have room.
    memcpy(geometry->GetIndexBuffer().data(), indices, sizeof(indices));
    geometry->Release();
    QuarnEngine::Sprite* script = Script(sprite);

    // The pivot is stored as a fraction of the rectangle but read in its units: 0.5 * 100 = 50 and
    // 0.5 * 50 = 25.
    const QuarnEngine::Vector2 pivot = script->get_pivot();
    EXPECT_EQ(pivot.x, 50.0f);
    EXPECT_EQ(pivot.y, 25.0f);
    // The minimum size is the sum of opposite borders: 4 + 8 = 12 across and 6 + 10 = 16 down.
    const QuarnEngine::Vector2 minimum = QuarnEngine::SpriteDataUtility::GetMinimumSize(script);
    EXPECT_EQ(minimum.x, 12.0f);
    EXPECT_EQ(minimum.y, 16.0f);

    KavexArrayOf<QuarnEngine::Vector2>* vertices = script->get_vertices();
    ASSERT_EQ(vertices->Length(), 2u);
    EXPECT_EQ((*vertices)[1].x, 0.5f);
    EXPECT_EQ((*vertices)[1].y, 0.25f);
    KavexArrayOf<uint16_t>* triangles = script->get_triangles();
    ASSERT_EQ(triangles->Length(), 2u);
    // The indices were written as 1, 0, so a first value of 1 shows that their order is kept.
    EXPECT_EQ((*triangles)[0], 1u);
    KavexArrayOf<QuarnEngine::Vector2>* uv = script->get_uv();
    ASSERT_EQ(uv->Length(), 2u);
    EXPECT_EQ((*uv)[0].y, 0.75f);
    EXPECT_EQ(script->get_texture(), nullptr) << "no texture reference";
}

TEST_F(SpriteApiTest, SpriteDataUtilityRaisesForANullSprite)
{
    KavexClass* utility = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "SpriteDataUtility");
    // The first nullptr is the instance, absent for a static method; the one in braces is the null
    // sprite argument.
    for (const char* name : {"GetInnerUV", "GetOuterUV", "GetPadding", "GetMinimumSize"})
        EXPECT_EQ(CallManaged(ManagedMethod(utility, name, 1), nullptr, {nullptr}).exception, "NullReferenceException") << name;

    Sprite* sprite = NewBorderedSprite();
    const ManagedCallResult padding = CallManaged(ManagedMethod(utility, "GetPadding", 1), nullptr, {Script(sprite)});
    ASSERT_EQ(padding.exception, "");
    const QuarnEngine::Vector4 value = Unboxed<QuarnEngine::Vector4>(padding);
    // The zeros in these sums aren't the texture rectangle's x of 12 and y of 8, which would give
    // -2 and 2 instead of 10 and 10.
    EXPECT_EQ(value.z, 10.0f) << "100 - (90 + 0)";
    EXPECT_EQ(value.w, 10.0f) << "50 - (40 + 0)";
}

TEST_F(SpriteApiTest, SpriteRendererColourIsStoredAsGiven)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    SpriteRenderer* renderer = NewRegisteredObject<SpriteRenderer>();
    go->AddComponentInternal(renderer);
    auto* script = static_cast<QuarnEngine::SpriteRenderer*>(Scripting::ScriptingWrapperFor(renderer));
    // Green above 1 and blue below 0 would be changed by any clamping to the 0 to 1 range.
    script->set_color(QuarnEngine::Color(0.2f, 1.5f, -0.25f, 0.5f));
    const QuarnEngine::Color color = script->get_color();
    EXPECT_EQ(color.r, 0.2f);
    EXPECT_EQ(color.g, 1.5f);
    EXPECT_EQ(color.b, -0.25f);
    EXPECT_EQ(color.a, 0.5f);
    // Reading the engine's own copy rules out a conversion in the setter that the getter merely
    // undoes.
    EXPECT_EQ(renderer->GetColor().g, 1.5f) << "no colour-space conversion";
}
} // namespace CoreSpritesTests
