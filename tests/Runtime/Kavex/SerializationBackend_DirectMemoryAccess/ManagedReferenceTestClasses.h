#pragma once
// Managed classes of the references-block and remap tests ("KavexTests.dll",
// namespace "FieldTests"): objects held by reference in a chain, of derived,
// unrelated, nested, abstract and unserializable classes, and hosts whose
// fields hold them.
#include <cstdint>
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestClasses.h"

namespace FieldSerializationTests
{
// An interface every referenced class below implements.
struct RefShape : KavexObject {};
struct RefNode : KavexObject
{
    int32_t m_Value;
    // Of another type than its class: a field of its own class is not serialized.
    RefShape* m_Next;
};
struct RefDerived : RefNode
{
    int32_t m_Extra;
};
// Unrelated to RefNode. The two below share its name length, so stored data
// can be made to name them in its place.
struct RefOther : KavexObject
{
    int32_t m_Value;
};
// No Serializable flag: it cannot be held by reference.
struct RefPlain : KavexObject
{
    int32_t m_Value;
};
struct RefAbstr : KavexObject
{
    int32_t m_Value;
};
struct RefOuter : KavexObject
{
    // Declared without a namespace of its own.
    struct Inner : KavexObject
    {
        int32_t m_Value;
    };
};
struct RefHost : KavexObject
{
    RefNode* m_A;
    RefNode* m_B;
    RefNode* m_Null;
    Array<RefNode*>* m_Many;
    RefOuter::Inner* m_Inner;
    RefShape* m_Any;
};

// ---- Remapping ----
struct RemapPlain : KavexObject
{
    int32_t m_Int;
    KavexString* m_Text;
    QuarnEngine::Vector3 m_Vector;
    Array<int32_t>* m_Ints;
    List<KavexString*>* m_Names;
};
struct RemapHolder : KavexObject
{
    QuarnEngine::GameObject* m_GameObject;
    Array<QuarnEngine::GameObject*>* m_Objects;
    Array<QuarnEngine::GameObject*>* m_NullObjects;
    TestStyle* m_Style;
    QuarnEngine::RectOffset* m_Offset;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};
struct RemapReferenced : KavexObject
{
    QuarnEngine::GameObject* m_GameObject;
};
struct RemapShared : KavexObject
{
    RemapReferenced* m_First;
    RemapReferenced* m_Second;
};
} // namespace FieldSerializationTests
