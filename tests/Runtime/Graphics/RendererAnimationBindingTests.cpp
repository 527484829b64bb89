// The animated properties of renderers (material slots, material property
// values, shadows and sorting) and of line, trail and sprite renderers.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/LogCapture.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "tests/Runtime/Graphics/AnimationModuleRecorder.h"
#include "tests/Runtime/Graphics/LineRendererTestSupport.h"

namespace RendererAnimationBindingTests
{
class RendererAnimationBindingTest : public LineWorldTest
{
protected:
    void SetUp() override
    {
        // The module has to be installed before the base set-up runs, because renderer bindings
        // registered while there is no module are dropped, and the tests look theirs up in
        // m_Module.
        SetKinoraAnimation(&m_Module);
        LineWorldTest::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the module is still installed while the line world is taken
        // down.
        LineWorldTest::TearDown();
        ResetKinoraAnimationForTests();
    }
    // Installed by address, so TearDown has to clear the global pointer before the fixture and
    // this member go away.
    AnimationModuleRecorder m_Module;
};

// Stands in for realtime GI: the emission colours it was handed.
struct RecordingGlobalIllumination : IGlobalIllumination
{
    // Appends to both lists in one call, so the same index in renderers and colors belongs to the
    // same update.
    bool UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color) override
    {
        renderers.push_back(&renderer);
        colors.push_back(color);
        return true;
    }
    std::vector<Renderer*> renderers;
    std::vector<ColorRGBAf> colors;
};

class RendererBindingTest : public RendererAnimationBindingTest
{
protected:
    void TearDown() override
    {
        // The tests install a recorder that lives on their own stack. An ASSERT that fails returns
        // early and skips their clean-up, so the pointer is cleared here as well, before the base
        // class tears down the world.
        SetIGlobalIllumination(nullptr);
        RendererAnimationBindingTest::TearDown();
    }
    // Looks up a binding registered for the Renderer type by its kind number. In these tests 21
    // animates material slots, 22 material property values, and 26 the sorting order and shadow
    // receiving.
    IAnimationBinding& Binding(int32_t kind)
    {
        IAnimationBinding* binding = m_Module.FindKind(Renderer::GetClassType(), kind);
        EXPECT_NE(binding, nullptr) << kind;
        return *binding;
    }
    // A renderer with the slots given, each holding the material (or empty).
    TestRenderer* RendererWith(std::initializer_list<Material*> materials)
    {
        TestRenderer* renderer = MakeTestRenderer();
        // The slot count is set first so that the slots exist by the time the loop fills them.
        renderer->SetMaterialCount(static_cast<int32_t>(materials.size()));
        int32_t slot = 0;
        // An empty slot is written as instance ID 0, and it still uses up an index, so the
        // materials after it keep their place in the list.
        for (Material* material : materials)
            renderer->SetMaterial(material ? material->GetInstanceID() : 0, slot++);
        return renderer;
    }
    static Material* MakeMaterial()
    {
        return Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
    }
    // Binds one property path of the renderer and returns the curve target that the get and set
    // calls take. If generic is given, it receives the intermediate binding, which is how a test
    // can look at flags such as isIntCurve.
    BoundCurveTarget Curve(int32_t kind, Renderer* renderer, const char* path, bool objectReference = false,
                           GenericBinding* generic = nullptr)
    {
        BoundCurveTarget curve;
        EXPECT_TRUE(AnimationModuleRecorder::Bind(Binding(kind), renderer, path, objectReference, curve, generic)) << path;
        return curve;
    }
};

