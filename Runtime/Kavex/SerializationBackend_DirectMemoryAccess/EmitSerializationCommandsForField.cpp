// The commands of one accepted field, and the serialization callback commands.
// The first case that fits a field decides: arrays and lists, fixed buffers
// in nested structs, built-in types and engine object references, then nested
// objects and fields held by reference. A kind whose table lacks the routine
// a case needs gets no command for that field.
#include <cstring>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandRunContext.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCollections.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// The member of a fixed buffer's struct whose type is the element type.
const char kFixedElementFieldName[] = "FixedElementField";

// Bundles references to the caller's state for one field, so it must not outlive the
// EmitSerializationCommandsForField call that creates it.
struct FieldEmission
{
    const CommandBuildContext& context;
    const SerializationFieldInfo& info;
    CommandListBuilder& builder;
    const TransferFunctionScriptingTraits& traits;
    // The references-only remap list leaves out what cannot hold engine references.
    bool referencesOnly;
    // The field carries the SerializeReference attribute. This is false when the class tables are
    // absent.
    bool serializeReference;
};

// An attribute class that is null counts as not carried, so callers need not test for it.
bool EmittedFieldCarries(ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return attribute && Scripting::FieldHasAttribute(field, attribute);
}

// The element entries start out as the field's own class and kind, which suits single values;
// DescribeArrayField overwrites them for arrays and lists.
SerializationCommand DescribeField(const SerializationFieldInfo& info, SerializationCommandRoutine routine)
{
    SerializationCommand command{};
    command.routine = routine;
    SerializationCommandPayload& payload = command.payload;
    payload.field = info.field;
    payload.fieldName = info.name;
    payload.typeName = info.typeClass ? Scripting::GetClassName(info.typeClass) : "";
    payload.typeClass = info.typeClass;
    payload.typeKind = info.typeKind;
    payload.fieldOffset = Scripting::GetFieldOffset(info.field);
    payload.isValueType = info.typeClass && Scripting::ClassIsValueType(info.typeClass);
    payload.metaFlags = info.metaFlags;
    payload.elementClass = info.typeClass;
    payload.elementKind = info.typeKind;
    return command;
}

// Two routines end up in the command: the array-or-list routine runs first and is handed the
// element routine through the payload. The type entries still describe the array or list itself,
// and only the element entries describe what it holds.
SerializationCommand DescribeArrayField(const FieldEmission& emission, ScriptingClassPtr element, int32_t elementKind,
                                   SerializationCommandRoutine elementRoutine)
{
    SerializationCommand command = DescribeField(emission.info, emission.traits.transferArrayOrList);
    command.payload.elementClass = element;
    command.payload.elementKind = elementKind;
    command.payload.elementRoutine = elementRoutine;
    return command;
}

// Walks a nested class one level deeper into its own builder, which starts
// from the outer build's warning state and hands it back.
void BuildNestedCommands(const FieldEmission& emission, ScriptingClassPtr klass, const SerializationFieldInfo& parentInfo,
                         CommandListBuilder& nested)
{
    // A copy, so the outer class walk keeps its own class and depth while the nested one runs.
    CommandBuildContext context = emission.context;
    context.klass = klass;
    context.depth = emission.context.depth + 1;
    nested.depthWarningLogged = emission.builder.depthWarningLogged;
    // This is not a base pass, so the nested class gets its serialization callbacks as well as its
    // fields.
    EmitSerializationCommandsForClass(context, nested, &parentInfo, false);
    emission.builder.depthWarningLogged |= nested.depthWarningLogged;
}

// The owner's command must come directly before its nested ones. The count covers the whole
// flattened subtree: for a struct holding an int and a struct of two ints, the inner command
// counts 2 and the outer one 4, so stepping over that many commands clears every level.
void EmitWithNestedCommands(const FieldEmission& emission, SerializationCommand command, const CommandListBuilder& nested)
{
    command.payload.nestedCommandCount = static_cast<int32_t>(nested.commands.size());
    emission.builder.commands.push_back(command);
    AppendSerializationCommands(emission.builder, nested.commands);
}

