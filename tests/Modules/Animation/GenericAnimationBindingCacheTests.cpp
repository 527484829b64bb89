// The binding cache: how curves on game objects, the Animator, component
// fields, script fields and custom bindings bind, and how bound values are
// written.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using AnimationTests::AnimatedFields;

// Binding returns one of these type pointers as the kind of value a curve has, and null when
// nothing was bound, so the tests compare pointers.
const Type* Float() { return GetMessageParameterType(kMessageParameterFloat); }
const Type* Bool() { return GetMessageParameterType(kMessageParameterBool); }
const Type* Int() { return GetMessageParameterType(kMessageParameterInt); }

// A custom binding that accepts one attribute name.
class AcceptingBinding final : public IAnimationBinding
{
public:
    // Keeps the pointer and not a copy of the text, so the name has to outlive the binding; the
    // tests pass literals.
    explicit AcceptingBinding(const char* accepted) : m_Accepted(accepted) {}
    float GetFloatValue(const BoundCurveTarget&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurveTarget&, float) const override {}
    void SetPPtrValue(const BoundCurveTarget&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurveTarget&) const override { return 0; }
    // Needs an exact match, ignores the flag and leaves the GenericBinding as it is. A kind found
    // in it afterwards was therefore put there by the cache.
    bool GenerateBinding(const core::string& attribute, bool, GenericBinding&) const override { return attribute == m_Accepted; }
    // Ignores the object and the binding. The index 7 is only a mark by which a test can tell that
    // this call filled the target.
    const Type* BindValue(Object&, const GenericBinding&, BoundCurveTarget& out) const override
    {
        out.SetTargetIndex(7);
        return GetMessageParameterType(kMessageParameterFloat);
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }

private:
    const char* m_Accepted;
};

// Fields of each kind a serialized node can have.
struct NodeKindProbe
{
    float f = 0;
    bool b = false;
    // The same type as raw below; the two differ only in the flag that Transfer passes, which
    // decides whether the field can be bound.
    uint8_t shown = 0;
    uint8_t raw = 0;
    int32_t i = 0;
    double d = 0;
    PPtr<Object> reference;
    static const char* GetTypeString() { return "NodeKindProbe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the nodes in the type tree, and the list of
        // expected kinds in the type tree test relies on it.
        transfer.Transfer(f, "f");
        transfer.Transfer(b, "b");
        transfer.Transfer(shown, "shown", kTreatIntegerValueAsBoolean);
        transfer.Transfer(raw, "raw");
        transfer.Transfer(i, "i");
        transfer.Transfer(d, "d");
        transfer.Transfer(reference, "reference");
    }
};

class GenericAnimationBindingCacheTest : public AnimationScriptTest
{
protected:
    // A script field curve of the behaviour's script, bound on its game object.
    const Type* BindField(KavexBehaviour& behaviour, const char* attribute, BoundCurveTarget& out, bool reference = false)
    {
        // The path is empty because the behaviour's own transform is passed to the bind call. The
        // reference flag has to agree in both steps: it goes into the binding and also chooses
        // between BindPPtrGeneric and BindGeneric.
        GenericBinding binding;
        Cache().CreateGenericBinding("", KavexBehaviour::GetClassType(), behaviour.GetScriptRef().GetScriptInstanceID(), attribute, reference,
                                     binding);
        Transform& transform = *behaviour.GetGameObject().GetTransformPtr();
        return reference ? Cache().BindPPtrGeneric(binding, transform, out) : Cache().BindGeneric(binding, transform, out);
    }
    KavexBehaviour* MakeFields()
    {
        return AddScript(*MakeGameObject(), Script("AnimatedFields"));
    }
};
} // namespace