TEST_F(RendererBindingTest, MaterialPropertyPathsGiveKindAndComponent)
{
    // The suffix letter picks both the kind and the component: r, g, b, a mean a colour and x, y,
    // z, w a vector, so .a is colour component 3 and .z is vector component 2. No suffix means a
    // float. An unknown letter, two letters, a bare dot, an object reference curve or a different
    // prefix is refused.
    const struct
    {
        const char* path;
        bool objectReference;
        bool binds;
        uint32_t kind, component;
    } cases[] = {
        {"material._Tint.a", false, true, kMaterialCurveColor, 3},     {"material._Tint.r", false, true, kMaterialCurveColor, 0},
        {"material._Tint.z", false, true, kMaterialCurveVector, 2},    {"material._Tint.x", false, true, kMaterialCurveVector, 0},
        {"material._Tint", false, true, kMaterialCurveFloat, 0},       {"material._Tint.q", false, false, 0, 0},
        {"material._Tint.xy", false, false, 0, 0},                    {"material._Tint.", false, false, 0, 0},
        {"material._Tint.a", true, false, 0, 0},                      {"materials._Tint", false, false, 0, 0},
        {"_Tint", false, false, 0, 0},
    };
    IAnimationBinding& binding = Binding(22);
    // The renderer has no material slots at all, which shows that binding a path does not depend
    // on a material having the property.
    TestRenderer* renderer = RendererWith({});
    for (const auto& c : cases)
    {
        GenericBinding generic;
        ASSERT_EQ(binding.GenerateBinding(c.path, c.objectReference, generic), c.binds) << c.path;
        if (!c.binds)
            continue;
        EXPECT_EQ(MaterialCurveKind(generic.attribute), c.kind) << c.path;
        EXPECT_EQ(MaterialCurveComponent(generic.attribute), c.component) << c.path;
        // The attribute is a packed word: the name hash sits in the bits of
        // kMaterialCurveNameMask, with kind and component outside them. ComputePropertyNameHash is
        // compared without masking, so its result has to fit in those bits.
        EXPECT_EQ(generic.attribute & kMaterialCurveNameMask, ComputePropertyNameHash("_Tint")) << c.path;
        BoundCurveTarget bound;
        EXPECT_EQ(binding.BindValue(*renderer, generic, bound), GetMessageParameterType(kMessageParameterFloat));
        // Binding swaps the name hash for the property name's runtime index and carries kind and
        // component over unchanged. The target index is therefore this packed word and not a plain
        // position.
        const uint32_t word = uint32_t(bound.GetTargetIndex());
        EXPECT_EQ(int32_t(word & kMaterialCurveNameMask), PropertyNameFromString("_Tint")) << c.path;
        EXPECT_EQ(MaterialCurveKind(word), c.kind) << c.path;
        EXPECT_EQ(MaterialCurveComponent(word), c.component) << c.path;
    }
}

TEST_F(RendererBindingTest, MaterialSlotsBindOnlyAsObjectReferences)
{
    Material* rock = MakeMaterial();
    Material* moss = MakeMaterial();
    TestRenderer* renderer = RendererWith({rock, nullptr, moss});
    IAnimationBinding& binding = Binding(21);
    GenericBinding generic;
    // The first path is well formed and fails just because it is asked for as a float curve. The
    // rest are asked for as object references and fail on their text, which is why the loop below
    // starts at 1.
    const char* const refused[] = {"m_Materials.Array.data[2]", "m_Materials.Array.data[", "m_Materials.Array.data[-1]",
                                   "m_Materials.Array.data[x]", "m_Materials.Array.data[2", "m_Materials.Array.size"};
    EXPECT_FALSE(binding.GenerateBinding(refused[0], false, generic)) << "a float curve";
    for (size_t i = 1; i < sizeof(refused) / sizeof(refused[0]); ++i)
        EXPECT_FALSE(binding.GenerateBinding(refused[i], true, generic)) << refused[i];

    // The number between the brackets becomes the target index, so a slot curve needs no further
    // decoding when it is read or written.
    const BoundCurveTarget slot2 = Curve(21, renderer, "m_Materials.Array.data[2]", true);
    EXPECT_EQ(slot2.GetTargetIndex(), 2u);
    EXPECT_EQ(AnimationModuleRecorder::ValueType(binding, renderer, "m_Materials.Array.data[2]", true), Material::GetClassType());
    EXPECT_EQ(binding.GetPPtrValue(slot2), moss->GetInstanceID());
    binding.SetPPtrValue(slot2, rock->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(2), rock->GetInstanceID());
    // The slot holds a material at this point, yet reading it as a float gives 0 rather than
    // anything derived from the instance ID.
    EXPECT_EQ(binding.GetFloatValue(slot2), 0.0f);

    ScopedLogCapture capture;
    // Binding does not compare the index with the slot count, so slot 5 of a three-slot renderer
    // binds. The limit is applied on use: the write is dropped, the read gives 0 and the renderer
    // does not grow.
    const BoundCurveTarget slot5 = Curve(21, renderer, "m_Materials.Array.data[5]", true);
    binding.SetPPtrValue(slot5, moss->GetInstanceID());
    EXPECT_EQ(binding.GetPPtrValue(slot5), 0);
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
    // Slot 0 has held rock from the start and slot 2 since the write above, while slot 1 is still
    // empty. The dropped write must not have put moss in any of them.
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(renderer->GetMaterial(slot), slot == 1 ? 0 : rock->GetInstanceID()) << slot;
    EXPECT_EQ(capture.Count(), 0u) << "a slot past the end is skipped quietly";
}