void EmitArrayOrList(const FieldEmission& emission)
{
    const TransferFunctionScriptingTraits& traits = emission.traits;
    if (!traits.transferArrayOrList)
        return;
    // Only the field's type matters here, so the accessor gets an empty target and touches no
    // object.
    const ArrayFieldAccessor accessor(CommandTarget{}, emission.info.field);
    ScriptingClassPtr element = accessor.GetElementClass();
    if (!element)
        return;
    const int32_t elementKind = GetFieldTypeKind(Scripting::GetClassType(element));
    SerializationFieldInfo elementInfo = emission.info;
    // The elements' fields see this copy as their parent, one level below the array field.
    elementInfo.depth = emission.info.depth + 1;

    // Built-in elements are settled before the SerializeReference attribute is looked at. A row
    // without an array routine does not end the search, and the element goes on to the cases
    // below.
    if (const BuiltinTypeTraits* row = FindBuiltinTypeTraits(traits, element, emission.info.field); row && row->transferArray)
    {
        // Returning here keeps the element from being tried as a nested object instead.
        if (emission.referencesOnly && !row->mayHoldReferences)
            return;
        SerializationCommand command = DescribeArrayField(emission, element, elementKind, row->transferArray);
        command.payload.metaFlags |= row->metaFlags;
        emission.builder.commands.push_back(command);
        return;
    }
    // Arrays of arrays, lists of lists and lists of arrays get nothing.
    if (elementKind != kScriptingTypeKindValueType && elementKind != kScriptingTypeKindClass)
        return;
    if (emission.serializeReference)
    {
        // The references-only list leaves out arrays of managed references, while a single managed
        // reference field does get a command there.
        if (!IsSerializableClass(element, true) || emission.referencesOnly || !traits.managedReferenceTraits.transferArray)
            return;
        SerializationCommand command = DescribeArrayField(emission, element, elementKind, traits.managedReferenceTraits.transferArray);
        command.payload.isManagedReference = 1;
        command.payload.elementTypeName = Scripting::GetClassName(element);
        emission.builder.commands.push_back(command);
        // What the referenced objects hold is walked apart from this build.
        emission.builder.depthWarningLogged = false;
        return;
    }
    if (!IsSerializableClass(element, false) || !traits.nestedObjectTraits.transferArray)
        return;
    CommandListBuilder nested;
    BuildNestedCommands(emission, element, elementInfo, nested);
    // A full list keeps the command even when the element class has nothing to transfer, with a
    // nested count of 0. The references-only list drops it, since no engine reference can be
    // reached through it.
    if (emission.referencesOnly && nested.commands.empty())
        return;
    SerializationCommand command = DescribeArrayField(emission, element, elementKind, traits.nestedObjectTraits.transferArray);
    command.payload.elementTypeName = Scripting::GetClassName(element);
    EmitWithNestedCommands(emission, command, nested);
}

// The buffer's element type must have a row of its own: enums are not mapped.
void EmitFixedBuffer(const FieldEmission& emission)
{
    ScriptingFieldPtr elementField = Scripting::GetFieldFromName(emission.info.typeClass, kFixedElementFieldName);
    ScriptingClassPtr element = elementField ? Scripting::ClassFromType(Scripting::GetFieldType(elementField)) : nullptr;
    if (!element)
        return;
    // Rows are matched by exact class. The first match decides, so a row without a fixed buffer
    // routine means no command.
    for (const BuiltinTypeTraits& row : emission.traits.rows)
    {
        if (row.klass != element)
            continue;
        if (!row.transferFixedBuffer)
            return;
        // The payload's element class stays the buffer's struct here; the element type shows only
        // in the routine and flags taken from its row.
        SerializationCommand command = DescribeField(emission.info, row.transferFixedBuffer);
        command.payload.metaFlags |= row.metaFlags | kFieldMetaFlagFixedBuffer;
        emission.builder.commands.push_back(command);
        return;
    }
}

bool IsExposedReference(const SerializationFieldInfo& info)
{
    const CoreScriptingClasses* core = info.coreClasses;
    if (info.typeKind != kScriptingTypeKindGenericInstance || !info.typeClass || !core || !core->ExposedReference_1)
        return false;
    // A closed generic is a different class from its open definition, so comparing the class
    // pointers would fail. Their names agree, and only the names are compared.
    return strcmp(Scripting::GetClassName(info.typeClass), Scripting::GetClassName(core->ExposedReference_1)) == 0;
}