// Runs the same attribute with the root's empty path and with a child's path. The root has to be
// refused with the target left at kTargetNone; the child binds as a bool.
TEST_F(GenericAnimationBindingCacheTest, TheActiveFlagBindsOnAChildButNeverOnTheRoot)
{
    GameObject* root = MakeGameObject();
    GameObject* child = MakeGameObject(root->GetTransformPtr());
    for (const char* path : {"", "Child"})
    {
        SCOPED_TRACE(path);
        GenericBinding binding;
        Cache().CreateGenericBinding(path, GameObject::GetClassType(), 0, "m_IsActive", false, binding);
        BoundCurveTarget target;
        GameObject* bound = *path ? child : root;
        const Type* type = Cache().BindGeneric(binding, *bound->GetTransformPtr(), target);
        if (!*path)
        {
            EXPECT_EQ(type, nullptr);
            EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetNone));
            continue;
        }
        ASSERT_EQ(type, Bool());
        EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetGameObjectActive));
        // The target is the game object and there is no field address, so writes go through the
        // object.
        EXPECT_EQ(target.m_TargetObject, child);
        EXPECT_EQ(target.m_TargetPtr, nullptr);
        // A value this close to zero counts as off. The call returns false, so the result is
        // checked on the game object itself.
        EXPECT_FALSE(SetBoundCurveFloatValue(target, 0.0005f));
        EXPECT_FALSE(child->IsSelfActive());
        EXPECT_EQ(GetBoundCurveFloatValue(target), 0.0f);
        // The sign does not matter: -0.5 is far enough from zero to switch the child on, and it
        // reads back as 1, not as the value written.
        SetBoundCurveFloatValue(target, -0.5f);
        EXPECT_TRUE(child->IsSelfActive());
        EXPECT_EQ(GetBoundCurveFloatValue(target), 1.0f);
    }
    // The active flag is special; another field of the game object, even on a child, does not
    // bind.
    GenericBinding other;
    Cache().CreateGenericBinding("Child", GameObject::GetClassType(), 0, "m_Layer", false, other);
    BoundCurveTarget target;
    EXPECT_EQ(Cache().BindGeneric(other, *child->GetTransformPtr(), target), nullptr);
}

// An attribute from the Animator's table stores its table index, such as 8 for RootT.y, while
// other names, such as Speed, store the hash of the name. The custom type tells which of the two
// the attribute word holds.
TEST_F(GenericAnimationBindingCacheTest, AnimatorCurvesAreFloatsAndItsTableAttributesGetKind8)
{
    struct Case
    {
        const char* attribute;
        uint8_t customType;
        uint32_t attributeWord;
    };
    const Case cases[] = {
        {"MotionT.x", kCustomBindingAnimatorMuscle, 0},
        {"RootQ.w", kCustomBindingAnimatorMuscle, 13},
        {"RootT.y", kCustomBindingAnimatorMuscle, 8},
        {"Speed", kCustomBindingNone, ComputeAnimationPathHash("Speed")},
    };
    GameObject* gameObject = MakeGameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding binding;
        Cache().CreateGenericBinding("", Animator::GetClassType(), 0, c.attribute, false, binding);
        EXPECT_EQ(binding.customType, c.customType);
        EXPECT_EQ(binding.attribute, c.attributeWord);
        EXPECT_EQ(IsAnimatorMuscleBinding(binding), c.customType == kCustomBindingAnimatorMuscle);
        // The table attributes are checked only as far as their binding; the bind call below is
        // for the curve that is kept by hash.
        if (c.customType != kCustomBindingNone)
            continue;
        BoundCurveTarget target;
        // A mark that no real bind would leave in place, so finding it again shows that the target
        // was not written.
        target.m_TargetKind = 99;
        EXPECT_EQ(Cache().BindGeneric(binding, *gameObject->GetTransformPtr(), target), Float());
        EXPECT_EQ(target.m_TargetKind, 99u) << "the Animator's curves leave the target alone";
    }
    // The same attribute as the first case, with only the reference flag changed.
    GenericBinding reference;
    Cache().CreateGenericBinding("", Animator::GetClassType(), 0, "MotionT.x", true, reference);
    EXPECT_EQ(reference.customType, kCustomBindingNone) << "references are never Animator attributes";
}