TEST_F(RendererBindingTest, ReadsComeFromTheOwnSheetElseTheFirstMaterialWithTheProperty)
{
    const ShaderPropertyID tint = PropertyIDFromName("_Tint");
    const ShaderPropertyID gloss = PropertyIDFromName("_Gloss");
    Material* plain = MakeMaterial();
    Material* tinted = MakeMaterial();
    tinted->SetColor(tint, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    tinted->SetFloat(gloss, 0.7f);
    Material* later = MakeMaterial();
    later->SetColor(tint, Vector4f(0.9f, 0.9f, 0.9f, 0.9f));
    // The order matters. An empty slot and a material without the property come first and have to
    // be passed over, then tinted has to win over later, so green reads 0.2 and not 0.9.
    TestRenderer* renderer = RendererWith({nullptr, plain, tinted, later});
    IAnimationBinding& binding = Binding(22);

    const BoundCurveTarget green = Curve(22, renderer, "material._Tint.g");
    const BoundCurveTarget glossCurve = Curve(22, renderer, "material._Gloss");
    const BoundCurveTarget missing = Curve(22, renderer, "material._Nowhere.w");
    EXPECT_FLOAT_EQ(binding.GetFloatValue(green), 0.2f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(glossCurve), 0.7f);
    EXPECT_EQ(binding.GetFloatValue(missing), 0.0f);

    // Writes land in the renderer's sheet, which reads win from then on; the materials stay.
    binding.SetFloatValue(green, 0.5f);
    binding.SetFloatValue(glossCurve, 0.25f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(green), 0.5f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(glossCurve), 0.25f);
    // The material may be shared with other renderers, so animating this one must leave its green
    // at 0.2.
    EXPECT_FLOAT_EQ(tinted->GetColor(tint).y, 0.2f);
    const ShaderPropertySheet* sheet = renderer->GetCustomProperties();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->FindVector(tint), nullptr);
    // The untouched components are not copied from the material: red is now 0, although tinted
    // holds 0.1. A curve on one component therefore replaces the whole vector for this renderer.
    EXPECT_EQ(*sheet->FindVector(tint), Vector4f(0.0f, 0.5f, 0.0f, 0.0f)) << "a new vector starts at zero";
    EXPECT_TRUE(sheet->IsColor(tint));
    const uint32_t hash = sheet->GetContentHash();
    // The vector spelling .x addresses component 0 of the same property, so this changes the
    // existing entry from 0 to 0.75 rather than adding a second one.
    binding.SetFloatValue(Curve(22, renderer, "material._Tint.x"), 0.75f);
    EXPECT_NE(renderer->GetCustomProperties()->GetContentHash(), hash) << "the sheet's hash follows every write";
}

