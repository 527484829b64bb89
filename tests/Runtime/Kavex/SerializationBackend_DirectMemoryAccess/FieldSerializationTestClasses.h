/*
 * Gives the C++ layouts of managed test classes, so that tests can set and read script fields as
 * plain members while the serialization code reaches the same memory by field offset. Classes are
 * held through pointers, and value structs are embedded in place, which is what makes nested
 * offsets add up. The classes are grouped by what they exercise: field selection, walk order,
 * recursion depth, enum widths, command lists and runs of adjacent data. Callbacks report either
 * through the shared gFieldCallbackLog or through counters in the struct itself.
 */
#pragma once
// Managed classes of the script-field serialization tests, in "KavexTests.dll"
// (namespace "FieldTests"), which the fixture lists as a script assembly.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace FieldSerializationTests
{
inline constexpr const char kFieldTestsNamespace[] = "FieldTests";
// An image the scripting manager does not list.
inline constexpr const char kUnlistedImage[] = "KavexUnlistedTests.dll";

template <class T>
using Array = KavexArrayOf<T>;
template <class T>
using List = System::Collections::Generic::List<T>;

// ---- Field rules ----
struct RulesCallback : System::MulticastDelegate {};
struct RulesItem : KavexObject
{
    int32_t m_Value;
};
struct Rules : KavexObject
{
    // Takes no room in an object, unlike the fields below, and needs a definition in one source
    // file.
    static int32_t s_Static;
    int32_t m_Readonly;
    int32_t m_NotSerialized;
    int32_t m_PrivateReadonlyMarked;
    int32_t m_Private;
    int32_t m_PrivateMarked;
    RulesItem* m_PrivateReference;
    int32_t m_Public;
    RulesCallback* m_Event;
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_Dictionary;
    Rules* m_Self;
    int32_t m_Dotted;
};
struct PrivateBase : KavexObject
{
    int32_t m_BasePrivate;
    int32_t m_BasePublic;
};
// The two base fields lie ahead of m_OwnPrivate in the same object.
struct PrivateDerived : PrivateBase
{
    int32_t m_OwnPrivate;
};
struct LinkedAsset : QuarnEngine::ScriptableObject
{
    LinkedAsset* m_Next;
};
// A class in no namespace.
struct GlobalItem : KavexObject
{
    int32_t m_Value;
};

// ---- Walk order and callbacks ----
extern std::vector<std::string> gFieldCallbackLog;
struct WalkBase : QuarnEngine::KavexBehaviour
{
    int32_t m_BaseValue;
};
// Each of the two levels adds one field, while the callbacks are declared on the leaf only.
struct WalkLeaf : WalkBase
{
    int32_t m_LeafValue;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};

// ---- Depth ----
struct DepthB;
struct DepthStruct
{
    int32_t m_Value;
};
// DepthA and DepthB point at each other, so a walk over field types would never end without a
// depth limit. Both carry one field of each shape beside the link, which shows what is still taken
// at a given depth.
struct DepthA : KavexObject
{
    DepthB* m_Next;
    int32_t m_Int;
    KavexString* m_Text;
    DepthStruct m_Struct;
    Array<int32_t>* m_Array;
    List<int32_t>* m_List;
    QuarnEngine::Object* m_Engine;
};
struct DepthB : KavexObject
{
    DepthA* m_Next;
    int32_t m_Int;
    KavexString* m_Text;
    DepthStruct m_Struct;
    Array<int32_t>* m_Array;
    List<int32_t>* m_List;
    QuarnEngine::Object* m_Engine;
};
struct DepthHost : QuarnEngine::KavexBehaviour
{
    DepthA* m_Root;
};

// ---- Serializable classes ----
struct SerializableAbstract : KavexObject {};
struct PlainInterface : KavexObject {};
struct SerializableInterface : KavexObject {};
struct Unflagged : KavexObject {};
struct Elsewhere : KavexObject {};

// ---- Enums ----
enum class SmallEnum : uint8_t { kOne = 1 };
enum class ShortEnum : int16_t { kOne = 1 };
enum class IntEnum : int32_t { kOne = 1 };
enum class WideEnum : int64_t { kOne = 1 };
// The enums are 1, 2, 4 and 8 bytes wide. Counted from an 8-byte boundary, alignment puts the
// fields at 0, 2, 4 and 8, with one byte of padding after m_Small.
struct EnumHolder : KavexObject
{
    SmallEnum m_Small;
    ShortEnum m_Short;
    IntEnum m_Int;
    WideEnum m_Wide;
    Array<ShortEnum>* m_ShortArray;
};

// ---- Command lists ----
struct Triple
{
    int32_t a, b, c;
};
struct Item : KavexObject
{
    int32_t m_Value;
    Triple m_Triple;
};
struct Lists : KavexObject
{
    Array<int32_t>* m_Ints;
    List<int32_t>* m_IntList;
    Array<Item*>* m_Items;
    Triple m_Triple;
    Item* m_Item;
    List<Item*>* m_ItemList;
    Array<Array<int32_t>*>* m_Jagged;
    List<KavexString*>* m_TextList;
};
// A fixed buffer of four ints as the compiler lays it out.
struct FixedInts
{
    // Element 0 of the buffer. Its address is the buffer's start, and m_Rest completes the 16
    // bytes.
    int32_t FixedElementField;
    int32_t m_Rest[3];
};
struct BufferHolder
{
    FixedInts m_Buffer;
    // Sits at offset 16, right behind the buffer, so a fifth int written to the buffer would land
    // here.
    int32_t m_After;
};
struct References : KavexObject
{
    int32_t m_Int;
    QuarnEngine::Object* m_Engine;
    Triple m_PlainStruct;
    RulesItem* m_Single;
    Array<RulesItem*>* m_Many;
    BufferHolder m_Buffers;
    SerializableAbstract* m_Abstract;
    int32_t m_ReferenceInt;
    QuarnEngine::Object* m_ReferenceEngine;
    Array<Unflagged*>* m_Unserializable;
    QuarnEngine::ExposedReference<LinkedAsset> m_Exposed;
    FixedInts m_TopLevelBuffer;
};

// ---- Runs ----
struct InnerStruct
{
    int32_t m_Value;
};
struct MiddleStruct
{
    int32_t m_Pad;
    InnerStruct m_Inner;
};
// Every level has an int ahead of the nested struct, so offsets must be summed: m_Middle is at 4
// and m_Inner at 4 within it, which puts the innermost m_Value at 8.
struct OuterStruct
{
    int32_t m_Pad;
    MiddleStruct m_Middle;
};
struct NestedClass : KavexObject
{
    int32_t m_Constructed;
    int32_t m_Value;
    // The 7 tells a constructed object from one whose memory was merely zeroed; m_Value is left
    // alone.
    void ctor() { m_Constructed = 7; }
};
struct Embedding : KavexObject
{
    int32_t m_First;
    OuterStruct m_Outer;
    NestedClass* m_Class;
};
struct ListHolder : KavexObject
{
    List<int32_t>* m_List;
    Array<int32_t>* m_Array;
};
// Records its callbacks through its own fields: `this` is the struct in place.
struct CallbackStruct
{
    int32_t m_Before;
    int32_t m_After;
    void OnBeforeSerialize() { ++m_Before; }
    void OnAfterDeserialize() { ++m_After; }
};
struct CallbackHost : KavexObject
{
    // Shared by all instances; the fixture sets it to false before and after each test so that it
    // cannot leak into the next.
    static bool s_Throw;
    int32_t m_Value;
    CallbackStruct m_Struct;
    void OnBeforeSerialize();
    void OnAfterDeserialize();
};
} // namespace FieldSerializationTests
