// The texture-sheet module: its stored settings with their limits and old
// forms, the sprite frame table, the choice of kernel, the worked values of
// the frame kernels and every kernel loop against a scalar reference.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/Modules/UVModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "tests/Modules/ParticleSystem/Modules/ModuleTestSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace UVModuleTests
{
using namespace ParticleTransferSupport;

// n particles with random ages, lifetimes, seeds and velocities.
struct SheetParticles
{
    // The seed fixes the generator, so a failing case can be run again with the same particles.
    SheetParticles(size_t n, uint32_t seed) : p(kMemTempAlloc)
    {
        p.Resize(n);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (size_t i = 0; i < n; ++i)
        {
            p.agePercent[i] = 100.0f * unit(random);
            // The inverse lifetime stays at 0.2 or more because the fps time term divides by it.
            p.invStartLifetime[i] = 0.2f + 2.0f * unit(random);
            p.randomSeed[i] = uint32_t(random());
            for (int a = 0; a < 3; ++a)
            {
                p.velocity[a][i] = 6.0f * unit(random) - 3.0f;
                p.animatedVelocity[a][i] = 2.0f * unit(random) - 1.0f;
            }
        }
    }
    // The positions, with room for the count rounded up to four (and a guard).
    std::vector<float> Run(const UVModule& uv, int32_t meshCount = 0)
    {
        // Update writes whole groups of four, so 9 particles need (9 + 3) / 4 * 4 = 12 values, and
        // one more float serves as the guard. The fill of -5 lies outside the sheet positions,
        // which run from 0 to 1, so an untouched element can be told from a written one.
        std::vector<float> out((size_t(p.count) + 3) / 4 * 4 + 1, -5.0f);
        uv.Update(p, out.data(), meshCount);
        return out;
    }
    ParticleSystemParticles p;
};

TEST(UVModule, TheStoredSettingsHoldTheirLimitsOverEveryKind)
{
    struct Case
    {
        const char* name;
        // store writes the member directly, so the source module really holds a value outside the
        // limits. read then states what must remain of it after a transfer.
        std::function<void(UVModule&)> store;
        std::function<bool(const UVModule&)> read;
    } cases[] = {
        {"mode 5", [](UVModule& u) { u.mode = 5; }, [](const UVModule& u) { return u.mode == 1; }},
        {"mode -2", [](UVModule& u) { u.mode = -2; }, [](const UVModule& u) { return u.mode == 0; }},
        {"time mode 7", [](UVModule& u) { u.timeMode = 7; }, [](const UVModule& u) { return u.timeMode == 2; }},
        {"tiles 0 and -3", [](UVModule& u) { u.tilesX = 0, u.tilesY = -3; }, [](const UVModule& u) { return u.tilesX == 1 && u.tilesY == 1; }},
        {"fps 0", [](UVModule& u) { u.fps = 0.0f; }, [](const UVModule& u) { return u.fps == 0.0001f; }},
        {"fps 250000", [](UVModule& u) { u.fps = 250000.0f; }, [](const UVModule& u) { return u.fps == 100000.0f; }},
        {"speed range (-1, 2)", [](UVModule& u) { u.speedRange = Vector2f(-1.0f, 2.0f); },
         [](const UVModule& u) { return u.speedRange.x == 0.0f && u.speedRange.y == 2.0f; }},
        {"frame over time 1.5", [](UVModule& u) { u.frameOverTime.Reset(kMinMaxCurveScalar, 1.5f); },
         [](const UVModule& u) { return u.frameOverTime.GetScalar() == 0.9999f; }},
        {"start frame -0.2", [](UVModule& u) { u.startFrame.Reset(kMinMaxCurveScalar, -0.2f); },
         [](const UVModule& u) { return u.startFrame.GetScalar() == 0.0f; }},
        {"cycles 0", [](UVModule& u) { u.cycles = 0.0f; }, [](const UVModule& u) { return u.cycles == 0.0001f; }},
        {"animation type 4, row mode 9", [](UVModule& u) { u.animationType = 4, u.rowMode = 9; },
         [](const UVModule& u) { return u.animationType == 1 && u.rowMode == 2; }},
        {"row mode 0 kept", [](UVModule& u) { u.rowMode = 0; }, [](const UVModule& u) { return u.rowMode == 0; }},
    };
    for (const Case& c : cases)
    {
        UVModule source(kMemTempAlloc);
        c.store(source);
        UVModule read(kMemTempAlloc);
        ReadBinary(read, WriteBinary(source, "UVModule"), "UVModule");
        EXPECT_TRUE(c.read(read)) << c.name;
        UVModule tolerant(kMemTempAlloc);
        // The data is marked as version 2, so the conversion of version 1 row modes stays out of
        // the way and "row mode 0 kept" can hold.
        ReadTolerant(source, 2, tolerant, "UVModule");
        EXPECT_TRUE(c.read(tolerant)) << c.name << ", read tolerantly";
        // The remap comes last because it limits the values in the source itself. Run earlier, it
        // would leave the two reads with values already inside the limits, and they would prove
        // nothing.
        PPtrRemapTransfer remap;
        remap.TransferRoot(source, "UVModule");
        EXPECT_TRUE(c.read(source)) << c.name << ", remapped";
    }
}

// Version 1 of the module chose between a random row and the fixed one.
struct UVModuleVersion1
{
    static const char* GetTypeString() { return "UVModule"; }
    int32_t rowMode = 2;
    bool randomRow = false;
    // When false, randomRow is left out of the data, which tests a version 1 stream where the
    // field is absent.
    bool storesRandomRow = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rowMode, "rowMode");
        if (storesRandomRow)
            transfer.Transfer(randomRow, "randomRow");
    }
};

