/*
 * Registers the managed classes that the tests create by name, tying each C++ struct member to a
 * managed field name through the class builder. Each KX_CLASS block pairs a managed name with a
 * struct and its base class, and its body adds flags, fields and attributes in turn. Fields are
 * listed in the order of the struct's members, and an attribute follows the field it belongs to.
 */
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TreeAndTolerantTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

namespace FieldSerializationTests
{
namespace
{
// Set on the classes here that derive from KavexObject; the ones that derive from KavexBehaviour
// register without it.
constexpr uint32_t kTreeTestSerializable = kKavexClassPublic | kKavexClassSerializable;
} // namespace

using KavexTests::kImage;

KX_CLASS(kImage, kFieldTestsNamespace, "IntThenBool", IntThenBool, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Int", &Self::m_Int);
    // The type-tree test expects a total of 5 bytes for this pair, 4 + 1, so alignment after the
    // bool is a flag and not part of the size.
    kx.Field("m_Bool", &Self::m_Bool);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Enemy", Enemy, QuarnEngine::KavexBehaviour)
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace,
         "EnemyWithAVeryLongNameThatGoesOnAndOnPastEveryLimitOfAFixedBufferOfOneHundredAndTwentyEightCharactersAndFurtherStillWithoutEnd",
         LongNamedEnemy, QuarnEngine::KavexBehaviour)
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "EnemySpotter", EnemySpotter, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Target", &Self::m_Target);
    kx.Field("m_Targets", &Self::m_Targets);
    kx.Field("m_After", &Self::m_After);
    kx.Field("m_Long", &Self::m_Long);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "OnlyNullReference", OnlyNullReference, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Only", &Self::m_Only);
    // Goes with the field registered just before it, so it must stay directly below that field.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "EmptyReferenceArray", EmptyReferenceArray, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Items", &Self::m_Items);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "ChainLink", ChainLink, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Next", &Self::m_Next);
    // Marks m_Next only; m_Value above it remains a plain int.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "ChainHost", ChainHost, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_First", &Self::m_First);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SwappedWalk", SwappedWalk, QuarnEngine::KavexBehaviour)
    kx.Field("m_LeafValue", &Self::m_LeafValue);
    // Must stay after m_LeafValue: WalkLeaf's own tree lists m_BaseValue first, and the reversed
    // order is the whole point of this class.
    kx.Field("m_BaseValue", &Self::m_BaseValue);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Tolerant", Tolerant, KavexObject)
    kx.Flags(kTreeTestSerializable);
    kx.Field("m_Int", &Self::m_Int);
    kx.Field("m_Byte", &Self::m_Byte);
    kx.Field("m_Bool", &Self::m_Bool);
    kx.Field("m_Float", &Self::m_Float);
    kx.Field("m_Long", &Self::m_Long);
    kx.Field("m_Short", &Self::m_Short);
    kx.Field("m_Text", &Self::m_Text);
    kx.Field("m_Ints", &Self::m_Ints);
    kx.Field("m_IntList", &Self::m_IntList);
    kx.Field("m_Buffers", &Self::m_Buffers);
    kx.Field("m_Vector3", &Self::m_Vector3);
    kx.Field("m_Color32", &Self::m_Color32);
    kx.Field("m_Vector2Int", &Self::m_Vector2Int);
    kx.Field("m_BoundsInt", &Self::m_BoundsInt);
    kx.Field("m_Names", &Self::m_Names);
    kx.Field("m_Last", &Self::m_Last);
KX_END()
} // namespace FieldSerializationTests
