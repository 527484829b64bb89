// QuarnEngine.Object as scripts use it: equality that treats destroyed objects
// as null, the instance id read in place, names, hide flags, text form,
// cloning and lookups.
#include <cmath>
#include "Runtime/Export/Scripting/ObjectExport.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
// Calls the managed Object and TrackedReference members through the scripting runtime and compares
// what comes back with the native state. The fixture looks methods up by name and parameter count,
// and a test passes wrappers of native objects as instance or argument. Results arrive as a
// ManagedCallResult, so a test reads either the boxed value or the name of the exception that was
// raised. Several tests need a wrapper that outlives its native object, which the fixture makes by
// destroying the object after wrapping it.
class ObjectApiTest : public ExportTest
{
protected:
    static KavexClass* ObjectClass() { return CoreModuleClass("Object"); }
    // The null second argument of CallManaged stands for the absent instance. A managed exception
    // does not fail the test here: it comes back in the result's exception field, so a caller that
    // expects none has to check.
    static ManagedCallResult CallStatic(const char* name, int32_t parameters, std::initializer_list<void*> arguments, int32_t nth = 0)
    {
        return CallManaged(ManagedMethod(ObjectClass(), name, parameters, nth), nullptr, arguments);
    }
    // A wrapper whose native object is gone.
    KavexObject* DestroyedWrapper()
    {
        GameObject* gameObject = MakeGameObject("Gone");
        // The wrapper is taken before the destruction, because afterwards gameObject no longer
        // points at a live object that could be wrapped.
        KavexObject* wrapper = Wrapper(gameObject);
        DestroyObjectChecked(gameObject, false);
        // The cleared m_CachedPtr is the precondition for each test that uses this helper: the
        // managed reference is still valid while its native side is null.
        EXPECT_EQ(static_cast<QuarnEngine::Object*>(wrapper)->m_CachedPtr, nullptr);
        return wrapper;
    }
};

TEST_F(ObjectApiTest, EqualityTreatsDestroyedAsNullWithoutEngineCalls)
{
    KavexObject* live = Wrapper(MakeGameObject());
    KavexObject* otherLive = Wrapper(MakeGameObject());
    KavexObject* destroyed = DestroyedWrapper();
    KavexObject* otherDestroyed = DestroyedWrapper();
    // Equality here is not transitive. Two different destroyed wrappers each equal null, yet they
    // differ from each other, while a destroyed wrapper still equals itself. Each row with unlike
    // operands and a null also appears swapped, so an operator that looks only at its left operand
    // is caught.
    const struct
    {
        KavexObject* a;
        KavexObject* b;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true},       {live, live, true},
        {live, otherLive, false},       {live, nullptr, false},
        {nullptr, live, false},         {destroyed, nullptr, true},
        {nullptr, destroyed, true},     {destroyed, destroyed, true},
        {destroyed, otherDestroyed, false}, {destroyed, live, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(Unboxed<bool>(CallStatic("op_Equality", 2, {c.a, c.b})), c.equal);
        EXPECT_EQ(Unboxed<bool>(CallStatic("op_Inequality", 2, {c.a, c.b})), !c.equal);
        // Equals needs an instance, so rows with a null left side are skipped. A destroyed left
        // side stays in, since its managed reference is not null.
        if (c.a)
        {
            EXPECT_EQ(Unboxed<bool>(CallManaged(ManagedMethod(ObjectClass(), "Equals", 1), c.a, {c.b})), c.equal);
        }
    }
    // The conversion to bool follows the same rule as comparison with null: true for the live
    // wrapper, false for the destroyed one and for null.
    EXPECT_TRUE(Unboxed<bool>(CallStatic("op_Implicit", 1, {live})));
    EXPECT_FALSE(Unboxed<bool>(CallStatic("op_Implicit", 1, {destroyed})));
    EXPECT_FALSE(Unboxed<bool>(CallStatic("op_Implicit", 1, {nullptr})));
    EXPECT_NE(destroyed, nullptr); // the reference itself stays
    // A string is never equal, not even to a destroyed object.
    EXPECT_FALSE(Unboxed<bool>(CallManaged(ManagedMethod(ObjectClass(), "Equals", 1), destroyed, {KavexStringNew("x")})));
    // Unlike the operators above, this helper does not accept null and raises an exception, so its
    // callers must rule null out first.
    EXPECT_EQ(CallStatic("IsNativeObjectAlive", 1, {nullptr}).exception, "NullReferenceException");
}

