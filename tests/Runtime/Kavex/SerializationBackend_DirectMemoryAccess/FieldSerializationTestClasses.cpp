/*
 * Registers a set of small managed classes whose fields, flags and attributes cover the cases of
 * field serialization, and defines the static state and callback bodies they need. Each KX_CLASS
 * block hands a builder the image, namespace, name, C++ type and base, then adds flags, fields and
 * methods to it; shared templates fill in blocks that are alike. The order of calls matters, since
 * an attribute call names no field and goes with the field added just before it. Field order
 * matters as well, as tests compare command lists and byte streams in that order. The callbacks
 * append to one global log, from which tests read the order of calls.
 */
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

namespace FieldSerializationTests
{
int32_t Rules::s_Static = 0;
// While this is set, both callbacks of CallbackHost raise a managed exception. It is static, so it
// keeps its value until something resets it.
bool CallbackHost::s_Throw = false;
// Entries are appended in call order and nothing here removes them, so a test that compares the
// whole log has to start from an empty one.
std::vector<std::string> gFieldCallbackLog;

void WalkLeaf::OnBeforeSerialize()
{
    gFieldCallbackLog.push_back("WalkLeaf.OnBeforeSerialize");
}
void WalkLeaf::OnAfterDeserialize()
{
    gFieldCallbackLog.push_back("WalkLeaf.OnAfterDeserialize");
}
void CallbackHost::OnBeforeSerialize()
{
    gFieldCallbackLog.push_back("CallbackHost.OnBeforeSerialize");
    // The entry is logged before the exception is raised, so a call that fails still shows up in
    // the log.
    if (s_Throw)
        CorlibRaise("InvalidOperationException", "OnBeforeSerialize failed");
}
void CallbackHost::OnAfterDeserialize()
{
    gFieldCallbackLog.push_back("CallbackHost.OnAfterDeserialize");
    // As in the method above, the log entry comes first; only the message differs, which tells the
    // two failures apart.
    if (s_Throw)
        CorlibRaise("InvalidOperationException", "OnAfterDeserialize failed");
}

namespace
{
using QuarnEngine::ISerializationCallbackReceiver;
using QuarnEngine::KavexBehaviour;
using System::Runtime::CompilerServices::FixedBufferAttribute;

// Includes the public bit, so a block can pass it alone and add sealed, abstract or interface
// where needed.
constexpr uint32_t kSerializable = kKavexClassPublic | kKavexClassSerializable;
constexpr uint32_t kPrivate = kKavexFieldPrivate;
constexpr uint32_t kPublic = kKavexFieldPublic;

// Gives a class the two callbacks and the interface that declares them. The methods are virtual,
// as they are meant to be reached through the interface, and each class passed as T must have both
// under exactly these names.
template <class T>
void DescribeCallbacks(KavexClassBuilder<T>& kx)
{
    // The template keyword is required because the builder's type depends on T; without it the
    // angle bracket would be parsed as a comparison.
    kx.template Method<&T::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&T::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Implements<ISerializationCallbackReceiver>();
}

// DepthA and DepthB both use this, so they have the same seven fields in the same order and a
// change here alters both.
template <class T>
void DescribeDepthLink(KavexClassBuilder<T>& kx)
{
    kx.Flags(kSerializable);
    kx.Field("m_Next", &T::m_Next);
    kx.Field("m_Int", &T::m_Int);
    kx.Field("m_Text", &T::m_Text);
    kx.Field("m_Struct", &T::m_Struct);
    kx.Field("m_Array", &T::m_Array);
    kx.Field("m_List", &T::m_List);
    kx.Field("m_Engine", &T::m_Engine);
}

// Enums carry no Serializable flag of their own.
template <class T>
void DescribeEnum(KavexClassBuilder<T>& kx)
{
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
}
} // namespace

using KavexTests::kImage;

// The base class is all that marks this as a delegate; it has no flags and no fields of its own.
KX_CLASS(kImage, kFieldTestsNamespace, "RulesCallback", RulesCallback, System::MulticastDelegate)
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "RulesItem", RulesItem, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Rules", Rules, KavexObject)
    kx.Flags(kSerializable);
    // A static field is given by the address of its variable, the others by a pointer to member.
    // The fields that follow each vary one thing, such as visibility, a flag, an attribute or the
    // type, so a rule can be tested by name.
    kx.StaticField("s_Static", &Rules::s_Static);
    kx.Field("m_Readonly", &Self::m_Readonly, kPublic | kKavexFieldInitOnly);
    kx.Field("m_NotSerialized", &Self::m_NotSerialized, kPublic | kKavexFieldNotSerialized);
    kx.Field("m_PrivateReadonlyMarked", &Self::m_PrivateReadonlyMarked, kPrivate | kKavexFieldInitOnly);
    // Belongs to m_PrivateReadonlyMarked above: the field is private, read-only and marked at
    // once, so a test can see which of these wins.
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    // Three private fields follow that differ only in their mark: none, SerializeField and
    // SerializeReference.
    kx.Field("m_Private", &Self::m_Private, kPrivate);
    kx.Field("m_PrivateMarked", &Self::m_PrivateMarked, kPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_PrivateReference", &Self::m_PrivateReference, kPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Public", &Self::m_Public);
    kx.Field("m_Event", &Self::m_Event);
    kx.Field("m_Dictionary", &Self::m_Dictionary);
    kx.Field("m_Self", &Self::m_Self);
    // The managed name differs from the C++ member on purpose of the lookup: code that goes by
    // names sees the one with the dot, not m_Dotted.
    kx.Field("Other.m_Dotted", &Self::m_Dotted);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "PrivateBase", PrivateBase, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_BasePrivate", &Self::m_BasePrivate, kPrivate);
    kx.Field("m_BasePublic", &Self::m_BasePublic);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "PrivateDerived", PrivateDerived, PrivateBase)
    kx.Flags(kSerializable);
    // The attribute is on the derived class alone. PrivateBase has a private field too but no such
    // attribute, so the two classes show how far it reaches.
    kx.ClassAttribute<QuarnEngine::SerializePrivateVariables>();
    kx.Field("m_OwnPrivate", &Self::m_OwnPrivate, kPrivate);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "LinkedAsset", LinkedAsset, QuarnEngine::ScriptableObject)
    kx.Field("m_Next", &Self::m_Next);
