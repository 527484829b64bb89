// Transfer kind 6: the type-tree nodes of script fields. Nodes are built from
// the field's memory when the target has an object (so that their offsets are
// recorded) and from local defaults otherwise; arrays, strings, class-backed
// values and references always describe a local default. The tree of a class
// never depends on the values its fields hold.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TypeTreeScriptFields.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"

namespace
{
// Elements of an array without element class.
constexpr const char kDescribedElementTypeName[] = "Generic Kavex";

// The context carries the transfer without its type. The cast holds because these routines are
// installed for the type-tree kind alone.
TypeTreeBuildTransfer& Builder(const CommandRunContext& context)
{
    return *static_cast<TypeTreeBuildTransfer*>(context.transfer);
}

// The vectors whose routine marks them as simple vector-like values; the
// quaternion, colour and four-component vector mark themselves.
template <class T>
inline constexpr bool kMarkedAsSimpleVector = std::is_same_v<T, Vector3f> || std::is_same_v<T, Vector3Int> ||
                                              std::is_same_v<T, Vector2f> || std::is_same_v<T, Vector2Int>;

// Opens a node named after the field and typed by the native type, fills in its children and
// closes it. The address must point at a T, either in the object or in a zeroed local, because
// members are reached through it.
template <class T>
void DescribeValueNode(TypeTreeBuildTransfer& builder, const char* name, void* address, uint32_t metaFlags)
{
    T& value = *static_cast<T*>(address);
    builder.BeginTransfer(name, SerializeTraits<T>::GetTypeString(), address, metaFlags);
    // The flag is added while the node is still open and before any child is opened, so that it
    // lands on the vector and not on one of its components.
    if constexpr (kMarkedAsSimpleVector<T>)
        builder.AddMetaFlag(kMathValueFlag);
    if constexpr (std::is_same_v<T, AABB>)
    {
        // The members go back through this function instead of the box's own Transfer, so each
        // Vector3f child gets the simple-vector flag as well.
        DescribeValueNode<Vector3f>(builder, "m_Center", &value.m_Center, 0);
        DescribeValueNode<Vector3f>(builder, "m_Extent", &value.m_Extent, 0);
    }
    else if constexpr (std::is_same_v<T, BoundsInt>)
    {
        DescribeValueNode<Vector3Int>(builder, "m_Position", &value.m_Position, 0);
        DescribeValueNode<Vector3Int>(builder, "m_Size", &value.m_Size, 0);
    }
    else
    {
        // Other types list their children through their own Transfer, the same description that
        // reading and writing use.
        value.Transfer(builder);
    }
    builder.EndTransfer();
}

// A leaf node: it has no children, so its size must be stated here. A 2-byte integer, for example,
// gets a byte size of 2.
template <class T>
void DescribeScalarNode(TypeTreeBuildTransfer& builder, const char* name, void* address, uint32_t metaFlags)
{
    builder.BeginTransfer(name, BasicTypeString<T>(), address, metaFlags);
    builder.SetByteSize(sizeof(T));
    builder.EndTransfer();
}

// The field's memory, or a zeroed local when there is no object.
struct FieldOrLocal
{
    // Only the address of the local buffer is taken here. The address may point into this very
    // struct, so it is valid only while the struct lives, and a copy would still point at the
    // buffer of its source.
    FieldOrLocal(const CommandRunContext& context, const SerializationCommandPayload& command)
        : address(context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : local)
    {
    }
    // The buffer must hold the largest type described through it. A plain value type bigger than
    // SphericalHarmonicsL2 would need this size raised, or its members would lie past the end.
    alignas(16) unsigned char local[sizeof(SphericalHarmonicsL2)] = {};
    void* address;
};

// The array pattern: "vector", its "Array" with "size" and one "data"
// element, aligned inside the field; 1- and 2-byte elements align after it.
template <class DescribeElement>
void DescribeArrayNodes(TypeTreeBuildTransfer& builder, const char* name, uint32_t metaFlags, bool alignAfter,
                        DescribeElement describeElement)
{
    // The three levels must be closed in reverse order of opening. The callback runs while the
    // "Array" node is open and should add exactly one element node; it is called once, whatever
    // the field holds.
    builder.BeginTransfer(name, "vector", nullptr, metaFlags);
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    describeElement();
    builder.EndArrayTransfer();
    // This alignment comes after the "Array" node is closed but before the outer one is, so it
    // belongs to the contents of the field. The optional one below comes after the whole field.
    builder.Align();
    builder.EndTransfer();
    if (alignAfter)
        builder.Align();
}

template <class T>
struct DescribeScalar
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        TypeTreeBuildTransfer& builder = Builder(context);
        const FieldOrLocal field(context, command);
        DescribeScalarNode<T>(builder, command.fieldName, field.address, command.metaFlags);
        // Small scalars are padded so that the next field starts aligned: a 1-byte bool or a
        // 2-byte short asks for alignment, a 4-byte int does not.
        if constexpr (sizeof(T) < 4)
            builder.Align();
    }
};