TEST(UVModule, OldDataTakesItsRowModeFromRandomRowAndTheResetKeepsTheFirstSprite)
{
    // The old data stores rowMode 2 in each case. Version 1 ignores it: randomRow false gives 0,
    // true gives 1, and a missing field gives 1, the same as the random default. Version 2 keeps
    // the 2 even though a randomRow field is present.
    const struct
    {
        int16_t version;
        bool stores, randomRow;
        int32_t expected;
    } cases[] = {{1, true, false, 0}, {1, false, false, 1}, {1, true, true, 1}, {2, true, false, 2}};
    for (const auto& c : cases)
    {
        UVModuleVersion1 old;
        old.storesRandomRow = c.stores;
        old.randomRow = c.randomRow;
        UVModule read(kMemTempAlloc);
        ReadTolerant(old, c.version, read, "UVModule");
        EXPECT_EQ(read.rowMode, c.expected) << "version " << c.version << (c.stores ? " with" : " without") << " randomRow";
    }

    UVModule uv(kMemTempAlloc);
    ASSERT_EQ(uv.spriteList.size(), 1u);
    EXPECT_TRUE(uv.spriteList[0].sprite.IsNull());
    EXPECT_EQ(uv.rowMode, kUVRowRandom);
    EXPECT_EQ(uv.uvChannelMask, -1);
    EXPECT_EQ(uv.frameOverTime.GetState(), kMinMaxCurveCurve);
    // The default curve rises to 0.9999 over the lifetime, so its middle is 0.49995.
    EXPECT_NEAR(uv.frameOverTime.Evaluate(0.5f, 0.0f), 0.49995f, 1e-6f);
    for (int32_t id : {11, 12, 13})
        uv.spriteList.push_back(SheetSpriteData{PPtr<Object>::FromInstanceID(id)});
    // Without the leading null entry the list is 11, 12, 13. Reset must cut it to one entry and
    // leave 11 there, not put back an empty one.
    uv.spriteList.erase(uv.spriteList.begin());
    uv.Reset();
    ASSERT_EQ(uv.spriteList.size(), 1u);
    EXPECT_EQ(uv.spriteList[0].sprite.GetInstanceID(), 11);

    // The consistency check brings the fixed row into the sheet.
    uv.tilesY = 4;
    // With 4 rows the valid indices are 0 to 3, so 7 becomes 3, -1 becomes 0 and 2 is kept.
    for (const auto& [index, held] : {std::pair{7, 3}, std::pair{-1, 0}, std::pair{2, 2}})
    {
        uv.rowIndex = index;
        uv.CheckConsistency();
        EXPECT_EQ(uv.rowIndex, held) << index;
    }
}

// Shifts each id by 100, so a reference that went through the remap can be told from one that was
// left alone.
class StoreAnother : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID + 100; }
};