void EmitNestedOrReference(const FieldEmission& emission)
{
    const TransferFunctionScriptingTraits& traits = emission.traits;
    if (emission.serializeReference)
    {
        // Any class or struct type, in every list.
        if (!traits.managedReferenceTraits.transferValue)
            return;
        // No nested commands follow: the declared type alone does not tell what the referenced
        // object will hold.
        SerializationCommand command = DescribeField(emission.info, traits.managedReferenceTraits.transferValue);
        command.payload.isManagedReference = 1;
        emission.builder.commands.push_back(command);
        return;
    }
    if (!IsSerializableClass(emission.info.typeClass, false) || !traits.nestedObjectTraits.transferValue)
        return;
    CommandListBuilder nested;
    // The field's own info becomes the parent of the nested fields, which is how they are told
    // from top-level ones.
    BuildNestedCommands(emission, emission.info.typeClass, emission.info, nested);
    // A struct of two ints yields no nested commands in the references-only list, so the struct's
    // own command is left out too.
    if (emission.referencesOnly && nested.commands.empty())
        return;
    EmitWithNestedCommands(emission, DescribeField(emission.info, traits.nestedObjectTraits.transferValue), nested);
}
} // namespace

CommandListBuilder::CommandListBuilder() : commands(kMemDynamicArray)
{
}

void EmitSerializationCommandsForField(const CommandBuildContext& context, const SerializationFieldInfo& info,
                                       CommandListBuilder& builder)
{
    if (!context.traits || !info.typeClass)
        return;
    const CoreScriptingClasses* core = context.coreClasses;
    // A nonzero variant of the transfer kind selects the references-only list.
    const FieldEmission emission{context, info, builder, *context.traits, context.kind.GetVariant() != 0,
                                 core && EmittedFieldCarries(info.field, core->SerializeReference)};

    // Lists must be caught before the later cases: a closed list type is a generic instance, which
    // the last test below accepts only for exposed references.
    if (info.typeKind == kScriptingTypeKindSZArray || Scripting::IsGenericListClass(info.typeClass))
    {
        EmitArrayOrList(emission);
        return;
    }
    const CommonScriptingClasses* common = context.commonClasses;
    // A field without a parent skips this case even when it carries the attribute, and goes on to
    // the cases below.
    if (info.typeKind == kScriptingTypeKindValueType && info.parent && common &&
        EmittedFieldCarries(info.field, common->fixedBufferAttribute))
    {
        EmitFixedBuffer(emission);
        return;
    }
    // A row that has no value routine does not claim the field, which may still be taken as a
    // nested object or a managed reference.
    if (const BuiltinTypeTraits* row = FindBuiltinTypeTraits(*context.traits, info.typeClass, info.field);
        row && row->transferValue)
    {
        if (emission.referencesOnly && !row->mayHoldReferences)
            return;
        SerializationCommand command = DescribeField(info, row->transferValue);
        // The row's flags are added to those the field already has.
        command.payload.metaFlags |= row->metaFlags;
        builder.commands.push_back(command);
        return;
    }
    // Other generic instances, such as a user's own Pair<int>, end here without a command, even
    // with the SerializeReference attribute.
    if (info.typeKind == kScriptingTypeKindValueType || info.typeKind == kScriptingTypeKindClass || IsExposedReference(info))
        EmitNestedOrReference(emission);
}

void EmitSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr interfaceClass,
                                      ScriptingClassPtr klass, CommandListBuilder& builder,
                                      const TransferFunctionScriptingTraits& traits, bool isBeforeSerialize,
                                      bool isAfterDeserialize)
{
    // A transfer kind without a callback routine gets no callback commands at all.
    if (!interfaceMethod || !interfaceClass || !klass || !traits.invokeCallback)
        return;
    if (!Scripting::ClassIsSubclassOf(klass, interfaceClass))
        return;
    // The class's own implementation, as an instance of it resolves the
    // interface method (no constructor runs).
    ScriptingObjectPtr instance = Scripting::NewObject(klass);
    // The lookup goes through an instance of this very class, so an override in a derived class
    // wins over the implementation in its base.
    ScriptingMethodPtr method = instance ? Scripting::GetObjectVirtualMethod(instance, interfaceMethod) : nullptr;
    // Getting the interface method itself back means no implementation was found, and a command
    // for it would have nothing to run.
    if (!method || method == interfaceMethod)
        return;
    // A callback command describes no field, so its field entries keep their initial values.
    SerializationCommand command{};
    command.routine = traits.invokeCallback;
    command.payload.callbackMethod = method;
    command.payload.isBeforeSerialize = isBeforeSerialize;
    command.payload.isAfterDeserialize = isAfterDeserialize;
    builder.commands.push_back(command);
}

// The commands are copied in order at the end, so a nested builder may be destroyed afterwards. An
// empty list leaves the builder unchanged.
void AppendSerializationCommands(CommandListBuilder& builder, const SerializationCommandList& commands)
{
    if (!commands.empty())
        builder.commands.insert(builder.commands.end(), commands.data(), commands.size());
}