TEST_F(ObjectApiTest, InstanceIdIsReadAtOffsetEightAndZeroOnceDestroyed)
{
    EXPECT_EQ(ObjectExport::GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    GameObject* gameObject = MakeGameObject();
    KavexObject* live = Wrapper(gameObject);
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(ObjectClass(), "GetInstanceID", 0), live)), gameObject->GetInstanceID());
    // The static field is read after GetInstanceID has run, so the check holds whether the value
    // is filled in early or on first use.
    const int32_t* cached = static_cast<const int32_t*>(
        KavexFieldGetStaticAddress(KavexClassGetFieldFromName(ObjectClass(), "OffsetOfInstanceIDInCPlusPlusObject")));
    EXPECT_EQ(*cached, 8);
    // A destroyed object answers 0 here instead of raising, in contrast to get_name in the next
    // test.
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(ObjectClass(), "GetInstanceID", 0), DestroyedWrapper())), 0);
}

TEST_F(ObjectApiTest, NamesTextFormsAndHideFlags)
{
    GameObject* gameObject = MakeGameObject("Thing");
    KavexObject* wrapper = Wrapper(gameObject);
    KavexObject* transform = Wrapper(gameObject->GetTransformPtr());
    KavexObject* script = Wrapper(AddScript(*gameObject, "Probe"));
    KavexMethod* toString = ManagedMethod(ObjectClass(), "ToString", 0);
    // The text is the object's name followed by the full type name in parentheses. A component has
    // no name of its own in it: the transform and the script both show "Thing", the name of their
    // game object.
    EXPECT_EQ(TextOfManaged(CallManaged(toString, transform)), "Thing (QuarnEngine.Transform)");
    EXPECT_EQ(TextOfManaged(CallManaged(toString, script)), "Thing (ExportTests.Probe)");
    // The destroyed wrapper gives the literal text "null" and raises nothing, so logging such a
    // reference stays possible.
    EXPECT_EQ(TextOfManaged(CallManaged(toString, DestroyedWrapper())), "null");

    EXPECT_EQ(TextOfManaged(CallManaged(ManagedMethod(ObjectClass(), "get_name", 0), wrapper)), "Thing");
    // A null name is stored as an empty string, so native code reading GetName gets a valid
    // pointer to "".
    CallManaged(ManagedMethod(ObjectClass(), "set_name", 1), wrapper, {nullptr});
    EXPECT_STREQ(gameObject->GetName(), "");
    EXPECT_EQ(CallManaged(ManagedMethod(ObjectClass(), "get_name", 0), DestroyedWrapper()).exception, "NullReferenceException");

    // Seven bits from bit 13 of the flags word; a game object passes them to its components.
    KavexMethod* setFlags = FindKavexMethod(ObjectClass(), "set_hideFlags");
    // 0x7F sets all seven bits, so a field narrower than seven bits would lose some of them on the
    // way back.
    int32_t flags = 0x7F;
    EXPECT_EQ(CallManaged(setFlags, wrapper, {&flags}).exception, "");
    EXPECT_EQ(gameObject->GetHideFlags(), 0x7Fu);
    EXPECT_EQ(gameObject->GetTransformPtr()->GetHideFlags(), 0x7Fu);
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(FindKavexMethod(ObjectClass(), "get_hideFlags"), wrapper)), 0x7F);
    EXPECT_EQ(CallManaged(setFlags, DestroyedWrapper(), {&flags}).exception, "NullReferenceException");
}

TEST_F(ObjectApiTest, InstantiateNamesEachLevelAndPlacesARootClone)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    parent->GetTransformPtr()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // The source gets a parent so that the missing parent of the placed clone below is a result of
    // the call and not simply inherited from a root.
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());

    KavexObject* clone = CallStatic("Instantiate", 1, {Wrapper(child)}).value;
    ASSERT_NE(clone, nullptr);
    // Cloning the clone shows that the suffix is appended each time and not replaced: Child, then
    // Child(Clone), then Child(Clone)(Clone).
    KavexObject* again = CallStatic("Instantiate", 1, {clone}).value;
    EXPECT_EQ(TextOfManaged(CallManaged(ManagedMethod(ObjectClass(), "get_name", 0), again)), "Child(Clone)(Clone)");

    // Value-type arguments are passed by address, so position and rotation must stay alive until
    // the calls that use them return. The rotation (0, 0, 0, 1) is the identity.
    QuarnEngine::Vector3 position{1.0f, 2.0f, 3.0f};
    QuarnEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    KavexObject* placed = CallStatic("Instantiate", 3, {Wrapper(child), &position, &rotation}).value;
    ASSERT_NE(placed, nullptr);
    // The placed clone is known only by its wrapper, so its native object is reached through
    // m_CachedPtr to check parent and position directly.
    auto* placedObject = static_cast<GameObject*>(static_cast<QuarnEngine::Object*>(placed)->m_CachedPtr);
    EXPECT_EQ(placedObject->GetTransformPtr()->GetParent(), nullptr);
    const Vector3f at = placedObject->GetTransformPtr()->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);

    const ManagedCallResult nullSource = CallStatic("Instantiate", 1, {nullptr});
    EXPECT_EQ(nullSource.exception, "ArgumentException");
    EXPECT_EQ(CallStatic("Instantiate", 3, {nullptr, &position, &rotation}).exception, "ArgumentException");
    // A ScriptableObject has no transform to place, so the form with position and rotation must
    // refuse it with the same exception type as a null source.
    KavexObject* settings = CallManaged(ManagedMethod(CoreModuleClass("ScriptableObject"), "CreateInstance", 1), nullptr,
                                        {KavexClassGetSystemType(ExportTestClass("Settings"))})
                                .value;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(CallStatic("Instantiate", 3, {settings, &position, &rotation}).exception, "ArgumentException");
}

