#pragma once
// Managed classes of the type-tree and tolerant-read script-field tests
// ("KavexTests.dll", namespace "FieldTests").
#include <cstdint>
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestClasses.h"

namespace FieldSerializationTests
{
// An int, then a bool: no alignment after the int, one after the bool.
struct IntThenBool : KavexObject
{
    int32_t m_Int;
    KavexBoolean m_Bool;
};

// A script class and one whose name is longer than any fixed buffer would hold.
struct Enemy : QuarnEngine::KavexBehaviour {};
struct EnemyWithAVeryLongNameThatGoesOnAndOnPastEveryLimitOfAFixedBufferOfOneHundredAndTwentyEightCharactersAndFurtherStillWithoutEnd
    : QuarnEngine::KavexBehaviour
{
};
using LongNamedEnemy =
    EnemyWithAVeryLongNameThatGoesOnAndOnPastEveryLimitOfAFixedBufferOfOneHundredAndTwentyEightCharactersAndFurtherStillWithoutEnd;
struct EnemySpotter : KavexObject
{
    Enemy* m_Target;
    Array<Enemy*>* m_Targets;
    int32_t m_After;
    LongNamedEnemy* m_Long;
};

// Fields held by reference: one null, an empty array, and a chain whose
// referenced object refers on to another.
struct OnlyNullReference : KavexObject
{
    RulesItem* m_Only;
};
struct EmptyReferenceArray : KavexObject
{
    Array<RulesItem*>* m_Items;
};
struct ChainLink : KavexObject
{
    int32_t m_Value;
    RulesItem* m_Next;
};
struct ChainHost : KavexObject
{
    ChainLink* m_First;
};

// WalkLeaf's two fields in the other order: a stored layout of another
// version of that script.
struct SwappedWalk : QuarnEngine::KavexBehaviour
{
    int32_t m_LeafValue;
    int32_t m_BaseValue;
};

// The fields the tolerant reader converts, in one class.
struct Tolerant : KavexObject
{
    int32_t m_Int;
    uint8_t m_Byte;
    KavexBoolean m_Bool;
    float m_Float;
    int64_t m_Long;
    int16_t m_Short;
    KavexString* m_Text;
    Array<int32_t>* m_Ints;
    List<int32_t>* m_IntList;
    BufferHolder m_Buffers;
    QuarnEngine::Vector3 m_Vector3;
    QuarnEngine::Color32 m_Color32;
    QuarnEngine::Vector2Int m_Vector2Int;
    QuarnEngine::BoundsInt m_BoundsInt;
    List<KavexString*>* m_Names;
    int32_t m_Last;
};
} // namespace FieldSerializationTests
