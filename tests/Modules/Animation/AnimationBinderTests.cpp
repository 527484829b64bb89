// The legacy binder: material, game object and transform attributes, a
// component's curves bound under a hierarchy with the top-most animated
// transforms collected, sampled values written, and curve keys.
#include <gtest/gtest.h>
#include <xxhash.h>
#include "Modules/Animation/AnimationBinder.h"
#include "Modules/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

namespace
{
// The playing state and the remembered error shader belong to the process, not to a test. Both are
// reset on the way out, and the shader also on the way in, so no test depends on which one ran
// before.
class AnimationBinderTest : public AnimationScriptTest
{
protected:
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        ForgetBuiltinErrorShaderForTests();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        ForgetBuiltinErrorShaderForTests();
        SetIsWorldPlaying(false);
        AnimationScriptTest::TearDown();
    }
    // The name matters because curve paths such as Arm/Hand are matched against the names of the
    // transforms' objects.
    static GameObject* Named(const char* name, Transform* parent = nullptr)
    {
        GameObject* object = MakeGameObject(parent);
        object->SetName(name);
        return object;
    }
    // Path, type and attribute together say which value a curve drives.
    static CurveKey Key(const char* path, const Type* type, const char* attribute)
    {
        CurveKey key;
        key.path = path;
        key.type = type;
        key.attribute = attribute;
        return key;
    }
};
} // namespace

TEST_F(AnimationBinderTest, MaterialAttributesNameAMaterialAPropertyAndAComponent)
{
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    // The expected parts of a bound material attribute: the kind, the component within the vector,
    // the index of the material and the property's name.
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
        uintptr_t material;
        const char* property;
    };
    // A leading index in brackets picks the material, and without one it is 0. Color letters and
    // axis letters name the same components, so .a is 3 and .z is 2. Texture scale takes
    // components 0 and 1 and offset follows, so offset.y is 2 + 1 = 3. A name without a suffix is
    // a single float. More than one letter, an unknown letter or an unclosed bracket is refused.
    const Case cases[] = {
        {"[1]._Color.a", true, kTargetMaterialVector, 3, 1, "_Color"},
        {"_Color.r", true, kTargetMaterialVector, 0, 0, "_Color"},
        {"_Color.g", true, kTargetMaterialVector, 1, 0, "_Color"},
        {"_Tint.z", true, kTargetMaterialVector, 2, 0, "_Tint"},
        {"_MainTex.offset.y", true, kTargetMaterialScaleOffset, 3, 0, "_MainTex"},
        {"_MainTex.offset.x", true, kTargetMaterialScaleOffset, 2, 0, "_MainTex"},
        {"_MainTex.scale.x", true, kTargetMaterialScaleOffset, 0, 0, "_MainTex"},
        {"[2]._Glossiness", true, kTargetMaterialFloat, 0, 2, "_Glossiness"},
        {"_Color.rgb", false, 0, 0, 0, nullptr},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[1", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        void* pointer = nullptr;
        // A start value that no case expects, so a refused bind has to write the empty kind itself
        // and not just leave the variable alone.
        uint32_t kind = 99;
        EXPECT_EQ(GetAnimationBinder().BindBuiltinProperty(Material::GetClassType(), *renderer, c.attribute, pointer, kind), c.binds);
        if (!c.binds)
        {
            EXPECT_EQ(kind, uint32_t(kTargetNone));
            continue;
        }
        // The low five bits hold the kind. The component and the property id are packed into the
        // same number and come out through the helpers.
        EXPECT_EQ(kind & 0x1Fu, c.kind);
        EXPECT_EQ(GetMaterialTargetComponent(kind), c.component);
        EXPECT_EQ(GetMaterialTargetPropertyID(kind), PropertyNameFromString(c.property));
        // For materials the pointer carries the material's index as a number and must never be
        // followed.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), c.material);
    }
    // Built-in property ids have to survive being packed and unpacked without change, like the ids
    // of ordinary names.
    const int32_t builtin = PropertyNameFromString("quarn_ObjectToWorld");
    EXPECT_EQ(GetMaterialTargetPropertyID(MakeMaterialTargetKind(kTargetMaterialFloat, builtin, 0)), builtin) << "built-in ids keep their kind";
}