TEST_F(RendererBindingTest, OnlyTheBlueOfAnEmissionColourReachesRealtimeGIAndOnlyWithALightmap)
{
    RecordingGlobalIllumination gi;
    SetIGlobalIllumination(&gi);
    TestRenderer* renderer = RendererWith({MakeMaterial()});
    IAnimationBinding& binding = Binding(22);
    // 0xFFFF and 0xFFFE both count as having no lightmap, while 0xFFFD is already an ordinary
    // index. The component number decides, not the letter, so .z is forwarded just as .b is. Red,
    // green, alpha and other property names are not.
    const struct
    {
        const char* path;
        uint16_t lightmapIndex;
        size_t calls;
    } cases[] = {
        {"material._EmissionColor.b", 0xFFFF, 0}, {"material._EmissionColor.b", 0xFFFE, 0}, {"material._EmissionColor.b", 3, 1},
        {"material._EmissionColor.z", 0xFFFD, 1}, {"material._EmissionColor.r", 3, 0},      {"material._EmissionColor.g", 3, 0},
        {"material._EmissionColor.a", 3, 0},      {"material._OtherColor.b", 3, 0},
    };
    for (const auto& c : cases)
    {
        // The recorder is shared by the rows, so it is emptied first and the counts below belong
        // to one write.
        gi.renderers.clear();
        gi.colors.clear();
        renderer->GetRendererData().dynamicLightmapIndex = c.lightmapIndex;
        binding.SetFloatValue(Curve(22, renderer, c.path), 0.5f);
        ASSERT_EQ(gi.renderers.size(), c.calls) << c.path << " " << c.lightmapIndex;
        if (c.calls)
        {
            EXPECT_EQ(gi.renderers[0], renderer);
            EXPECT_EQ(gi.colors[0].b, 0.5f);
        }
    }
    SetIGlobalIllumination(nullptr);
    // The renderer still has lightmap index 3 from the last row, so the missing module is the one
    // thing that stops this write. That row forwarded nothing, so the lists are already empty.
    binding.SetFloatValue(Curve(22, renderer, "material._EmissionColor.b"), 0.5f);
    EXPECT_TRUE(gi.renderers.empty()) << "no GI module, nothing forwarded";
}

TEST_F(RendererBindingTest, RealtimeGIIsHandedTheEmissionColourAsWrittenInEitherColourSpace)
{
    RecordingGlobalIllumination gi;
    SetIGlobalIllumination(&gi);
    TestRenderer* renderer = RendererWith({MakeMaterial()});
    renderer->GetRendererData().dynamicLightmapIndex = 3;
    IAnimationBinding& binding = Binding(22);
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    // The active colour space is read through the player settings manager, so the settings have to
    // be installed before the writes.
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // A linear colour space stores the colour linear; realtime GI converts what it is handed, so it gets the written value.
    for (const int32_t colorSpace : {0, 1})
    {
        settings->m_ActiveColorSpace = colorSpace;
        gi.colors.clear();
        binding.SetFloatValue(Curve(22, renderer, "material._EmissionColor.b"), 0.5f);
        ASSERT_EQ(gi.colors.size(), 1u) << colorSpace;
        // In the linear pass 0.5 is stored as about 0.214. Handing that on would miss this
        // tolerance by far, so the check tells the written value from the stored one.
        EXPECT_NEAR(gi.colors[0].b, 0.5f, 1e-5f) << colorSpace;
    }
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    SetIGlobalIllumination(nullptr);
}

