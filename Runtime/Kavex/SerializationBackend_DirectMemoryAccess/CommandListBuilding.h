#pragma once
// Compiling a managed class's fields into one transfer kind's command list:
// the walk over the class and its bases, which fields take part, and the
// commands each accepted field gets. Reads runtime metadata only; a build is
// private to the thread that runs it.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferKindId.h"

struct CommonScriptingClasses;
struct CoreScriptingClasses;
struct TransferFunctionScriptingTraits;

// Nested objects deeper than this are a composition cycle or close to one.
inline constexpr int32_t kSerializationDepthLimit = 7;

// A type's element type code as the rules see it: the runtime reports a
// closed generic struct as a value type, the rules see the generic instance.
int32_t GetFieldTypeKind(ScriptingTypePtr type);

// The state of one class walk.
struct CommandBuildContext
{
    // The class whose declared fields are walked now.
    ScriptingClassPtr klass = nullptr;
    const CoreScriptingClasses* coreClasses = nullptr;
    const CommonScriptingClasses* commonClasses = nullptr;
    // 0 for the fields of the object itself, one more per nested object.
    int32_t depth = 0;
    TransferKindId kind;
    const TransferFunctionScriptingTraits* traits = nullptr;
};

// A context for the class at depth 0 with the running domain's class tables.
CommandBuildContext MakeCommandBuildContext(ScriptingClassPtr klass, TransferKindId kind,
                                            const TransferFunctionScriptingTraits* traits);

// What the rules and the command choice know of one candidate field.
struct SerializationFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    // For an array type the array class.
    ScriptingClassPtr typeClass = nullptr;
    ScriptingTypePtr type = nullptr;
    int32_t typeKind = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    TransferKindId kind;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CoreScriptingClasses* coreClasses = nullptr;
    const CommonScriptingClasses* commonClasses = nullptr;
    // The field holding the nested object whose fields these are; null at the top.
    const SerializationFieldInfo* parent = nullptr;
};

struct CommandListBuilder
{
    CommandListBuilder();

    SerializationCommandList commands;
    // Set once the depth warning was logged for this build.
    bool depthWarningLogged = false;
};

// Appends the class's commands: its before-serialize callback, the fields of
// its bases (base-most first, never the engine's own base classes nor the
// generic dictionary class), its own fields, and its after-deserialize
// callback. Base passes add only fields.
void EmitSerializationCommandsForClass(const CommandBuildContext& context, CommandListBuilder& builder,
                                       const SerializationFieldInfo* parentInfo, bool isBasePass);

// Fills the info from the field and the context and tells whether the field
// is serialized.
bool InitSerializationFieldInfo(SerializationFieldInfo& info, const SerializationFieldInfo* parentInfo,
                                ScriptingFieldPtr field, ScriptingClassPtr walkedClass, const CommandBuildContext& context,
                                CommandListBuilder& builder);

// The field rules in their fixed order. Clears the info's meta flags; logs the
// depth warning once per build.
bool ShouldTransferField(CommandListBuilder& builder, ScriptingClassPtr walkedClass, int32_t depth,
                         SerializationFieldInfo& info);

// Whether the class may be serialized by value (Serializable, neither abstract
// nor an interface) or as a managed reference (Serializable, or an interface),
// and comes from a script assembly of the scripting manager other than the
// base class library.
bool IsSerializableClass(ScriptingClassPtr klass, bool asManagedReference);

// "Namespace::Class.field", or "Class.field" without a namespace; the class is
// the field's declaring class.
core::string FormatSerializedFieldName(const SerializationFieldInfo& info);

// Appends the commands of one accepted field.
void EmitSerializationCommandsForField(const CommandBuildContext& context, const SerializationFieldInfo& info,
                                       CommandListBuilder& builder);

// Appends one callback command when the class implements the interface and
// its instance resolves the interface method.
void EmitSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr interfaceClass,
                                      ScriptingClassPtr klass, CommandListBuilder& builder,
                                      const TransferFunctionScriptingTraits& traits, bool isBeforeSerialize,
                                      bool isAfterDeserialize);

void AppendSerializationCommands(CommandListBuilder& builder, const SerializationCommandList& commands);