TEST_F(AnimationBinderTest, GameObjectTransformAndSerializedAttributes)
{
    GameObject* object = Named("Root");
    Transform& transform = *object->GetTransformPtr();
    struct Case
    {
        const Type* type;
        Object* target;
        const char* attribute;
        uint32_t kind;
        void* pointer;
    };
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    object->AddComponentInternal(renderer);
    // Euler angles and rotation share one field and differ only in kind. A null pointer next to a
    // real kind means that just a non-null address is expected, as for the renderer's enabled
    // flag.
    const Case cases[] = {
        {GameObject::GetClassType(), object, "m_IsActive", kTargetGameObjectActive, object},
        {Transform::GetClassType(), &transform, "m_LocalEuler", kTargetTransformEuler, transform.GetLocalRotationField()},
        {Transform::GetClassType(), &transform, "m_LocalRotation", kTargetTransformRotation, transform.GetLocalRotationField()},
        {Transform::GetClassType(), &transform, "m_LocalPosition", kTargetTransformPosition, transform.GetLocalPositionField()},
        {Transform::GetClassType(), &transform, "m_LocalScale", kTargetTransformScale, transform.GetLocalScaleField()},
        {MeshRenderer::GetClassType(), renderer, "m_Enabled", kTargetBool, nullptr},
        {MeshRenderer::GetClassType(), renderer, "m_Materials", kTargetNone, nullptr},
        {GameObject::GetClassType(), object, "m_NoSuchField", kTargetNone, nullptr},
    };
    // Earlier tests of the process may have kept trees of these classes already.
    const uint64_t treesBefore = GetAnimationBinder().GetKeptTypeTreeCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        void* pointer = nullptr;
        uint32_t kind = 0;
        const bool bound = GetAnimationBinder().BindBuiltinProperty(c.type, *c.target, c.attribute, pointer, kind);
        EXPECT_EQ(bound, c.kind != kTargetNone);
        EXPECT_EQ(kind, c.kind);
        if (c.pointer)
        {
            EXPECT_EQ(pointer, c.pointer);
        }
        else if (bound)
        {
            EXPECT_NE(pointer, nullptr);
        }
    }
    const uint64_t treesAfter = GetAnimationBinder().GetKeptTypeTreeCount();
    // The renderer and the game object are the two classes here whose attributes are looked up
    // among stored fields; the transform's attributes are recognized by name.
    EXPECT_LE(treesAfter - treesBefore, 2u) << "at most one new tree per class that reads its stored fields";
    // Binding everything a second time must reuse the kept trees, so the count stays where it was.
    for (const Case& c : cases)
    {
        void* pointer = nullptr;
        uint32_t kind = 0;
        GetAnimationBinder().BindBuiltinProperty(c.type, *c.target, c.attribute, pointer, kind);
    }
    EXPECT_EQ(GetAnimationBinder().GetKeptTypeTreeCount(), treesAfter) << "one tree per class";
}

TEST_F(AnimationBinderTest, BindingAHierarchyCollectsTheTopMostAnimatedTransforms)
{
    GameObject* root = Named("Root");
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    root->AddComponentInternal(renderer);
    GameObject* arm = Named("Arm", root->GetTransformPtr());
    GameObject* hand = Named("Hand", arm->GetTransformPtr());
    Named("Finger", arm->GetTransformPtr());
    GameObject* leg = Named("Leg", root->GetTransformPtr());
    // Old marks from an earlier binding. The hand is animated again and ends up marked, while no
    // transform curve drives the leg, so its mark has to go.
    hand->GetTransformPtr()->SetTransformFlag(Transform::kTransformAnimatedFlag, true);
    leg->GetTransformPtr()->SetTransformFlag(Transform::kTransformAnimatedFlag, true);

    CurveKeySet keys(kMemTempAlloc);
    keys.Reserve();
    // Insert returns the key's index, and the bound targets come back at the same indices, so
    // these numbers are used to read the results.
    const int32_t armPosition = keys.Insert(Key("Arm", Transform::GetClassType(), "m_LocalPosition"));
    const int32_t handRotation = keys.Insert(Key("Arm/Hand", Transform::GetClassType(), "m_LocalRotation"));
    const int32_t fingerScale = keys.Insert(Key("Arm/Finger", Transform::GetClassType(), "m_LocalScale"));
    const int32_t missing = keys.Insert(Key("Arm/Tail", Transform::GetClassType(), "m_LocalScale"));
    // Switching an object on or off does not move it, so this key must not count the leg among the
    // animated transforms.
    const int32_t active = keys.Insert(Key("Leg", GameObject::GetClassType(), "m_IsActive"));
    const int32_t enabled = keys.Insert(Key("", MeshRenderer::GetClassType(), "m_Enabled"));
    // The root was given no Animator, so this key finds nothing to bind to.
    const int32_t animator = keys.Insert(Key("", Animator::GetClassType(), "Speed"));
    EXPECT_EQ(keys.Insert(Key("Arm", Transform::GetClassType(), "m_LocalPosition")), armPosition) << "a known key keeps its index";
    // Eight inserts with one repeated key leave seven entries.
    ASSERT_EQ(keys.size(), 7u);

    dynamic_array<BoundCurveTarget> bound(kMemTempAlloc);
    dynamic_array<Transform*> affected(kMemTempAlloc);
    GetAnimationBinder().BindCurves(keys, *root->GetTransformPtr(), bound, affected);
    ASSERT_EQ(bound.size(), 7u);
    EXPECT_EQ(bound[armPosition].m_TargetKind, uint32_t(kTargetTransformPosition));
    EXPECT_EQ(bound[armPosition].m_TargetObject, arm->GetTransformPtr());
    // The target's instance id is kept next to its pointer.
    EXPECT_EQ(bound[armPosition].m_TargetInstanceID, arm->GetTransformPtr()->GetInstanceID());
    EXPECT_EQ(bound[handRotation].m_TargetKind, uint32_t(kTargetTransformRotation));
    EXPECT_EQ(bound[fingerScale].m_TargetKind, uint32_t(kTargetTransformScale));
    EXPECT_EQ(bound[missing].m_TargetKind, uint32_t(kTargetNone)) << "a path that names no transform";
    EXPECT_EQ(bound[active].m_TargetKind, uint32_t(kTargetGameObjectActive));
    EXPECT_EQ(bound[active].m_TargetObject, leg);
    EXPECT_EQ(bound[enabled].m_TargetKind, uint32_t(kTargetBool));
    EXPECT_EQ(bound[enabled].m_TargetObject, renderer);
    EXPECT_EQ(bound[animator].m_TargetKind, uint32_t(kTargetNone));
    ASSERT_EQ(affected.size(), 1u) << "the hand and finger lie under the arm; the leg's old mark was cleared";
    EXPECT_EQ(affected[0], arm->GetTransformPtr());
    // The hand is missing from the list only because its parent is there; it still carries the
    // mark.
    EXPECT_TRUE(hand->GetTransformPtr()->TestTransformFlag(Transform::kTransformAnimatedFlag));
    EXPECT_FALSE(leg->GetTransformPtr()->TestTransformFlag(Transform::kTransformAnimatedFlag));
    AnimationBinder::RemoveUnboundCurves(keys, bound);
    // The count must not shrink, or the indices handed out by Insert would point at the wrong
    // targets.
    EXPECT_EQ(bound.size(), 7u) << "unbound entries stay";
    // A float written to the active state works as a switch: 0 turns the object off.
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[active], 0.0f));
    EXPECT_FALSE(leg->IsSelfActive());
}