TEST_F(RendererBindingTest, SortingOrderRoundsAndWrapsAndReceiveShadowsNeedsAClearValue)
{
    TestRenderer* renderer = RendererWith({});
    IAnimationBinding& binding = Binding(26);
    GenericBinding orderBinding, shadowsBinding;
    const BoundCurveTarget order = Curve(26, renderer, "m_SortingOrder", false, &orderBinding);
    const BoundCurveTarget shadows = Curve(26, renderer, "m_ReceiveShadows", false, &shadowsBinding);
    EXPECT_EQ(orderBinding.isIntCurve, 1u) << "integer values";
    EXPECT_EQ(shadowsBinding.isIntCurve, 0u);
    EXPECT_EQ(AnimationModuleRecorder::ValueType(binding, renderer, "m_SortingOrder"), GetMessageParameterType(kMessageParameterInt));
    EXPECT_EQ(AnimationModuleRecorder::ValueType(binding, renderer, "m_ReceiveShadows"), GetMessageParameterType(kMessageParameterBool));
    GenericBinding generic;
    EXPECT_FALSE(binding.GenerateBinding("m_SortingOrder", true, generic));

    // The values fit floor(value + 0.5): -1.5 gives -1, 2.5 gives 3 and -0.6 gives -1. Only the
    // low 16 bits are kept, so 40000 becomes 40000 - 65536 = -25536. Huge values behave as if
    // first clamped to the int32_t range: the largest int ends in 0xFFFF, which is -1, and the
    // smallest ends in 0x0000. NaN gives 0.
    const struct
    {
        float value;
        int16_t stored;
    } orders[] = {
        {-1.5f, -1}, {2.5f, 3}, {40000.0f, -25536}, {-0.4f, 0}, {-0.6f, -1}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e10f, -1}, {-1e10f, 0}, {std::numeric_limits<float>::infinity(), -1},
    };
    for (const auto& c : orders)
    {
        EXPECT_EQ(AnimatedValueToSortingOrder(c.value), c.stored) << c.value;
        binding.SetFloatValue(order, c.value);
        EXPECT_EQ(renderer->GetSortingOrder(), c.stored) << c.value;
        // Reading returns the stored order and not the value written, so 40000 comes back as
        // -25536.
        EXPECT_EQ(binding.GetFloatValue(order), float(c.stored));
    }

    // The magnitude counts and the sign does not: the limit lies between 0.0005 and 0.002 on both
    // sides of zero. The expected results alternate, so a write that did nothing would be noticed
    // in the next row.
    const struct
    {
        float value;
        bool receives;
    } receives[] = {{0.0005f, false}, {0.002f, true}, {-0.0005f, false}, {-0.002f, true}, {0.0f, false}};
    for (const auto& c : receives)
    {
        binding.SetFloatValue(shadows, c.value);
        EXPECT_EQ(renderer->GetReceiveShadows(), c.receives) << c.value;
        EXPECT_EQ(binding.GetFloatValue(shadows), c.receives ? 1.0f : 0.0f);
    }
}

TEST_F(RendererBindingTest, WithoutAnAnimationModuleNothingIsMade)
{
    const size_t registered = m_Module.registrations.size();
    UnregisterRendererAnimationBindings();
    // With no module installed, the registration that follows must leave the recorder's list at
    // its old length. The earlier entries stay in that list, which is why the later checks count
    // from registered.
    ResetKinoraAnimationForTests();
    RegisterRendererAnimationBindings();
    EXPECT_EQ(m_Module.registrations.size(), registered);
    SetKinoraAnimation(&m_Module);
    RegisterRendererAnimationBindings();
    // An ASSERT, because the loop below indexes the three new entries.
    ASSERT_EQ(m_Module.registrations.size(), registered + 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Module.registrations[registered + i].type, Renderer::GetClassType());
        // The kinds arrive in the order 21, 22, 26, so the last one does not follow from the
        // index.
        EXPECT_EQ(m_Module.registrations[registered + i].kind, int32_t(i == 2 ? 26 : 21 + i));
    }
}

TEST_F(RendererBindingTest, AFullPropertyTableRefusesTheNextPropertyWithOneError)
{
    GenericPropertyBindingT<16> table;
    char path[16];
    for (int i = 0; i < 16; ++i)
    {
        snprintf(path, sizeof(path), "p%d", i);
        // The null and zero arguments are enough here, because the table is asked to find names
        // but not to read or write a value.
        ASSERT_TRUE(table.AddProperty(path, GetMessageParameterType(kMessageParameterFloat), nullptr, nullptr, 0));
    }
    ScopedLogCapture capture;
    EXPECT_FALSE(table.AddProperty("p16", GetMessageParameterType(kMessageParameterFloat), nullptr, nullptr, 0));
    EXPECT_EQ(table.GetPropertyCount(), 16u);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("'p16'"), std::string::npos);
    GenericBinding generic;
    // The refused property must not be half added: the count stays at 16 and a lookup of its path
    // finds nothing.
    EXPECT_FALSE(table.GenerateBinding("p16", false, generic));
}