KX_END()

KX_CLASS(kImage, "", "GlobalItem", GlobalItem, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "WalkBase", WalkBase, KavexBehaviour)
    kx.Field("m_BaseValue", &Self::m_BaseValue);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "WalkLeaf", WalkLeaf, WalkBase)
    kx.Field("m_LeafValue", &Self::m_LeafValue);
    // Only the leaf gets the callbacks; WalkBase, which owns m_BaseValue, does not implement the
    // interface.
    DescribeCallbacks(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "DepthStruct", DepthStruct, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "DepthA", DepthA, KavexObject)
    DescribeDepthLink(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "DepthB", DepthB, KavexObject)
    DescribeDepthLink(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "DepthHost", DepthHost, KavexBehaviour)
    kx.Field("m_Root", &Self::m_Root);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SerializableAbstract", SerializableAbstract, KavexObject)
    kx.Flags(kSerializable | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "PlainInterface", PlainInterface, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SerializableInterface", SerializableInterface, void)
    kx.Flags(kSerializable | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Unflagged", Unflagged, KavexObject)
KX_END()

KX_CLASS(kUnlistedImage, kFieldTestsNamespace, "Elsewhere", Elsewhere, KavexObject)
    kx.Flags(kSerializable);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SmallEnum", SmallEnum, System::Enum)
    DescribeEnum(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "ShortEnum", ShortEnum, System::Enum)
    DescribeEnum(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "IntEnum", IntEnum, System::Enum)
    DescribeEnum(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "WideEnum", WideEnum, System::Enum)
    DescribeEnum(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "EnumHolder", EnumHolder, KavexObject)
    kx.Flags(kSerializable);
    // The enums differ in the width of their integer. The command tests expect the byte, 16-bit
    // and 32-bit rows for the first three, and for m_Wide, which is 64 bits wide, no command and
    // one logged message.
    kx.Field("m_Small", &Self::m_Small);
    kx.Field("m_Short", &Self::m_Short);
    kx.Field("m_Int", &Self::m_Int);
    kx.Field("m_Wide", &Self::m_Wide);
    kx.Field("m_ShortArray", &Self::m_ShortArray);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Triple", Triple, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("a", &Self::a);
    kx.Field("b", &Self::b);
    kx.Field("c", &Self::c);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Item", Item, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Triple", &Self::m_Triple);
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<Item*>, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Items", &Self::m_Items, kPrivate);
    kx.Field("m_Size", &Self::m_Size, kPrivate);
    kx.Field("m_Version", &Self::m_Version, kPrivate);
    // Ties the closed list to the open List definition. The command tests expect a field of this
    // type to get the same array-or-list routine and the same five nested commands as a plain
    // array of Item.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Lists", Lists, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Ints", &Self::m_Ints);
    kx.Field("m_IntList", &Self::m_IntList);
    kx.Field("m_Items", &Self::m_Items);
    kx.Field("m_Triple", &Self::m_Triple);
    kx.Field("m_Item", &Self::m_Item);
    kx.Field("m_ItemList", &Self::m_ItemList);
    // The command tests expect no command for this one, although it sits among arrays and lists
    // that do get theirs.
    kx.Field("m_Jagged", &Self::m_Jagged);
    kx.Field("m_TextList", &Self::m_TextList);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "FixedInts", FixedInts, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // C# represents a fixed-size buffer as a struct with a single field of this name, which stands
    // for the first element. The struct has no Serializable flag.
    kx.Field("FixedElementField", &Self::FixedElementField);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "BufferHolder", BufferHolder, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Buffer", &Self::m_Buffer);
    // Marks m_Buffer as a fixed buffer. The command tests expect it to move through the
    // fixed-buffer routine of int32 and not as a nested struct.
    kx.FieldAttribute<FixedBufferAttribute>();
    // A plain integer next to the buffer: it makes the holder count 2 commands in the full list
    // and 1 in the references-only list, where it is left out.
    kx.Field("m_After", &Self::m_After);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExposedReference`1", QuarnEngine::ExposedReference<LinkedAsset>,
         System::ValueType)
    kx.Flags(kSerializable);
    // The two fields part ways in the references-only list: exposedName is dropped and
    // defaultValue, an engine reference, is kept.
    kx.Field("exposedName", &Self::exposedName);
    kx.Field("defaultValue", &Self::defaultValue);
    kx.InflatedFrom<QuarnEngine::ExposedReferenceDefinition>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "References", References, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Int", &Self::m_Int);
    kx.Field("m_Engine", &Self::m_Engine);
    kx.Field("m_PlainStruct", &Self::m_PlainStruct);
    kx.Field("m_Single", &Self::m_Single);
    // Makes m_Single a managed reference, stored by id. The same mark on m_Many below applies to
    // the elements of the array.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Many", &Self::m_Many);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Buffers", &Self::m_Buffers);
    kx.Field("m_Abstract", &Self::m_Abstract);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_ReferenceInt", &Self::m_ReferenceInt);
    // On an integer the mark has no effect on the command: the field still moves as a plain int32
    // value.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_ReferenceEngine", &Self::m_ReferenceEngine);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Unserializable", &Self::m_Unserializable);
    // Even with the mark, the command tests expect no command for m_Unserializable.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Exposed", &Self::m_Exposed);
    // The buffer is a direct field of a class here, and the command tests expect no command for
    // it; the same kind of field inside the struct BufferHolder gets one.
    kx.Field("m_TopLevelBuffer", &Self::m_TopLevelBuffer);
    kx.FieldAttribute<FixedBufferAttribute>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "InnerStruct", InnerStruct, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "MiddleStruct", MiddleStruct, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    // The padding comes first here and in OuterStruct, so each nested struct starts at a non-zero
    // offset and an offset left out of the sum would reach the wrong memory.
    kx.Field("m_Pad", &Self::m_Pad);
    kx.Field("m_Inner", &Self::m_Inner);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "OuterStruct", OuterStruct, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Pad", &Self::m_Pad);
    kx.Field("m_Middle", &Self::m_Middle);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "NestedClass", NestedClass, KavexObject)
    kx.Flags(kSerializable);
    // Private and unmarked, so it is not in the stream; its value tells a test whether the
    // constructor ran.
    kx.Field("m_Constructed", &Self::m_Constructed, kPrivate);
    kx.Field("m_Value", &Self::m_Value);
    // The runtime's name for an instance constructor. Null elements of this class are constructed
    // on both read and write, and the tests check m_Constructed for it.
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Embedding", Embedding, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_First", &Self::m_First);
    kx.Field("m_Outer", &Self::m_Outer);
    kx.Field("m_Class", &Self::m_Class);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "ListHolder", ListHolder, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_List", &Self::m_List);
    kx.Field("m_Array", &Self::m_Array);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "CallbackStruct", CallbackStruct, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    // Both are ordinary serialized fields as well, so they get commands of their own between the
    // struct's two callbacks.
    kx.Field("m_Before", &Self::m_Before);
    kx.Field("m_After", &Self::m_After);
    DescribeCallbacks(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "CallbackHost", CallbackHost, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Value", &Self::m_Value);
    // A struct with callbacks inside a class with callbacks, which gives two nested frames: the
    // struct's pair runs inside the host's.
    kx.Field("m_Struct", &Self::m_Struct);
    DescribeCallbacks(kx);
KX_END()
} // namespace FieldSerializationTests