TEST(UVModule, TheSpriteListTransfersWithItsReferencesRemapped)
{
    UVModule source(kMemTempAlloc);
    source.spriteList.clear();
    for (int32_t id : {5, 0, 7})
        source.spriteList.push_back(SheetSpriteData{PPtr<Object>::FromInstanceID(id)});
    const std::vector<std::string> names = ModuleTestSupport::StoredFieldNames(source);
    // The names and their order are the stored form of the module. The sprite list is stored as
    // "sprites", not under its member name, so renaming the member must not change this list.
    const std::vector<std::string> expected = {"enabled", "mode",    "timeMode",      "fps",     "frameOverTime", "startFrame", "speedRange",
                                               "tilesX",  "tilesY",  "animationType", "rowIndex", "cycles",       "uvChannelMask", "rowMode",
                                               "sprites", "flipU",   "flipV"};
    EXPECT_EQ(names, expected);
    StoreAnother remapper;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&remapper);
    remap.TransferRoot(source, "UVModule");
    ASSERT_EQ(source.spriteList.size(), 3u);
    EXPECT_EQ(source.spriteList[0].sprite.GetInstanceID(), 105);
    EXPECT_EQ(source.spriteList[2].sprite.GetInstanceID(), 107);
}

// The sprite list refers to its objects by instance id, so the helpers create registered objects
// that can be found again from the id. The module and the draw data live as long as one test, so
// each step starts from what the step before left in them.
class SpriteFramesTest : public TextureDeviceTest
{
protected:
    Texture2D* NewTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        // This has to be an EXPECT, because a googletest ASSERT returns without a value and does
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    Sprite* NewSprite(Texture2D* texture, const Rectf& rect)
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        sprite->GetRenderData().textureRect = rect;
        // The expected pivot offset is 0.5 minus the pivot, which makes (0.25, 0) of this one.
        sprite->SetPivot(Vector2f(0.25f, 0.5f));
        return sprite;
    }
    void SetSprites(std::initializer_list<const Object*> objects)
    {
        uv.spriteList.clear();
        for (const Object* object : objects)
            uv.spriteList.push_back(SheetSpriteData{PPtr<Object>::FromInstanceID(object ? object->GetInstanceID() : 0)});
    }
    void ExpectFrame(size_t i, float u0, float v0, float u1, float v1, float sx, float sy)
    {
        // Stops a wrong index before it reads past the table. The ASSERT leaves only this helper,
        // and the calling test goes on.
        ASSERT_LT(i, uv.sprites.size());
        const ParticleSpriteFrame& f = uv.sprites[i];
        EXPECT_FLOAT_EQ(f.uMin, u0) << i;
        EXPECT_FLOAT_EQ(f.vMin, v0) << i;
        EXPECT_FLOAT_EQ(f.uMax, u1) << i;
        EXPECT_FLOAT_EQ(f.vMax, v1) << i;
        EXPECT_FLOAT_EQ(f.widthFactor, sx) << i;
        EXPECT_FLOAT_EQ(f.heightFactor, sy) << i;
    }
    UVModule uv{kMemTempAlloc};
    ParticleRendererDrawData draw;
};