template <class T>
struct DescribeValue
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        // The holder has to stay a named local, since the address passed on may point into it.
        const FieldOrLocal field(context, command);
        DescribeValueNode<T>(Builder(context), command.fieldName, field.address, command.metaFlags);
    }
};

// Arrays, lists and fixed buffers alike: the buffer's length does not appear.
template <class T>
struct DescribeArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        TypeTreeBuildTransfer& builder = Builder(context);
        // The element is described from zeroed memory and never from the array itself, so a null,
        // empty or full array gives the same nodes.
        alignas(16) unsigned char sample[sizeof(T)] = {};
        // Only arithmetic elements below 4 bytes ask for the alignment after the field. An array
        // of bytes gets it; arrays of floats or of vectors do not.
        DescribeArrayNodes(builder, command.fieldName, command.metaFlags, std::is_arithmetic_v<T> && sizeof(T) < 4, [&] {
            if constexpr (std::is_arithmetic_v<T>)
                DescribeScalarNode<T>(builder, "data", sample, 0);
            else
                DescribeValueNode<T>(builder, "data", sample, 0);
        });
    }
};

void DescribeStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // An empty local stands in for the field's string, so the managed value is not read at all.
    core::string text(kMemTempAlloc);
    Builder(context).TransferWithTypeString(text, command.fieldName, "string", command.metaFlags);
}

void DescribeStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    TypeTreeBuildTransfer& builder = Builder(context);
    core::string text(kMemTempAlloc);
    // No alignment is requested after the field; the one inside the field, after its "Array" node,
    // is still made.
    DescribeArrayNodes(builder, command.fieldName, command.metaFlags, false,
                       [&] { builder.TransferWithTypeString(text, "data", "string", 0); });
}

// ---- Class-backed values -----------------------------------------------------------------

// The nodes of one native value, built from a default value.
template <class Native>
void DescribeNativeValue(TypeTreeBuildTransfer& builder, const char* name, uint32_t metaFlags, void* value)
{
    // The pointer arrives untyped, so the wrapped value type and the Native argument must be
    // paired correctly where the routines are registered; a mismatch would compile.
    builder.TransferWithTypeString(*static_cast<Native*>(value), name, SerializeTraits<Native>::GetTypeString(), metaFlags);
}

void DescribeStyleValue(TypeTreeBuildTransfer& builder, const char* name, uint32_t metaFlags, void* value)
{
    // The style's fields are described by the IMGUI module. Without the module the "GUIStyle" node
    // is still opened and closed, but it has no children.
    IMGUIModule* module = GetIMGUIModule();
    builder.BeginTransfer(name, "GUIStyle", nullptr, metaFlags);
    if (module && value)
        module->TransferGUIStyle(builder, value);
    builder.EndTransfer();
}

using DescribeWrappedValue = void (*)(TypeTreeBuildTransfer&, const char*, uint32_t, void*);

template <const WrappedValueType& Type, DescribeWrappedValue Describe>
void DescribeWrappedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The scoped value supplies the native default and must outlive the Describe call. When no
    // value can be had, the field adds no node at all.
    const ScopedWrappedValue value(Type);
    if (value.Get())
        Describe(Builder(context), command.fieldName, command.metaFlags, value.Get());
}

template <const WrappedValueType& Type, DescribeWrappedValue Describe>
void DescribeWrappedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    TypeTreeBuildTransfer& builder = Builder(context);
    const ScopedWrappedValue value(Type);
    // This test comes before the first node is opened, so leaving here cannot leave the tree with
    // an unclosed node.
    if (!value.Get())
        return;
    DescribeArrayNodes(builder, command.fieldName, command.metaFlags, false,
                       [&] { Describe(builder, "data", 0, value.Get()); });
}