TEST_F(ObjectApiTest, ACloneGoneAfterWakingRaisesTheEngineException)
{
    GameObject* source = MakeGameObject("Doomed", false);
    AddScript(*source, "DestroysItsGameObject");
    // The flag is set only once the script is attached, and the source has to exist still at this
    // point, because the next line wraps it for the call.
    source->SetSelfActive(true);
    const ManagedCallResult clone = CallStatic("Instantiate", 1, {Wrapper(source)});
    // The caller gets an exception and not a null clone when the new object has already been
    // destroyed by its own script.
    EXPECT_EQ(clone.exception, "QuarnException");
}

TEST_F(ObjectApiTest, FindingTakesTheLowestKeptIdAndNeverLoads)
{
    KavexObject* probeType = KavexClassGetSystemType(ExportTestClass("Probe"));
    // With no instance present the lookup returns null and raises nothing.
    EXPECT_EQ(CallStatic("FindObjectOfType", 1, {probeType}).value, nullptr);
    KavexBehaviour* first = AddScript(*MakeGameObject(), "Probe");
    KavexBehaviour* second = AddScript(*MakeGameObject(), "Probe");
    // A third probe sits on an object made with the false flag and is left out of the expected
    // result, so it must not be found whatever its id is.
    AddScript(*MakeGameObject("Off", false), "Probe");
    // Ids are compared here because creation order need not match id order; the test would be
    // wrong to assume that first is the lowest.
    const KavexBehaviour* lowest = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    EXPECT_EQ(CallStatic("FindObjectOfType", 1, {probeType}).value, Wrapper(const_cast<KavexBehaviour*>(lowest)));

    KavexMethod* byId = FindKavexMethod(ObjectClass(), "FindObjectFromInstanceID");
    // The id is passed by address, so changing the variable is enough to reuse the same call with
    // another value.
    int32_t id = first->GetInstanceID();
    EXPECT_EQ(CallManaged(byId, nullptr, {&id}).value, Wrapper(first));
    id = 123456; // an id a file could hold: not loaded
    EXPECT_EQ(CallManaged(byId, nullptr, {&id}).value, nullptr);
}

TEST_F(ObjectApiTest, TrackedReferencesCompareByNativePointer)
{
    KavexClass* tracked = CoreModuleClass("TrackedReference");
    // The pointers are made-up numbers written straight into m_Ptr. They are valid only for
    // comparing and hashing, and nothing may dereference them.
    auto make = [&](uintptr_t pointer) {
        auto* reference = static_cast<QuarnEngine::TrackedReference*>(KavexObjectNew(tracked));
        reference->m_Ptr = reinterpret_cast<void*>(pointer);
        return reference;
    };
    KavexObject* none = make(0);
    KavexObject* a = make(0x1000);
    KavexObject* sameAsA = make(0x1000);
    KavexObject* b = make(0x2000);
    // a and sameAsA are separate managed objects holding 0x1000, so the true result comes from the
    // pointer and not from the reference. A reference holding zero equals null from either side.
    const struct
    {
        KavexObject* x;
        KavexObject* y;
        bool equal;
    } cases[] = {{nullptr, nullptr, true}, {none, nullptr, true}, {nullptr, none, true}, {a, nullptr, false},
                 {a, sameAsA, true},       {a, b, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Unboxed<bool>(CallManaged(ManagedMethod(tracked, "op_Equality", 2), nullptr, {c.x, c.y})), c.equal)
            << (&c - cases);
    KavexMethod* equals = ManagedMethod(tracked, "Equals", 1);
    // A string acts like null in this Equals: a reference holding 0x1000 differs from it, while
    // the one holding zero equals it. Object.Equals differs here, since it answers false for a
    // string even on a destroyed object.
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equals, a, {KavexStringNew("x")})));
    EXPECT_TRUE(Unboxed<bool>(CallManaged(equals, none, {KavexStringNew("x")})));
    // The hash is the pointer value itself, so references that compare equal, such as a and
    // sameAsA, also hash alike.
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(tracked, "GetHashCode", 0), a)), 0x1000);
}
} // namespace ExportTests