TEST_F(SpriteFramesTest, SpritesOfOneTextureGiveTheirRectanglesAndOthersShowTheFirst)
{
    // Both settings are needed for a table to be built: the module on and mode 1. The last step of
    // this test takes them away one at a time.
    uv.SetEnabled(true);
    uv.mode = 1;
    Texture2D* sheet = NewTexture(256, 128);
    Texture2D* other = NewTexture(64, 64);
    Sprite* a = NewSprite(sheet, Rectf(0, 0, 64, 64));
    Sprite* b = NewSprite(sheet, Rectf(64, 0, 64, 64));
    Sprite* c = NewSprite(sheet, Rectf(128, 0, 128, 64));
    SetSprites({a, b, c});
    // A value other than zero, so that the check below sees BuildSpriteFrames clear the field.
    draw.m_Reserved = 9;
    uv.BuildSpriteFrames(draw);
    ASSERT_EQ(uv.sprites.size(), 3u);
    // The rectangles are divided by the 256 x 128 texture: 64 / 256 = 0.25 and 64 / 128 = 0.5. The
    // size factors compare a sprite with the first one, so the third, 128 wide against 64, has a
    // width factor of 2.
    ExpectFrame(0, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.0f);
    ExpectFrame(1, 0.25f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    ExpectFrame(2, 0.5f, 0.0f, 1.0f, 0.5f, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(uv.sprites[0].pivotOffsetX, 0.25f);
    EXPECT_FLOAT_EQ(uv.sprites[0].pivotOffsetY, 0.0f);
    EXPECT_EQ(draw.m_SpriteTexture, sheet->GetTextureID());
    EXPECT_EQ(draw.m_Reserved, 0u);
    EXPECT_EQ(uv.GetFrameCount(), 3.0f);

    // The second on another texture: every frame shows the first.
    Sprite* elsewhere = NewSprite(other, Rectf(0, 0, 32, 32));
    SetSprites({a, elsewhere, c});
    uv.BuildSpriteFrames(draw);
    // The table keeps its three entries, so the frame count does not change. The third sprite
    // loses its width factor of 2 as well, since it now shows the first.
    ASSERT_EQ(uv.sprites.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ExpectFrame(i, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.0f);

    // Nulls and objects that are not spriteList are skipped.
    SetSprites({nullptr, sheet, b});
    uv.BuildSpriteFrames(draw);
    // Only b is usable, so it becomes frame 0 and the measure for the size factors, which are
    // therefore 1.
    ASSERT_EQ(uv.sprites.size(), 1u);
    ExpectFrame(0, 0.25f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f);

    // A texture without data counts as none, and no usable sprite gives the default entry.
    Texture2D* empty = NewRegisteredObject<Texture2D>();
    // This texture never had its storage initialized, which is what "without data" means here.
    SetSprites({nullptr, NewSprite(empty, Rectf(0, 0, 4, 4))});
    uv.BuildSpriteFrames(draw);
    ASSERT_EQ(uv.sprites.size(), 1u);
    ExpectFrame(0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(draw.m_SpriteTexture, empty->GetTextureID()) << "the first sprite's texture still keys the draw";
    SetSprites({nullptr, nullptr});
    uv.BuildSpriteFrames(draw);
    // Even with no sprite at all the table holds one entry, so it is not left empty.
    ASSERT_EQ(uv.sprites.size(), 1u);
    EXPECT_EQ(draw.m_SpriteTexture, 0u);

    // Grid mode, or the module off, leaves the table and clears the key.
    SetSprites({a, b, c});
    // Fills the table with three entries first, so the loop can tell a table left alone from one
    // that was rebuilt or cleared.
    uv.BuildSpriteFrames(draw);
    for (bool disable : {false, true})
    {
        // The first pass has the module on in grid mode, the second has it off in sprite mode, so
        // each condition is tested alone.
        uv.mode = disable ? 1 : 0;
        uv.SetEnabled(!disable);
        draw.m_SpriteTexture = 5;
        uv.BuildSpriteFrames(draw);
        EXPECT_EQ(uv.sprites.size(), 3u);
        EXPECT_EQ(draw.m_SpriteTexture, 0u);
    }
}

TEST(UVModule, TheModuleHandsTheKernelsTheirMultiplierAndSpeedTakesTheConstantKernel)
{
    UVModule uv(kMemTempAlloc);
    uv.timeMode = kUVTimeFps;
    uv.tilesX = uv.tilesY = 4;
    // The default of 30 frames per second over 4 x 4 tiles gives 30 / 16 = 1.875 sheet lengths per
    // second.
    EXPECT_FLOAT_EQ(uv.GetKernelMultiplier(), 1.875f);
    uv.mode = 1;
    uv.tilesX = uv.tilesY = 1;
    EXPECT_FLOAT_EQ(uv.GetKernelMultiplier(), 30.0f);
    // 65536 x 65536 tiles: the product in 64 bits.
    uv.tilesX = uv.tilesY = 65536;
    // A product in 32 bits would overflow here, and one that wraps would give 0 as the divisor.
    // The mode is still 1, so the tile counts divide the rate in that mode too.
    EXPECT_FLOAT_EQ(uv.GetKernelMultiplier(), 30.0f / 4294967296.0f);
    uv.timeMode = kUVTimeSpeed;
    uv.cycles = 2.0f;
    // In speed mode the multiplier is the cycle count alone. The fps and the huge tile counts set
    // above have no part in it.
    EXPECT_EQ(uv.GetKernelMultiplier(), 2.0f);

    // Speed mode ignores the frame-over-time curve in every state.
    SheetParticles a(9, 3);
    uv.mode = 0;
    uv.tilesX = uv.tilesY = 4;
    uv.speedRange = Vector2f(0.0f, 4.0f);
    // The output of the first curve state becomes the measure for the other three.
    std::vector<float> first;
    for (uint16_t state : {kMinMaxCurveScalar, kMinMaxCurveCurve, kMinMaxCurveTwoCurves, kMinMaxCurveTwoScalars})
    {
        uv.frameOverTime.Reset(state, 0.3f);
        const std::vector<float> out = a.Run(uv);
        if (first.empty())
            first = out;
        EXPECT_EQ(out, first) << "state " << state;
    }
}

// One particle's position by the shared scheme, written plainly.
float ReferenceSheetPosition(const UVModule& uv, const ParticleSystemParticles& p, size_t i, int32_t meshCount)
{
    // The position is the fraction of start frame + multiplier * time term, and a single-row
    // animation then squeezes it into one row. The start frame, frame curve and row each draw from
    // the same particle seed with a constant of their own.
    const uint32_t seed = p.randomSeed[i];
    const float s = EvaluateModuleCurve(uv.startFrame, 0.0f, RandomFromSeed(seed, kSheetStartRandomSeed));
    float m = uv.GetKernelMultiplier();
    float t;
    if (uv.timeMode == kUVTimeSpeed)
    {
        // Keeps the top speed just below a whole cycle. With one cycle and T = 1 the sum would
        // otherwise be exactly 1, whose fraction is 0, and the fastest particle would show the
        // first frame.
        m *= 0.999999f;
        // first is the scale and second the offset. The range (0.5, 3) gives 0.4 and -0.2, so
        // speed 3 maps to 1.2 - 0.2 = 1.
        const std::pair<float, float> mapping = CalculateInverseLerpOffsetScale(uv.speedRange.x, uv.speedRange.y);
        float v[3];
        for (int a = 0; a < 3; ++a)
            v[a] = p.velocity[a][i] + p.animatedVelocity[a][i];
        // The brackets matter: float addition depends on its order, and the constant variants are
        // compared with the kernels bit for bit.
        const float q = v[0] * v[0] + (v[1] * v[1] + v[2] * v[2]);
        const float speed = q == 0.0f ? 0.0f : std::sqrt(q);
        // The order of the arguments matters for a speed that is not a number: std::max(0.0f, NaN)
        // returns its first argument, so the term becomes 0.
        t = std::min(1.0f, std::max(0.0f, mapping.second + speed * mapping.first));
    }
    else if (uv.timeMode == kUVTimeFps)
        t = std::max(0.0f, (p.agePercent[i] * 0.01f) / p.invStartLifetime[i]);
    else
        t = EvaluateModuleCurve(uv.frameOverTime, p.agePercent[i] * 0.01f, RandomFromSeed(seed, kSheetFrameRandomSeed));
    const float x = s + m * t;
    const float position = x - std::floor(x);
    if (uv.mode == 1 || uv.animationType == 0)
        return position;
    // This is 1 / tilesY in exact arithmetic, but the longer form can round differently in the
    // last bit. Shortening it could break the exact comparison.
    const float f = float(uv.tilesX) * (1.0f / (float(uv.tilesX) * float(uv.tilesY)));
    // Row 0 stays in force when no branch below sets another, as with mesh rows and a mesh count
    // of 0.
    int64_t n = 0;
    if (uv.rowMode == kUVRowCustom)
        n = std::clamp<int64_t>(uv.rowIndex, 0, uv.tilesY - 1);
    else if (uv.rowMode == kUVRowRandom)
        n = std::min<int64_t>(int64_t(std::floor(float(uv.tilesY) * RandomFromSeed(seed, kSheetRowRandomSeed))), uv.tilesY - 1);
    else if (meshCount >= 1)
    {
        // ParticleMeshIndex fills four values at a time. The first belongs to particle i, and the
        // others are not used.
        int32_t meshes[4];
        ParticleMeshIndex(meshCount, p, i, meshes);
        // The rows are shared out among the meshes by integer division, with the product taken in
        // 64 bits. With 5 rows and 3 meshes, meshes 0, 1 and 2 get rows 0, 1 and 3.
        n = (int64_t(uv.tilesY) * meshes[0]) / meshCount;
    }
    const float start = f * float(n);
    // The width is taken as the difference between the rounded row end and the row start, which
    // need not equal f exactly. Replacing it by f could change the last bit.
    return start + position * ((f + start) - start);
}

// The curve states of the variants: constant, two constants, one and two
// optimized curves, and an evaluated curve.
void SetVariant(MinMaxCurve& curve, int variant, float scalar)
{
    switch (variant)
    {
    case 0: curve.Reset(kMinMaxCurveScalar, scalar); break;
    case 1:
        curve.Reset(kMinMaxCurveTwoScalars, scalar);
        // The lower constant is a quarter of the upper one, so the particle's random value affects
        // the result.
        curve.SetMinScalar(scalar * 0.25f);
        break;
    case 2:
        // The argument of SetHill separates this variant from the last one: 3 gives an optimized
        // curve, 9 one that has to be evaluated.
        ModuleTestSupport::SetHill(curve, 3);
        curve.SetScalar(scalar);
        curve.Rebuild();
        break;
    case 3:
    {
        curve.Reset(kMinMaxCurveTwoCurves, scalar);
        ModuleTestSupport::SetHill(curve, 3);
        // The state is set again after SetHill, so the curve is in the two-curve state whatever
        // SetHill leaves behind. Rebuild follows once state and scalar are final.
        curve.SetState(kMinMaxCurveTwoCurves);
        curve.SetScalar(scalar);
        curve.Rebuild();
        break;
    }
    default:
        ModuleTestSupport::SetHill(curve, 9);
        curve.SetScalar(scalar);
        curve.Rebuild();
        break;
    }
}

TEST(UVModuleKernels, EveryLoopEqualsTheScalarReference)
{
    // Counts the combinations, so that a change to the loop bounds cannot quietly drop some of
    // them.
    int loops = 0;
    for (int32_t timeMode : {kUVTimeLifetime, kUVTimeSpeed, kUVTimeFps})
        for (int group = 0; group < 3; ++group)
            for (int frame = 0; frame < (timeMode == kUVTimeLifetime ? 5 : 1); ++frame)
                for (int start = 0; start < 5; ++start)
                {
                    ++loops;
                    for (int32_t rowMode : {0, 1, 2})
                    {
                        // The row mode matters only for the single-row group, so the other two
                        // groups run once, with row mode 0.
                        if (group != 1 && rowMode != 0)
                            continue;
                        UVModule uv(kMemTempAlloc);
                        uv.timeMode = timeMode;
                        // Group 0 is sprite mode, group 1 a single row of the grid and group 2 the
                        // whole grid.
                        uv.mode = group == 0 ? 1 : 0;
                        uv.animationType = group == 1 ? 1 : 0;
                        // With 3 x 5 tiles the row width has no exact float value, so the
                        // comparison also covers the rounding of the row arithmetic.
                        uv.tilesX = 3;
                        uv.tilesY = 5;
                        uv.rowMode = rowMode;
                        uv.rowIndex = 2;
                        uv.cycles = 1.5f;
                        uv.speedRange = Vector2f(0.5f, 3.0f);
                        uv.fps = 12.0f;
                        SetVariant(uv.frameOverTime, frame, 0.9f);
                        SetVariant(uv.startFrame, start, 0.6f);
                        const uint32_t seed = uint32_t(loops * 7 + rowMode);
                        // Thirteen particles make three full groups and one left over. Update may
                        // write 16 values, which leaves out[16] as the guard.
                        SheetParticles a(13, seed);
                        const std::vector<float> out = a.Run(uv, 3);
                        // Curves are compared with a tolerance, across the wrap too.
                        const bool exact = frame < 2 && start < 2;
                        for (size_t i = 0; i < 13; ++i)
                        {
                            const float want = ReferenceSheetPosition(uv, a.p, i, 3);
                            if (exact)
                                ASSERT_EQ(out[i], want) << "time " << timeMode << " group " << group << " frame " << frame << " start " << start
                                                        << " row " << rowMode << " particle " << i;
                            else
                            {
                                // Near a wrap a tiny curve error can put one result at the end of
                                // the range and the other at its start. For the whole sheet,
                                // 0.999995 against 0.000004 gives d = 0.999991, which is within
                                // 2e-5 of the range width 1 and passes. In a single row the range
                                // is 1 / 5 wide.
                                const float d = std::fabs(out[i] - want);
                                const float rowWidth = group == 1 ? 1.0f / 5.0f : 1.0f;
                                ASSERT_TRUE(d < 2e-5f || std::fabs(d - rowWidth) < 2e-5f)
                                    << "time " << timeMode << " group " << group << " frame " << frame << " start " << start << " row " << rowMode
                                    << " particle " << i << ": " << out[i] << " against " << want;
                            }
                        }
                        EXPECT_EQ(out[16], -5.0f) << "nothing past the count rounded up to four";
                    }
                }
    // Lifetime mode runs 3 groups x 5 frame curves x 5 start curves = 75. The other two time modes
    // do not use the frame curve, so they give 2 x 3 x 5 = 30.
    EXPECT_EQ(loops, 75 + 30);
}

TEST(UVModuleKernels, TheWorkedValuesOfTheSheet)
{
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(4);
    const float ages[4] = {0.0f, 50.0f, 100.0f, 75.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        p.agePercent[i] = ages[i];
        p.invStartLifetime[i] = 1.0f;
        p.randomSeed[i] = uint32_t(i);
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
    }
    float out[8];
    auto run = [&](const UVModule& uv, int32_t meshCount = 0) {
        std::fill(out, out + 8, -5.0f);
        uv.Update(p, out, meshCount);
    };
    UVModule uv(kMemTempAlloc);
    uv.SetEnabled(true);
    uv.tilesX = uv.tilesY = 4;
    run(uv);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.49995f, 1e-6f);
    // The curve ends below 1 on purpose for the last tile: 0.9999 * 16 = 15.998 is still tile 15,
    // while 1 would wrap to tile 0.
    EXPECT_NEAR(out[2], 0.9999f, 1e-6f);
    uv.cycles = 2.0f;
    run(uv);
    // At 75 percent of the lifetime the curve gives 0.749925. Two cycles make that 1.49985, and
    // the fraction is 0.49985.
    EXPECT_NEAR(out[3], 0.49985f, 1e-5f);

    uv.cycles = 1.0f;
    uv.frameOverTime.Reset(kMinMaxCurveScalar, 0.5f);
    uv.startFrame.Reset(kMinMaxCurveScalar, 0.25f);
    run(uv);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], 0.75f);

    // A single row: row start + p * row width.
    uv.startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    uv.animationType = 1;
    uv.rowMode = kUVRowCustom;
    // The position within the row is 0.5 and a row is 0.25 wide. Row 2 gives 0.5 + 0.125 = 0.625,
    // row 9 is held at 3 and gives 0.875, and row -3 is held at 0 and gives 0.125.
    for (const auto& [row, expected] : {std::pair{2, 0.625f}, std::pair{9, 0.875f}, std::pair{-3, 0.125f}})
    {
        uv.rowIndex = row;
        run(uv);
        EXPECT_EQ(out[0], expected) << "row " << row;
        EXPECT_EQ(out[3], expected) << "row " << row;
    }
    uv.frameOverTime.Reset(kMinMaxCurveScalar, 0.0f);
    uv.tilesX = 1;
    uv.tilesY = 25;
    uv.rowIndex = 5;
    run(uv);
    // Row 5 of 25 starts at 5 / 25 = 0.2. The tolerance is there because 1 / 25 is not exact in a
    // float.
    EXPECT_NEAR(out[0], 0.2f, 1e-6f);

    // Mesh rows, from the particles' own mesh indices.
    uv.rowMode = kUVRowMeshIndex;
    p.SetUsesMeshIndex();
    const int32_t meshes[4] = {0, 1, 2, 1};
    for (size_t i = 0; i < 4; ++i)
        p.meshIndex[i] = meshes[i];
    uv.tilesY = 4;
    run(uv, 2);
    EXPECT_EQ(out[1], 0.5f) << "2 meshes, 4 rows: mesh 1 uses row 2";
    // With fewer rows than meshes, several meshes share a row: 2 * 1 / 3 = 0 puts mesh 1 on row 0
    // with mesh 0, and 2 * 2 / 3 = 1 puts mesh 2 on row 1.
    uv.tilesY = 2;
    run(uv, 3);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.5f) << "3 meshes, 2 rows: mesh 2 uses row 1";
    run(uv, 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], 0.0f) << "no meshes: row 0";

    // Random rows stay in the sheet, also for a random value of exactly 1.
    uv.rowMode = kUVRowRandom;
    uv.tilesY = 4;
    p.randomSeed[2] = 148879u;
    // Makes sure that this seed really draws 1. If the random function changed, the test would
    // stop here instead of passing without reaching the edge. The draw gives row floor(4 * 1) = 4,
    // which is held at 3, so the position is 0.75.
    ASSERT_EQ(RandomFromSeed(148879u, kSheetRowRandomSeed), 1.0f);
    run(uv);
    EXPECT_EQ(out[2], 0.75f) << "the last row";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(out[i], 1.0f);
}