// ---- Nested objects ----------------------------------------------------------------------

void DescribeNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The nested object's commands sit in the same list as its parent's. They are taken as a range
    // of their own and run between opening and closing this node, which makes their nodes its
    // children.
    const CommandTarget nested = GetOrCreateNestedTarget(command, context);
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    TypeTreeBuildTransfer& builder = Builder(context);
    // Only a value type lies inside its parent's memory, and only when there is a parent object. A
    // field of class type has its data elsewhere, so its node gets no address.
    void* address = command.isValueType && context.target.object ? GetFieldAddress(context.target, command.fieldOffset) : nullptr;
    builder.BeginTransfer(command.fieldName, command.typeName, address, command.metaFlags);
    RunNestedCommands(range, context.transfer, nested);
    builder.EndTransfer();
}

// One element is described, over no object: the tree is the class's, whatever the array holds.
void DescribeNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    TypeTreeBuildTransfer& builder = Builder(context);
    // Both the field's node and its "data" element use this name, unlike arrays of plain values,
    // whose outer node is called "vector". The fallback applies if either the class or its name is
    // absent.
    const char* elementName = command.elementClass && command.elementTypeName ? command.elementTypeName : kDescribedElementTypeName;
    builder.BeginTransfer(command.fieldName, elementName, nullptr, command.metaFlags);
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    builder.BeginTransfer("data", elementName, nullptr, 0);
    // With a null object in the target, the plain-value routines fall back to zeroed locals, so
    // the element's fields are described without any element existing.
    RunNestedCommands(range, context.transfer, CommandTarget{true, nullptr, command.elementClass, -1});
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

// ---- Engine object references ------------------------------------------------------------

// PPtr<$Name> for any length of class name.
core::string ObjectReferenceTypeName(ScriptingClassPtr klass)
{
    // A class called Texture gives "PPtr<$Texture>", and a null class gives "PPtr<$>". The string
    // grows as needed, so long class names are not cut.
    core::string name("PPtr<$", kMemTempAlloc);
    name += klass ? Scripting::GetClassName(klass) : "";
    name += ">";
    return name;
}

void DescribeObjectReferenceNode(TypeTreeBuildTransfer& builder, const char* name, const char* typeName, uint32_t metaFlags)
{
    // The id 0 refers to no object; only the shape of the reference is wanted here.
    int32_t instanceID = 0;
    builder.BeginTransfer(name, typeName, nullptr, metaFlags);
    TransferInstanceIDAsReference(builder, instanceID);
    builder.EndTransfer();
}

void DescribeObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // The type name is a temporary whose characters live until the end of this full expression.
    // Keeping the c_str() pointer for a later statement would leave it dangling.
    DescribeObjectReferenceNode(Builder(context), command.fieldName, ObjectReferenceTypeName(command.typeClass).c_str(),
                                command.metaFlags);
}

void DescribeObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    TypeTreeBuildTransfer& builder = Builder(context);
    // This follows the vector pattern but makes no alignment call, which is why it does not go
    // through DescribeArrayNodes.
    builder.BeginTransfer(command.fieldName, "vector", nullptr, command.metaFlags);
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    DescribeObjectReferenceNode(builder, "data", ObjectReferenceTypeName(command.elementClass).c_str(), 0);
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

// ---- Fields held by reference ------------------------------------------------------------

void DescribeManagedReferenceNode(TypeTreeBuildTransfer& builder, const char* name)
{
    builder.BeginTransfer(name, "managedReference", nullptr, 0);
    // The flag must be added before "id" is opened, while the reference's own node is the
    // innermost open one.
    builder.AddNodeFlags(kTypeTreeNodeIsManagedReference);
    int32_t id = 0;
    builder.BeginTransfer("id", "int", &id, 0);
    builder.SetByteSize(4);
    builder.EndTransfer();
    builder.EndTransfer();
}

// The field's value gets its id now, so that its class's tree is built after the fields.
void DescribeManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    TypeTreeBuildTransfer& builder = Builder(context);
    if (ManagedReferencesRegistry* registry = builder.GetManagedReferencesRegistry())
    {
        const ScriptingObjectPtr value =
            context.target.object ? LoadManagedReference(GetFieldAddress(context.target, command.fieldOffset)) : nullptr;
        // A null field, or a run without an object, registers null. That too leaves the registry
        // non-empty, so the references block is described for the class whatever the field holds.
        registry->GetOrAddId(value);
    }
    DescribeManagedReferenceNode(builder, command.fieldName);
}