TEST_F(GenericAnimationBindingCacheTest, TheFirstRegisteredBindingThatAcceptsTheCurveGivesItsKind)
{
    // The cache works with the addresses of these objects, so they have to live as long as it
    // makes or binds curves with them.
    AcceptingBinding renderer("m_Shared");
    AcceptingBinding line("m_Shared");
    AcceptingBinding lineOnly("m_Own");
    Cache().RegisterCustomBinding(Renderer::GetClassType(), 26, &renderer);
    Cache().RegisterCustomBinding(LineRenderer::GetClassType(), 29, &line);
    Cache().RegisterCustomBinding(LineRenderer::GetClassType(), 30, &lineOnly);
    struct Case
    {
        const Type* type;
        const char* attribute;
        uint8_t kind;
    };
    // A line renderer is also a renderer, so two bindings accept its m_Shared, and kind 26 wins
    // over 29 because it was registered first. It does not work the other way: the m_Own of a
    // plain renderer gets 0, since a binding for a derived class does not apply to its base. An
    // attribute nobody accepts gets 0 too.
    const Case cases[] = {
        {LineRenderer::GetClassType(), "m_Shared", 26},
        {LineRenderer::GetClassType(), "m_Own", 30},
        {Renderer::GetClassType(), "m_Own", 0},
        {LineRenderer::GetClassType(), "m_Nothing", 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        Cache().CreateGenericBinding("", c.type, 0, c.attribute, false, binding);
        EXPECT_EQ(binding.customType, c.kind) << c.attribute;
    }
    // Capturing starts only now, so the one message counted belongs to the refused registration.
    // The refused kind then also looks up as null.
    ScopedLogCapture capture;
    Cache().RegisterCustomBinding(Renderer::GetClassType(), 41, &renderer);
    EXPECT_EQ(capture.Count(), 1u) << "a kind past the table";
    EXPECT_EQ(Cache().GetCustomBinding(41), nullptr);
}

// Making the binding needs only the class, so it works before the component exists. The same
// binding is then bound twice, without the component and with it, and only the second attempt
// finds a target.
TEST_F(GenericAnimationBindingCacheTest, CustomBindingsBindTheClassesFirstComponent)
{
    AcceptingBinding flares("m_Glow");
    Cache().RegisterCustomBinding(FlareLayer::GetClassType(), 37, &flares);
    GameObject* gameObject = MakeGameObject();
    GenericBinding binding;
    Cache().CreateGenericBinding("", FlareLayer::GetClassType(), 0, "m_Glow", false, binding);
    BoundCurveTarget target;
    EXPECT_EQ(Cache().BindGeneric(binding, *gameObject->GetTransformPtr(), target), nullptr) << "no component";
    FlareLayer* layer = NewRegisteredObject<FlareLayer>();
    gameObject->AddComponentInternal(layer);
    ASSERT_EQ(Cache().BindGeneric(binding, *gameObject->GetTransformPtr(), target), Float());
    // The target's kind is the number given at registration, and the custom binding is kept beside
    // it, so a later read or write can be passed to that object.
    EXPECT_EQ(target.m_TargetKind, 37u);
    EXPECT_EQ(target.m_CustomBinding, &flares);
    EXPECT_EQ(target.m_TargetObject, layer);
    EXPECT_EQ(target.GetTargetIndex(), 7u);
}

// The first half maps type tree nodes to target kinds without any object; the second binds real
// component fields and writes through the result.
TEST_F(GenericAnimationBindingCacheTest, SerializedFieldsBindByTheirTypeTreeNodes)
{
    NodeKindProbe probe;
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(probe, "NodeKindProbe");
    // In the order of Transfer: f, b, shown, raw, i, d, reference. The flagged byte counts as a
    // bool, but the plain byte, the double and the reference have no kind of their own.
    const uint32_t expected[] = {kTargetFloat, kTargetBool, kTargetBool, kTargetNone, kTargetInt, kTargetNone, kTargetNone};
    TypeTreeIterator node = tree.Root().Children();
    for (uint32_t kind : expected)
    {
        ASSERT_FALSE(node.IsNull());
        EXPECT_EQ(TypeTreeNodeToTargetKind(node), kind) << node.Name();
        // The node below a reference holds a number, yet it must not bind as an integer, or a
        // value curve could overwrite part of the reference.
        if (std::string(node.Name()) == "reference")
        {
            EXPECT_EQ(TypeTreeNodeToTargetKind(node.Children()), uint32_t(kTargetNone)) << "the inner id of a reference";
        }
        node = node.Next();
    }
    // Two missing names are equal, and a missing name differs from a real one; neither case may
    // read through the null pointer.
    EXPECT_TRUE(TypeNameEquals(nullptr, nullptr));
    EXPECT_FALSE(TypeNameEquals("float", nullptr));

    // Components bind their serialized fields by dotted path.
    GameObject* root = MakeGameObject();
    GameObject* child = MakeGameObject(root->GetTransformPtr());
    FlareLayer* layer = NewRegisteredObject<FlareLayer>();
    child->AddComponentInternal(layer);
    GenericBinding position;
    Cache().CreateGenericBinding("Child", Transform::GetClassType(), 0, "m_LocalPosition.y", false, position);
    BoundCurveTarget target;
    // The path leads through the vector to its y, so the target is a single float although the
    // field is a vector.
    ASSERT_EQ(Cache().BindGeneric(position, *child->GetTransformPtr(), target), Float());
    EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetFloat));
    EXPECT_EQ(target.m_TargetObject, child->GetTransformPtr());
    // For a field, the result tells whether the value changed: the first write of 2.5 does, the
    // second does not.
    EXPECT_TRUE(SetBoundCurveFloatValue(target, 2.5f));
    EXPECT_FALSE(SetBoundCurveFloatValue(target, 2.5f)) << "unchanged";
    EXPECT_EQ(child->GetTransformPtr()->GetSerializedPosition().y, 2.5f);
    GenericBinding enabled;
    Cache().CreateGenericBinding("Child", FlareLayer::GetClassType(), 0, "m_Enabled", false, enabled);
    // The target is used again here, so this bind has to replace the kind and address left by the
    // position.
    ASSERT_EQ(Cache().BindGeneric(enabled, *child->GetTransformPtr(), target), Bool());
    EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetBool));
    SetBoundCurveFloatValue(target, 0.0f);
    EXPECT_FALSE(layer->GetEnabled());
    // The same field as before, asked for as a reference: the path is found, but a float cannot
    // hold one.
    GenericBinding reference;
    Cache().CreateGenericBinding("Child", Transform::GetClassType(), 0, "m_LocalPosition.y", true, reference);
    EXPECT_EQ(Cache().BindPPtrGeneric(reference, *child->GetTransformPtr(), target), nullptr);
}

