#pragma once
// Managed classes of the JSON script-field tests ("JSONTests.dll", namespace
// "JSONTests"), which the fixture lists as a script assembly.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace ScriptJSONTests
{
inline constexpr const char kScriptJSONImage[] = "JSONTests.dll";
inline constexpr const char kScriptJSONNamespace[] = "JSONTests";

template <class T>
using JArray = KavexArrayOf<T>;
template <class T>
using JList = System::Collections::Generic::List<T>;

// What the callbacks and the style's "InternalOnAfterDeserialize" did, in order.
extern std::vector<std::string> gScriptJSONCallbackLog;
extern bool gScriptJSONStyleThrows;

// A style class as the GUI module has it: the native style first.
struct JStyle : KavexObject
{
    void* m_NativePtr;
    void ctor();
    void Finalize();
    void InternalOnAfterDeserialize();
};
struct JTriple
{
    int32_t a, b, c;
};
// A fixed buffer of four ints as the compiler lays it out, inside a struct.
struct JFixedInts
{
    int32_t FixedElementField;
    int32_t m_Rest[3];
};
struct JBufferHolder
{
    JFixedInts m_Buffer;
    int32_t m_After;
};
struct JNested : KavexObject
{
    int32_t m_Constructed;
    int32_t v;
    void ctor() { m_Constructed = 7; }
};
// What fields held by reference may hold.
struct JShape : KavexObject {};
// Held by reference; the constructor's value tells whether it ran.
struct JNode : KavexObject
{
    int32_t m_Value;
    int32_t m_Extra;
    JShape* m_Next;
    void ctor() { m_Extra = 5; }
};
struct JOther : KavexObject
{
    int32_t m_Value;
};
struct JAbstractNode : KavexObject
{
    int32_t m_Value;
};
struct JOuter : KavexObject
{
    struct Inner : KavexObject
    {
        int32_t m_Value;
    };
};
struct JEmpty : KavexObject {};
struct JOneInt : KavexObject
{
    int32_t a;
};
struct JCtorValues : KavexObject
{
    int32_t x;
    int32_t y;
    void ctor()
    {
        x = 3;
        y = 4;
    }
};
struct JCallbacks : KavexObject
{
    int32_t m_Value;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

// One field of every row and family.
struct JEverything : KavexObject
{
    int32_t m_Int;
    KavexBoolean m_Bool;
    float m_Single;
    KavexString* m_String;
    QuarnEngine::Vector3 m_Vector3;
    QuarnEngine::Vector3Int m_Vector3Int;
    QuarnEngine::Vector2 m_Vector2;
    QuarnEngine::Vector2Int m_Vector2Int;
    QuarnEngine::Quaternion m_Quaternion;
    QuarnEngine::Color m_Color;
    QuarnEngine::Bounds m_Bounds;
    QuarnEngine::BoundsInt m_BoundsInt;
    uint8_t m_Byte;
    int16_t m_Int16;
    int64_t m_Int64;
    char16_t m_Char;
    QuarnEngine::Vector4 m_Vector4;
    QuarnEngine::Rect m_Rect;
    QuarnEngine::RectInt m_RectInt;
    QuarnEngine::Matrix4x4 m_Matrix;
    QuarnEngine::Color32 m_Color32;
    QuarnEngine::LayerMask m_Mask;
    QuarnEngine::PropertyName m_PropertyName;
    QuarnEngine::Rendering::SphericalHarmonicsL2 m_Harmonics;
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Gradient* m_Gradient;
    QuarnEngine::RectOffset* m_Offset;
    int8_t m_SByte;
    uint16_t m_UInt16;
    uint32_t m_UInt32;
    uint64_t m_UInt64;
    double m_Double;
    JStyle* m_Style;
    JArray<int32_t>* m_Ints;
    JList<int32_t>* m_IntList;
    JArray<KavexString*>* m_Strings;
    JArray<QuarnEngine::Rect>* m_Rects;
    JArray<QuarnEngine::LayerMask>* m_Masks;
    JArray<QuarnEngine::AnimationCurve*>* m_Curves;
    JArray<JStyle*>* m_Styles;
    JBufferHolder m_Buffers;
    JTriple m_Triple;
    JNested* m_Nested;
    JArray<JNested*>* m_NestedArray;
    JList<JNested*>* m_NestedList;
    JArray<JTriple>* m_Triples;
    QuarnEngine::GameObject* m_GameObject;
    JArray<QuarnEngine::GameObject*>* m_GameObjects;
    JNode* m_RefA;
    JNode* m_RefB;
    JArray<JNode*>* m_Refs;
};

// Fields held by reference only.
struct JRefHost : KavexObject
{
    JNode* m_A;
    JNode* m_B;
    JNode* m_Null;
    JShape* m_Any;
    JOther* m_Other;
    JArray<JNode*>* m_Many;
};
} // namespace ScriptJSONTests