// The elements get no ids here; an empty registry gets null's, so that the block is described.
void DescribeManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    TypeTreeBuildTransfer& builder = Builder(context);
    builder.BeginTransfer(command.fieldName, command.elementTypeName ? command.elementTypeName : "", nullptr, command.metaFlags);
    int32_t size = 0;
    builder.BeginArrayTransfer("Array", "Array", &size, 0);
    builder.BeginTransfer("data", "ManagedRefArrayItem", nullptr, 0);
    DescribeManagedReferenceNode(builder, "reference");
    builder.EndTransfer();
    builder.EndArrayTransfer();
    // The "Array" and "data" nodes are closed by now, so the flag goes to the field's own node.
    builder.AddNodeFlags(kTypeTreeNodeIsArrayOfManagedReferences);
    ManagedReferencesRegistry* registry = builder.GetManagedReferencesRegistry();
    // Registering null only when the registry is empty keeps the entries that earlier fields have
    // made. Skipping it would make the block depend on whether other reference fields exist.
    if (registry && registry->IsEmpty())
        registry->GetOrAddId(nullptr);
    builder.EndTransfer();
}

void DescribeEmptyString(TypeTreeBuildTransfer& builder, const char* name)
{
    core::string text(kMemTempAlloc);
    builder.TransferWithTypeString(text, name, "string", 0);
}

// The referenced object's own fields, in a tree of its own, handed to the cache.
void DescribeReferencedClass(uint32_t options, ManagedReferencesRegistry& registry, ScriptingObjectPtr object, TypeTree& tree)
{
    // The class is that of the object itself, not the declared type of the field. A field declared
    // as a base class but holding a derived object yields the derived class's tree.
    const ScriptingClassPtr klass = Scripting::GetObjectClass(object);
    {
        // The builder gets the caller's registry, so references found inside this object join the
        // same set. It lives in a scope of its own, so it is gone before the tree is handed over.
        TypeTreeBuildTransfer builder(tree, options);
        builder.SetManagedReferencesRegistry(&registry);
        builder.BeginTransfer("Base", Scripting::GetClassName(klass), nullptr, 0);
        // The untyped runner is called directly because TransferScriptingObject would install a
        // fresh registry and add a references block inside this tree. There is no script cache for
        // this class, hence the null.
        RunScriptingObjectCommands(kTransferKindTypeTreeBuild, &builder, object, klass, nullptr);
        builder.EndTransfer();
    }
    // The options are cast here just as in the lookups, so that both use the same key. Trees built
    // under different options are separate entries.
    TypeTreeCache::RegisterManagedClassTree(klass, static_cast<int32_t>(options), tree);
}
} // namespace

bool GetManagedReferenceClassTree(ScriptingClassPtr klass, uint32_t options, TypeTree& out)
{
    if (!klass)
        return false;
    if (TypeTreeCache::FindManagedClassTree(klass, static_cast<int32_t>(options), out))
        return true;
    // Described from a fresh object, as the reader creates one: without its constructor.
    const ScriptingObjectPtr object = Scripting::NewObject(klass);
    // Neither the output nor the cache has been touched at this point, so a failed creation leaves
    // both as they were.
    if (!object)
        return false;
    // This registry serves only this call. Objects found inside the fresh object are recorded in
    // it, but their classes are not described here.
    ManagedReferencesRegistry registry;
    TypeTree tree(kMemTypeTree);
    // The call registers the finished tree with the cache and also leaves it in the local, which
    // serves as the fallback below.
    DescribeReferencedClass(options, registry, object, tree);
    // The cache's copy when it took one, shared like every cached tree.
    if (!TypeTreeCache::FindManagedClassTree(klass, static_cast<int32_t>(options), out))
        out.Assign(tree);
    return true;
}

