#pragma once
// One step of a class's compiled field list: a routine and everything it needs
// to know about one field, so that running a list asks the runtime nothing.
// A nested object's commands follow the command that owns them.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

// Element type codes of the runtime's types that the commands are chosen by
// (the common language infrastructure's codes).
enum ScriptingTypeKind : int32_t
{
    kScriptingTypeKindI8 = 0x0A,
    kScriptingTypeKindU8 = 0x0B,
    kScriptingTypeKindValueType = 0x11,
    kScriptingTypeKindClass = 0x12,
    kScriptingTypeKindGenericInstance = 0x15,
    kScriptingTypeKindObject = 0x1C,
    kScriptingTypeKindSZArray = 0x1D,
};

struct CommandRunContext;
struct SerializationCommandPayload;

// Called with the payload of its own command and the running context.
using SerializationCommandRoutine = void (*)(const SerializationCommandPayload& command, CommandRunContext& context);

// Fields a command's case leaves unset are zero.
struct SerializationCommandPayload
{
    ScriptingFieldPtr field;
    const char* fieldName;
    // The class name of the field's type.
    const char* typeName;
    // The field's type: for an array field the array class, for a list the
    // list class, for a fixed buffer the buffer struct.
    ScriptingClassPtr typeClass;
    int32_t typeKind;
    // Counted from the object start, the 16-byte object header included.
    int32_t fieldOffset;
    uint8_t isManagedReference;
    uint32_t metaFlags;
    // Arrays and lists: the element class and its kind; otherwise the field's type again.
    ScriptingClassPtr elementClass;
    int32_t elementKind;
    // Arrays of nested objects and of objects held by reference.
    const char* elementTypeName;
    // What the array-or-list routine calls for the elements.
    SerializationCommandRoutine elementRoutine;
    // The commands right after this one that belong to its nested object,
    // deeper levels included.
    int32_t nestedCommandCount;
    uint8_t isValueType;
    // Serialization callback commands only.
    ScriptingMethodPtr callbackMethod;
    uint8_t isBeforeSerialize;
    uint8_t isAfterDeserialize;
};

struct SerializationCommand
{
    SerializationCommandRoutine routine;
    SerializationCommandPayload payload;
};

using SerializationCommandList = dynamic_array<SerializationCommand>;