TEST_F(RendererBindingTest, AnimatingATrailWidthLeavesParametersSharedWithOthersAlone)
{
    TrailRenderer* trail = MakeLineType<TrailRenderer>("Trail");
    IAnimationBinding* binding = m_Module.FindKind(TrailRenderer::GetClassType(), 30);
    ASSERT_NE(binding, nullptr);
    BoundCurveTarget curve;
    ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, trail, "m_Parameters.widthMultiplier", false, curve));
    // Another holder of the same parameters, as a geometry job would be.
    LineParameters& shared = const_cast<LineParameters&>(trail->GetParameters());
    // The second reference is what makes the parameters shared. The next write then has to give
    // the trail a block of its own instead of changing this one in place.
    shared.Retain();
    const float before = shared.widthMultiplier;
    binding->SetFloatValue(curve, before + 3.0f);
    EXPECT_EQ(shared.widthMultiplier, before);
    // The trail now points at a different block with the new width, while the old block keeps the
    // value the other holder saw.
    EXPECT_NE(&trail->GetParameters(), &shared);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, before + 3.0f);
    EXPECT_EQ(binding->GetFloatValue(curve), before + 3.0f);
    // Pairs with the Retain above. The trail has moved on to its own block, so shared must not be
    // used after this.
    shared.Release();
}

TEST_F(RendererAnimationBindingTest, WidthMultipliersAreStoredAsGiven)
{
    LineRenderer* line = MakeLineType<LineRenderer>();
    TrailRenderer* trail = MakeLineType<TrailRenderer>("Trail");
    const struct
    {
        BaseRenderer* renderer;
        Object* target;
        const Type* type;
        int32_t kind;
    } cases[] = {{line, line, LineRenderer::GetClassType(), 29}, {trail, trail, TrailRenderer::GetClassType(), 30}};
    for (const auto& c : cases)
    {
        int32_t kind = 0;
        IAnimationBinding* binding = m_Module.Find(c.type, kind);
        ASSERT_NE(binding, nullptr) << c.kind;
        EXPECT_EQ(kind, c.kind);
        BoundCurveTarget curve;
        ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", false, curve));
        EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", true, curve));
        // The refused object reference call was handed the same curve, so it is bound again before
        // use and nothing depends on what a failed Bind leaves in it.
        AnimationModuleRecorder::Bind(*binding, c.target, "m_Parameters.widthMultiplier", false, curve);
        // A negative width shows that the value is neither clamped nor made positive on its way in
        // or out.
        binding->SetFloatValue(curve, -2.0f);
        EXPECT_EQ(binding->GetFloatValue(curve), -2.0f) << c.kind;
    }
    // Read from the renderers themselves, so a binding that merely remembered the last value it
    // was given would not pass.
    EXPECT_EQ(line->GetParameters().widthMultiplier, -2.0f);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, -2.0f);
}

TEST_F(RendererAnimationBindingTest, TheSpriteBindsOnlyAsAnObjectReference)
{
    int32_t kind = 0;
    IAnimationBinding* binding = m_Module.Find(SpriteRenderer::GetClassType(), kind);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(kind, 23);
    SpriteRenderer* sprite = NewRegisteredObject<SpriteRenderer>();
    BoundCurveTarget curve;
    // Three ways to be refused: the right path as a float curve, the path in different case, and
    // another property. The match is exact and case-sensitive.
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Sprite", false, curve));
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_sprite", true, curve));
    EXPECT_FALSE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Color", true, curve));
    ASSERT_TRUE(AnimationModuleRecorder::Bind(*binding, sprite, "m_Sprite", true, curve));
    EXPECT_EQ(AnimationModuleRecorder::ValueType(*binding, sprite, "m_Sprite", true), Sprite::GetClassType());
    // The test makes no sprite with this ID. The number is kept and returned as it is, so setting
    // the reference does not depend on the object being found.
    binding->SetPPtrValue(curve, 1234);
    EXPECT_EQ(sprite->GetSpriteInstanceID(), 1234);
    EXPECT_EQ(binding->GetPPtrValue(curve), 1234);
    EXPECT_EQ(binding->GetFloatValue(curve), 0.0f);
}
} // namespace RendererAnimationBindingTests