// Each case compares the type, the kind and the address. The address is checked against the field
// of the live script instance, so a wrong offset would show even if the type were right.
TEST_F(GenericAnimationBindingCacheTest, ScriptFieldsBindByDottedPathUnlessNotKeyable)
{
    KavexBehaviour* behaviour = MakeFields();
    AnimatedFields& fields = InstanceOf<AnimatedFields>(*behaviour);
    struct Case
    {
        const char* attribute;
        const Type* type;
        uint32_t kind;
        void* field;
    };
    // An enum binds as an int but keeps a kind of its own. A path into a nested value binds the
    // field at its end, while m_Nested alone has no value to bind. In m_LockedNested.m_Value it is
    // enough that the path leads through a locked field for the whole to be refused. A refused
    // case leaves both kind and address empty.
    const Case cases[] = {
        {"m_Speed", Float(), kTargetFloat, &fields.m_Speed},
        {"m_Flag", Bool(), kTargetBool, &fields.m_Flag},
        {"m_Count", Int(), kTargetInt, &fields.m_Count},
        {"m_Mood", Int(), kTargetEnum, &fields.m_Mood},
        {"m_Nested.m_Value", Float(), kTargetFloat, &fields.m_Nested.m_Value},
        {"m_Nested.m_Hidden", nullptr, kTargetNone, nullptr},
        {"m_Locked", nullptr, kTargetNone, nullptr},
        {"m_LockedNested.m_Value", nullptr, kTargetNone, nullptr},
        {"m_Nested", nullptr, kTargetNone, nullptr},
        {"m_Missing", nullptr, kTargetNone, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurveTarget target;
        EXPECT_EQ(BindField(*behaviour, c.attribute, target), c.type);
        EXPECT_EQ(target.m_TargetKind, c.kind);
        EXPECT_EQ(target.m_TargetPtr, c.field);
        if (c.type)
        {
            EXPECT_EQ(target.m_TargetObject, behaviour);
        }
    }
    // Ten binds on the same class have shared one table, the failed ones included.
    EXPECT_EQ(Cache().GetScriptTableCount(), 1u) << "one table per script class";
    GenericBinding mood;
    Cache().CreateGenericBinding("", KavexBehaviour::GetClassType(), behaviour->GetScriptRef().GetScriptInstanceID(), "m_Mood", false, mood);
    // An enum is marked as an integer curve when the binding is made, before any object is
    // involved.
    EXPECT_EQ(mood.isIntCurve, 1u);
    Cache().ClearScriptCaches();
    EXPECT_EQ(Cache().GetScriptTableCount(), 0u);
}

// Binds four fields once and then writes the same values to three of them, to compare how a flag,
// an enum and an integer turn a float into what they store.
TEST_F(GenericAnimationBindingCacheTest, ScriptValuesAreWrittenByKind)
{
    KavexBehaviour* behaviour = MakeFields();
    AnimatedFields& fields = InstanceOf<AnimatedFields>(*behaviour);
    BoundCurveTarget flag, mood, count, speed;
    ASSERT_NE(BindField(*behaviour, "m_Flag", flag), nullptr);
    ASSERT_NE(BindField(*behaviour, "m_Mood", mood), nullptr);
    ASSERT_NE(BindField(*behaviour, "m_Count", count), nullptr);
    ASSERT_NE(BindField(*behaviour, "m_Speed", speed), nullptr);
    struct Case
    {
        float value;
        bool flag;
        int32_t integer;
    };
    // A flag is on when the value is far enough from zero in either direction: 0.0005 is off,
    // -0.002 is on. Integers round to the nearest: 1.4 gives 1 and -0.6 gives -1. Of the halves,
    // 1.5 gives 2 but -0.5 gives 0, so rounding away from zero would fail here.
    const Case cases[] = {{0.0005f, false, 0}, {-0.002f, true, 0}, {1.4f, true, 1}, {1.5f, true, 2}, {-0.5f, true, 0}, {-0.6f, true, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        SetBoundCurveFloatValue(flag, c.value);
        SetBoundCurveFloatValue(mood, c.value);
        SetBoundCurveFloatValue(count, c.value);
        EXPECT_EQ(fields.m_Flag, c.flag);
        EXPECT_EQ(int32_t(fields.m_Mood), c.integer);
        EXPECT_EQ(fields.m_Count, c.integer);
        // Reading returns what was stored and not what was written: after 1.4 the enum reads 1.
        EXPECT_EQ(GetBoundCurveFloatValue(mood), float(c.integer));
        EXPECT_EQ(GetBoundCurveFloatValue(flag), c.flag ? 1.0f : 0.0f);
    }
    // Depends on the last case above, which left -1 in the field. Another -0.6 rounds to -1 again,
    // so the comparison is made on the rounded integer.
    EXPECT_FALSE(SetBoundCurveFloatValue(count, -0.6f)) << "unchanged";
    // The value is far too large for 32 bits and has to stop at the maximum. A plain cast of it
    // would be undefined in C++.
    EXPECT_TRUE(SetBoundCurveFloatValue(count, 1e20f));
    EXPECT_EQ(fields.m_Count, INT32_MAX) << "beyond the integer range";
    // 3.25 is exact in binary, so plain equality is enough. A float field stores the value without
    // rounding.
    SetBoundCurveFloatValue(speed, 3.25f);
    EXPECT_EQ(fields.m_Speed, 3.25f);
    EXPECT_EQ(GetBoundCurveFloatValue(speed), 3.25f);
}

// A reference curve carries an instance id, but the field holds a script wrapper, so writing has
// to go from id to wrapper and reading back from wrapper to id.
TEST_F(GenericAnimationBindingCacheTest, ReferenceFieldsTakeTheWrapperOfTheObjectWithTheId)
{
    KavexBehaviour* behaviour = MakeFields();
    AnimatedFields& fields = InstanceOf<AnimatedFields>(*behaviour);
    BoundCurveTarget target;
    // The type returned is the class the field refers to, not an integer type, although the
    // curve's values are ids.
    ASSERT_EQ(BindField(*behaviour, "m_Target", target, true), GameObject::GetClassType());
    EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetScriptObjectReference));
    BoundCurveTarget value;
    // The kind of curve and the kind of field have to agree in both directions: a value curve is
    // refused on m_Target here, and a reference curve on m_Speed below.
    EXPECT_EQ(BindField(*behaviour, "m_Target", value), nullptr) << "a value curve on a reference";
    BoundCurveTarget peer;
    EXPECT_EQ(BindField(*behaviour, "m_Peer", peer, true), nullptr) << "script components are not engine references";
    BoundCurveTarget speed;
    EXPECT_EQ(BindField(*behaviour, "m_Speed", speed, true), nullptr) << "a reference curve on a value";

    GameObject* other = MakeGameObject();
    EXPECT_TRUE(SetBoundCurveIntValue(target, other->GetInstanceID()));
    // The field is typed as a pointer to the script side's class, so it is cast to compare it with
    // the wrapper the engine gives for the same object.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(fields.m_Target), Scripting::ScriptingWrapperFor(other));
    EXPECT_EQ(GetBoundCurveIntValue(target), other->GetInstanceID());
    EXPECT_FALSE(SetBoundCurveIntValue(target, other->GetInstanceID())) << "the same reference";
    // Id 0 stands for no object: the field becomes null, which counts as a change here and reads
    // back as 0.
    EXPECT_TRUE(SetBoundCurveIntValue(target, 0));
    EXPECT_EQ(fields.m_Target, nullptr);
    EXPECT_EQ(GetBoundCurveIntValue(target), 0);
}

