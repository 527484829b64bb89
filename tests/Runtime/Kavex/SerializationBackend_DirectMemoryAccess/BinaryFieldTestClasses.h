#pragma once
// Managed classes of the binary script-field tests ("KavexTests.dll",
// namespace "FieldTests"), and the style module the tests publish.
#include <cstdint>
#include "Modules/IMGUI/GUIStyleModule.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestClasses.h"

namespace FieldSerializationTests
{
// A style class as the GUI module has it: the native style first, made by
// the constructor, freed by the finalizer. It counts the calls of
// "InternalOnAfterDeserialize" and notes the name it had then.
struct TestStyle : KavexObject
{
    static int32_t s_AfterDeserializeCalls;
    static std::vector<std::string> s_AfterDeserializeNames;
    static bool s_Throw;
    void* m_NativePtr;
    void ctor();
    void Finalize();
    void InternalOnAfterDeserialize();
};
// The same without the method.
struct SilentStyle : KavexObject
{
    void* m_NativePtr;
    void ctor();
    void Finalize();
};

// One field of every built-in row, and the edge cases of their forms, in
// stream order.
struct GoldenRows : KavexObject
{
    KavexBoolean m_Flag;
    int32_t m_Seven;
    int16_t m_ShortA;
    int16_t m_ShortB;
    KavexString* m_Text;
    KavexString* m_Empty;
    KavexString* m_Null;
    KavexString* m_Cut;
    Array<int32_t>* m_NoInts;
    Array<uint8_t>* m_FiveBytes;
    QuarnEngine::Color32 m_Color32;
    QuarnEngine::Matrix4x4 m_Matrix;
    KavexBoolean m_StoredTwo;
    float m_Single;
    QuarnEngine::Vector3 m_Vector3;
    QuarnEngine::Vector3Int m_Vector3Int;
    QuarnEngine::Vector2 m_Vector2;
    QuarnEngine::Vector2Int m_Vector2Int;
    QuarnEngine::Quaternion m_Quaternion;
    QuarnEngine::Color m_Color;
    QuarnEngine::Bounds m_Bounds;
    QuarnEngine::BoundsInt m_BoundsInt;
    uint8_t m_Byte;
    int64_t m_Int64;
    char16_t m_Char;
    QuarnEngine::Vector4 m_Vector4;
    QuarnEngine::Rect m_Rect;
    QuarnEngine::RectInt m_RectInt;
    QuarnEngine::LayerMask m_LayerMask;
    QuarnEngine::PropertyName m_PropertyName;
    QuarnEngine::Rendering::SphericalHarmonicsL2 m_Harmonics;
    QuarnEngine::RectOffset* m_RectOffset;
    int8_t m_SByte;
    uint16_t m_UInt16;
    uint32_t m_UInt32;
    uint64_t m_UInt64;
    double m_Double;
    Array<KavexString*>* m_Strings;
    List<KavexString*>* m_Names;
    BufferHolder m_Buffers;
};

// Class-backed values, with and without values, single and in arrays.
struct ClassBacked : KavexObject
{
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Gradient* m_Gradient;
    Array<QuarnEngine::AnimationCurve*>* m_Curves;
};
struct Styled : KavexObject
{
    TestStyle* m_Style;
    Array<TestStyle*>* m_Styles;
};
struct SilentlyStyled : KavexObject
{
    SilentStyle* m_Style;
};

// Nested values, engine references and fields held by reference.
struct Linked : KavexObject
{
    Array<NestedClass*>* m_Nested;
    Array<Triple>* m_Triples;
    QuarnEngine::GameObject* m_GameObject;
    Array<QuarnEngine::Object*>* m_Objects;
    RulesItem* m_First;
    RulesItem* m_Second;
    RulesItem* m_Nothing;
    Array<RulesItem*>* m_Shared;
};

// Callbacks around nested values: the host's come first and last.
struct CallbackNesting : KavexObject
{
    int32_t m_Value;
    CallbackHost* m_Inner;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

// What the fuzz target and the end-to-end test read: every field family.
struct EveryFamily : QuarnEngine::KavexBehaviour
{
    int32_t m_Int;
    KavexBoolean m_Flag;
    KavexString* m_Name;
    QuarnEngine::Matrix4x4 m_Matrix;
    Array<int16_t>* m_Shorts;
    List<int32_t>* m_IntList;
    Array<KavexString*>* m_Strings;
    BufferHolder m_Buffers;
    Triple m_Triple;
    NestedClass* m_Nested;
    Array<NestedClass*>* m_NestedArray;
    List<Item*>* m_Items;
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Gradient* m_Gradient;
    QuarnEngine::RectOffset* m_Offset;
    Array<QuarnEngine::Gradient*>* m_Gradients;
    QuarnEngine::GameObject* m_GameObject;
    Array<QuarnEngine::Object*>* m_Objects;
    RulesItem* m_Reference;
    Array<RulesItem*>* m_References;
    CallbackHost* m_WithCallbacks;
};
} // namespace FieldSerializationTests