void DescribeManagedReferences(TypeTreeBuildTransfer& transfer, ManagedReferencesRegistry& registry)
{
    if (registry.IsEmpty())
        return;
    // The block is a template, not a list: it has one "ReferencedObject" record however many
    // objects are registered.
    transfer.BeginTransfer("references", "ManagedReferencesRegistry", nullptr, kHideInEditorMask);
    transfer.BeginTransfer("xxxxxxxx", "ReferencedObject", nullptr, 0);
    transfer.BeginTransfer("type", "ReferencedManagedType", nullptr, 0);
    // Added before the three strings are opened, so that the flag falls on the "type" node.
    transfer.AddMetaFlag(kMathValueFlag);
    DescribeEmptyString(transfer, "class");
    DescribeEmptyString(transfer, "ns");
    DescribeEmptyString(transfer, "asm");
    transfer.EndTransfer();
    transfer.BeginTransfer("data", "ReferencedObjectData", nullptr, 0);
    // The "data" node is closed without children because its content differs with the class of
    // each object; those fields are in the separate per-class trees.
    transfer.EndTransfer();
    transfer.EndTransfer();
    // The record is closed already, so the flag lands on the "references" node itself.
    transfer.AddNodeFlags(kTypeTreeNodeIsManagedReferenceRegistry);
    transfer.EndTransfer();

    // Objects met inside referenced objects join the registry and are described in turn.
    for (int32_t id = 0; id < registry.GetObjectCount(); ++id)
    {
        // An entry may stand for null and is then skipped, having no class to describe. The count
        // is read again on each pass: if object 0 adds one more entry while it is described, the
        // loop goes on to that one too.
        if (const ScriptingObjectPtr object = registry.GetObject(id))
        {
            TypeTree tree(kMemTypeTree);
            DescribeReferencedClass(transfer.GetOptions(), registry, object, tree);
        }
    }
}

void BuildTypeTreeBuildTraits(TransferKindRoutines& routines)
{
    // DescribeArray is passed twice since one routine covers both array forms. The rows that need
    // a different native type or a routine of their own are assigned afterwards, so these
    // assignments have the last word.
    FillPlainValueRows<DescribeScalar, DescribeValue, DescribeArray, DescribeArray>(routines);
    // The managed colour and layer mask are described by their native counterparts, ColorRGBA and
    // BitField, whose Transfer supplies the nodes.
    routines.rows[kBuiltinRowColor32] = BuiltinTypeRoutines{&DescribeValue<ColorRGBA>::Run, &DescribeArray<ColorRGBA>::Run, nullptr};
    routines.rows[kBuiltinRowLayerMask] = BuiltinTypeRoutines{&DescribeValue<BitField>::Run, &DescribeArray<BitField>::Run, nullptr};
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&DescribeStringField, &DescribeStringArray, nullptr};
    // Each wrapped type names its WrappedValueType and its native type side by side; these two
    // must agree, since the value passes between them as a void pointer.
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&DescribeWrappedField<kWrappedAnimationCurve, &DescribeNativeValue<AnimationCurve>>,
                            &DescribeWrappedArray<kWrappedAnimationCurve, &DescribeNativeValue<AnimationCurve>>, nullptr};
    routines.rows[kBuiltinRowGradient] =
        BuiltinTypeRoutines{&DescribeWrappedField<kWrappedGradient, &DescribeNativeValue<Gradient>>,
                            &DescribeWrappedArray<kWrappedGradient, &DescribeNativeValue<Gradient>>, nullptr};
    routines.rows[kBuiltinRowRectOffset] =
        BuiltinTypeRoutines{&DescribeWrappedField<kWrappedRectOffset, &DescribeNativeValue<RectOffset>>,
                            &DescribeWrappedArray<kWrappedRectOffset, &DescribeNativeValue<RectOffset>>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&DescribeWrappedField<kWrappedGUIStyle, &DescribeStyleValue>,
                                                             &DescribeWrappedArray<kWrappedGUIStyle, &DescribeStyleValue>, nullptr};
    // These two are shared templates instantiated for this transfer, while the nested, object and
    // managed reference routines that follow are this kind's own.
    routines.invokeCallback = &InvokeSerializationCallback<TypeTreeBuildTransfer>;
    routines.transferArrayOrList = &TransferArrayOrList<TypeTreeBuildTransfer>;
    routines.nestedObject = BuiltinTypeRoutines{&DescribeNestedField, &DescribeNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&DescribeObjectReferenceField, &DescribeObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&DescribeManagedReferenceField, &DescribeManagedReferenceArray, nullptr};
}