// A curve that finds no target is an ordinary outcome, so it has to give null and an untouched
// target without a message.
TEST_F(GenericAnimationBindingCacheTest, FailuresBindNothingAndLogNothing)
{
    KavexBehaviour* behaviour = MakeFields();
    GameObject* bare = MakeGameObject();
    // Started after the objects are made, so that only the bind calls are counted.
    ScopedLogCapture capture;
    struct Case
    {
        const char* name;
        int32_t typeID;
        int32_t script;
        const char* attribute;
        Transform* target;
    };
    Transform* scripted = behaviour->GetGameObject().GetTransformPtr();
    const int32_t script = behaviour->GetScriptRef().GetScriptInstanceID();
    const int32_t scriptType = KavexBehaviour::GetClassType()->GetPersistentTypeID();
    // Each row breaks one step of the search: the class, the component on the object, the script
    // id, that script on the object, and the field in the script. The rest of a row is kept usable
    // where it can be, so that the search gets as far as the step meant.
    const Case cases[] = {
        {"an unknown class", 987654, 0, "m_Speed", scripted},
        {"a missing component", FlareLayer::GetClassType()->GetPersistentTypeID(), 0, "m_Enabled", bare->GetTransformPtr()},
        {"a missing script", scriptType, 0, "m_Speed", scripted},
        {"a script not on the object", scriptType, script, "m_Speed", bare->GetTransformPtr()},
        {"an unknown field", scriptType, script, "m_Nowhere", scripted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled in by hand because CreateGenericBinding takes a Type, and the unknown class has
        // only a number.
        GenericBinding binding;
        binding.typeID = c.typeID;
        binding.script = c.script;
        binding.attribute = ComputeAnimationPathHash(c.attribute);
        BoundCurveTarget target;
        EXPECT_EQ(Cache().BindGeneric(binding, *c.target, target), nullptr);
        EXPECT_EQ(target.m_TargetKind, uint32_t(kTargetNone));
        EXPECT_EQ(target.m_TargetPtr, nullptr);
    }
    EXPECT_EQ(capture.Count(), 0u);
}

// A transform curve stores its target kind as the attribute, not the hash of a field name, and
// needs neither a custom type nor a script.
TEST_F(GenericAnimationBindingCacheTest, TransformCurvesNameTheirKind)
{
    GenericBinding binding;
    CreateTransformBinding("Arm/Hand", kTargetTransformEuler, binding);
    EXPECT_EQ(binding.path, ComputeAnimationPathHash("Arm/Hand"));
    // The number is written out on purpose: changing the value of the enum entry would change what
    // bindings contain, and this check would then fail.
    EXPECT_EQ(binding.attribute, 4u);
    EXPECT_EQ(binding.typeID, Transform::GetClassType()->GetPersistentTypeID());
    EXPECT_EQ(binding.customType, 0u);
    EXPECT_EQ(binding.script, 0);
    // The same binding is filled again, so the path hash of Arm/Hand has to be overwritten and not
    // kept.
    CreateTransformBinding("", kTargetTransformPosition, binding);
    EXPECT_EQ(binding.path, 0u) << "the root's path hashes to 0";
}