TEST_F(AnimationBinderTest, MaterialValuesGoToTheRenderersOwnCopyWithinItsMaterials)
{
    GameObject* object = Named("Body");
    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    object->AddComponentInternal(renderer);
    Material* shared = Material::CreateMaterial(CreateRuntimeShader("Body", 1), 0);
    // The renderer needs a slot before a material can be put into slot 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(shared->GetInstanceID(), 0);

    CurveKeySet keys(kMemTempAlloc);
    // The three keys are inserted in order, so their targets are found at 0, 1 and 2 below.
    keys.Insert(Key("", Material::GetClassType(), "_Color.a"));
    keys.Insert(Key("", Material::GetClassType(), "[1]._Color.a"));
    keys.Insert(Key("", Material::GetClassType(), "_MainTex.offset.x"));
    dynamic_array<BoundCurveTarget> bound(kMemTempAlloc);
    dynamic_array<Transform*> affected(kMemTempAlloc);
    GetAnimationBinder().BindCurves(keys, *object->GetTransformPtr(), bound, affected);
    // Material curves move no transform, so the list stays empty.
    EXPECT_TRUE(affected.empty());
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[0], 0.25f));
    // The material index is held against the renderer's list when the value is written: index 1 is
    // past the end of a list of one, so the write reports failure.
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound[1], 0.5f)) << "the renderer has one material";
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[2], 0.75f));
    Material* instance = renderer->ResolveMaterial(0);
    // Writing through the binder gives the renderer a copy of its own, so other users of the
    // shared material do not see the animated values.
    ASSERT_NE(instance, shared);
    // The alpha component is stored as w, the fourth component, which matches component 3 of the
    // attribute.
    EXPECT_EQ(instance->GetColor(ShaderPropertyID{PropertyNameFromString("_Color")}).w, 0.25f);
}

TEST(CurveKeyTest, HashesCombineThePathAndAttributeHashesAndStayAboveTwo)
{
    CurveKey key;
    key.path = "Arm/Hand";
    key.attribute = "m_LocalPosition";
    // Both texts are hashed with the same seed and joined by exclusive or. The lengths 8 and 15
    // count the characters without the closing zero.
    const uint32_t expected = XXH32("Arm/Hand", 8, 0x8f37154b) ^ XXH32("m_LocalPosition", 15, 0x8f37154b);
    // Results of 0 and 1 are raised to 2, so 2 is the smallest hash a key can have.
    EXPECT_EQ(key.ComputeHash(), expected < 3 ? 2 : expected);
    key.path = "same";
    key.attribute = "same";
    // Two equal hashes give 0 under exclusive or, which is then raised to 2. Any key whose path
    // equals its attribute shares this hash, so only the comparison of the texts can tell such
    // keys apart.
    EXPECT_EQ(key.ComputeHash(), 2u) << "equal texts cancel out";
    CurveKey copy = key;
    EXPECT_TRUE(copy == key);
    copy.attribute = "other";
    EXPECT_FALSE(copy == key);
}
