/*
 * Registers the managed classes of the references and remap tests with the test image, binding
 * each managed field name to the C++ member that holds it. Tests and stored data then reach the
 * classes by name. The flags and interfaces given here, not the C++ types, decide which objects
 * can be held by reference and which fields accept them. The callbacks of the remap host append to
 * the shared log, so tests can check whether and when they ran.
 */
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferenceTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

namespace FieldSerializationTests
{
void RemapHolder::OnBeforeSerialize()
{
    gFieldCallbackLog.push_back("RemapHolder.OnBeforeSerialize");
}
void RemapHolder::OnAfterDeserialize()
{
    gFieldCallbackLog.push_back("RemapHolder.OnAfterDeserialize");
}

namespace
{
// Both flags are needed for a class whose objects are to be held by reference; RefPlain goes
// without them to be refused.
constexpr uint32_t kReferencedSerializable = kKavexClassPublic | kKavexClassSerializable;
} // namespace

using KavexTests::kImage;

KX_CLASS(kImage, kFieldTestsNamespace, "RefShape", RefShape, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefNode", RefNode, KavexObject)
    kx.Flags(kReferencedSerializable);
    // The interface is known only to the managed side. In C++ RefNode does not derive from
    // RefShape, so tests must cast between the two pointer types.
    kx.Implements<RefShape>();
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Next", &Self::m_Next);
    // Applies to the field registered just before it, so each attribute line must stay directly
    // under its field.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefDerived", RefDerived, RefNode)
    kx.Flags(kReferencedSerializable);
    // Only the added field is listed, since m_Value and m_Next come from RefNode. In stored data
    // the base fields come first: value, next, then extra.
    kx.Field("m_Extra", &Self::m_Extra);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefOther", RefOther, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Implements<RefShape>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefPlain", RefPlain, KavexObject)
    kx.Implements<RefShape>();
    // No Flags call precedes this, so the class lacks the serializable flag although it implements
    // RefShape like the others.
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefAbstr", RefAbstr, KavexObject)
    kx.Flags(kReferencedSerializable | kKavexClassAbstract);
    // Serializable but abstract: the interface fits a RefShape field, yet no object can be created
    // when a record names this class.
    kx.Implements<RefShape>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefOuter", RefOuter, KavexObject)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kImage, "", "Inner", RefOuter::Inner, KavexObject)
    kx.Flags(kReferencedSerializable);
    // The namespace above is left empty because the outer class supplies it: records store
    // "RefOuter/Inner" with the namespace of RefOuter.
    kx.NestedIn<RefOuter>();
    kx.Implements<RefShape>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RefHost", RefHost, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Field("m_A", &Self::m_A);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_B", &Self::m_B);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Null", &Self::m_Null);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Many", &Self::m_Many);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Inner", &Self::m_Inner);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Any", &Self::m_Any);
    // Declared as the interface, so this field can hold a RefOther, which the RefNode fields
    // cannot.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RemapPlain", RemapPlain, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Field("m_Int", &Self::m_Int);
    kx.Field("m_Text", &Self::m_Text);
    kx.Field("m_Vector", &Self::m_Vector);
    kx.Field("m_Ints", &Self::m_Ints);
    kx.Field("m_Names", &Self::m_Names);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RemapHolder", RemapHolder, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Field("m_GameObject", &Self::m_GameObject);
    kx.Field("m_Objects", &Self::m_Objects);
    kx.Field("m_NullObjects", &Self::m_NullObjects);
    kx.Field("m_Style", &Self::m_Style);
    kx.Field("m_Offset", &Self::m_Offset);
    // The method names are the ones the callback interface below calls for; each method logs one
    // line under its own name.
    kx.Method<&Self::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RemapReferenced", RemapReferenced, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Field("m_GameObject", &Self::m_GameObject);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RemapShared", RemapShared, KavexObject)
    kx.Flags(kReferencedSerializable);
    kx.Field("m_First", &Self::m_First);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Second", &Self::m_Second);
    // With both fields marked, one RemapReferenced object can be held by the two of them and keep
    // its identity.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()
} // namespace FieldSerializationTests