TEST(UVModuleKernels, TheMeshIndexOfAParticleIsItsOwnWithinTheMeshesOrItsSeedsHash)
{
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(4);
    p.SetUsesMeshIndex();
    // With 3 meshes, 5 is held at 2, -2 is held at 0 and 1 is kept. Only -1 means that the
    // particle has no index of its own, and its seed decides.
    const int32_t stored[4] = {5, -2, -1, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        p.meshIndex[i] = stored[i];
        p.randomSeed[i] = 1000u + uint32_t(i);
    }
    int32_t out[4];
    ParticleMeshIndex(3, p, 0, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
    // The arithmetic is unsigned and meant to wrap: seed 1002 minus the constant goes below zero.
    // The remainder by 3 brings the mixed bits into the mesh range.
    const uint32_t b = p.randomSeed[2] - 1135456673u;
    const uint32_t w = b * 1790253981u + 1900727103u;
    const uint32_t t = b ^ (b << 11);
    EXPECT_EQ(uint32_t(out[2]), (w ^ (w >> 19) ^ t ^ (t >> 8)) % 3u);
    EXPECT_EQ(out[3], 1);
}

TEST(UVModuleKernels, SpeedAndFpsTermsWithTheirEdges)
{
    ParticleSystemParticles p(kMemTempAlloc);
    p.Resize(5);
    for (size_t i = 0; i < 5; ++i)
    {
        p.agePercent[i] = 25.0f;
        // The lifetimes run from 1 to 5 seconds, so the fps part can show that the lifetime
        // cancels out.
        p.invStartLifetime[i] = 1.0f / float(i + 1);
        p.randomSeed[i] = uint32_t(i);
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
    }
    float out[9];
    auto run = [&](const UVModule& uv) {
        std::fill(out, out + 9, -5.0f);
        uv.Update(p, out, 0);
    };
    UVModule uv(kMemTempAlloc);
    uv.timeMode = kUVTimeSpeed;
    uv.speedRange = Vector2f(0.0f, 10.0f);
    uv.cycles = 2.0f;
    uv.startFrame.Reset(kMinMaxCurveScalar, 0.25f);
    p.velocity[0][0] = 3.0f;
    p.animatedVelocity[0][0] = 2.0f; // speed 5
    run(uv);
    // Speed 5 in the range 0 to 10 gives T = 0.5. Two cycles with the 0.999999 factor add 0.999999
    // to the start of 0.25, and the fraction of 1.249999 is 0.249999.
    EXPECT_NEAR(out[0], 0.249999f, 1e-6f);
    uv.cycles = 1.0f;
    uv.startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    p.velocity[0][0] = 10.0f;
    p.velocity[1][1] = 5.0f;
    p.animatedVelocity[0][0] = 0.0f;
    run(uv);
    EXPECT_NEAR(out[0], 0.999999f, 1e-7f) << "the top speed shows the last frame";
    EXPECT_NEAR(out[1], 0.4999995f, 1e-7f);
    // An empty range (2, 2): T = clamp(2s - 4).
    uv.speedRange = Vector2f(2.0f, 2.0f);
    // 2 * 2.25 - 4 = 0.5, so an empty range still gives a ramp, half a unit of speed wide, and no
    // division by zero.
    p.velocity[0][0] = 2.25f;
    run(uv);
    EXPECT_NEAR(out[0], 0.5f * 0.999999f, 1e-6f);
    // A speed that is not a number gives position 0.
    p.velocity[2][3] = std::numeric_limits<float>::quiet_NaN();
    run(uv);
    EXPECT_EQ(out[3], 0.0f);

    // Fps 30 on 4 x 4 at 0.25 s: 0.46875 whatever the lifetime.
    uv.timeMode = kUVTimeFps;
    uv.tilesX = uv.tilesY = 4;
    // Dividing the age fraction by the same inverse lifetime leaves 0.25 seconds for each
    // particle, and 0.25 * 30 / 16 = 0.46875.
    for (size_t i = 0; i < 5; ++i)
        p.agePercent[i] = 25.0f * p.invStartLifetime[i];
    // This has to follow the loop, which would otherwise overwrite it with a finite age.
    p.agePercent[4] = std::numeric_limits<float>::infinity();
    run(uv);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], 0.46875f) << i;
    EXPECT_EQ(out[4], 0.0f) << "an endless age gives position 0";
    // The three spare values of the second group only have to be written, and their contents are
    // not checked.
    for (size_t i = 5; i < 8; ++i)
        EXPECT_NE(out[i], -5.0f) << "5 particles write 8 values";
    EXPECT_EQ(out[8], -5.0f);
    // run refills the buffer with -5 before Update, so the value checked below cannot be left over
    // from the earlier run.
    p.Resize(0);
    run(uv);
    EXPECT_EQ(out[0], -5.0f) << "no particles, nothing written";
}
} // namespace UVModuleTests
