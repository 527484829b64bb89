// Which fields of a managed class are serialized, in which order, and which
// classes may be serialized at all.
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingCollections.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// Building a command list for a class starts with a context from MakeCommandBuildContext, which
// EmitSerializationCommandsForClass uses to walk the inheritance chain from the topmost walked
// base down. Each field found is described in a SerializationFieldInfo and judged by
// ShouldTransferField, and only accepted fields go on to command emission. The builder is shared
// by the whole walk: it collects the commands in order and remembers whether the depth warning was
// already given. The parent pointers that link field infos serve the warning's hierarchy text.
// IsSerializableClass is a separate test on a class alone and needs no context.
const char kSourceFile[] = "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ShouldTransferField";
constexpr int32_t kDepthWarningLine = 128;

// Field attribute bits (the common language infrastructure's).
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldPublic = 0x6;
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
// Type attribute bit.
constexpr uint32_t kClassSerializable = 0x2000;

// A null attribute class counts as "not carried", so a field or class is never accepted through an
// attribute the engine classes do not provide.
bool ClassCarries(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return klass && attribute && Scripting::ClassHasAttribute(klass, attribute);
}

bool FieldCarries(ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return attribute && Scripting::FieldHasAttribute(field, attribute);
}

bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && Scripting::ClassHasParent(klass, base);
}

// The first script asset of the field's declaring class names the warning's
// object; the script list is only walked on the main thread.
int32_t DepthWarningContext(const SerializationFieldInfo& info)
{
    if (!IsMainThread())
        return 0;
    // Without a manager or a matching script the warning is still logged, only with instance ID 0.
    const KavexManager* manager = static_cast<const KavexManager*>(GetScriptingManager());
    if (!manager)
        return 0;
    const KavexScript* script = FindScriptByClass(manager->GetScriptList(), Scripting::GetFieldParentClass(info.field));
    return script ? script->GetInstanceID() : 0;
}

// Walks from the refused field outwards through the parent links, numbering downwards from one
// past the limit. With a limit of 10, the refused field would be printed as 11, the field holding
// it as 10, and so on until an entry has no parent.
void LogDepthWarning(const SerializationFieldInfo& info)
{
    core::string hierarchy;
    int32_t line = kSerializationDepthLimit + 1;
    for (const SerializationFieldInfo* entry = &info; entry; entry = entry->parent, --line)
        hierarchy += Format("%i: %s\n", line, FormatSerializedFieldName(*entry).c_str());
    const core::string message = Format(
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of "
        "your serialized classes.\n\nSerialization hierarchy:\n%s",
        kSerializationDepthLimit, FormatSerializedFieldName(info).c_str(), hierarchy.c_str());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, kDepthWarningLine);
    entry.instanceID = DepthWarningContext(info);
    SubmitLogEntry(entry);
}

// The engine's own bases and the generic dictionary are never walked.
bool IsWalkedBaseClass(ScriptingClassPtr parent, const CoreScriptingClasses* core)
{
    if (!parent || Scripting::IsGenericDictionaryClass(parent))
        return false;
    // With no core classes there is nothing to compare against, so any parent that passed the test
    // above is walked.
    return !core || (parent != core->KavexBehaviour && parent != core->ScriptableObject && parent != core->Object);
}

// Exactly one of the two phase flags is set on the command, and RunsSerializationCallback later
// reads them to decide whether the transfer runs it. Without core classes or a traits table no
// callback command is emitted.
void EmitCallback(const CommandBuildContext& context, CommandListBuilder& builder, bool beforeSerialize)
{
    const CoreScriptingClasses* core = context.coreClasses;
    if (!core || !context.traits)
        return;
    ScriptingMethodPtr method = beforeSerialize ? core->ISerializationCallbackReceiver_OnBeforeSerialize
                                                : core->ISerializationCallbackReceiver_OnAfterDeserialize;
    EmitSerializationCallbackCommand(method, core->ISerializationCallbackReceiver, context.klass, builder, *context.traits,
                                     beforeSerialize, !beforeSerialize);
}
} // namespace

int32_t GetFieldTypeKind(ScriptingTypePtr type)
{
    const int32_t kind = Scripting::GetTypeKind(type);
    ScriptingClassPtr klass = kind == kScriptingTypeKindValueType ? Scripting::ClassFromType(type) : nullptr;
    // The runtime reports a closed generic struct as a value type; the rules
    // treat it as the generic instance it is.
    return klass && Scripting::ClassIsInflated(klass) ? kScriptingTypeKindGenericInstance : kind;
}

// The class pointers are looked up at the time of the call and may be null, which the users of the
// context check for. The depth is not set here and keeps its default.
CommandBuildContext MakeCommandBuildContext(ScriptingClassPtr klass, TransferKindId kind,
                                            const TransferFunctionScriptingTraits* traits)
{
    CommandBuildContext context;
    context.klass = klass;
    context.coreClasses = GetCoreScriptingClasses();
    context.commonClasses = GetCommonScriptingClasses();
    context.kind = kind;
    context.traits = traits;
    return context;
}

// The order of commands is the before-serialize callback, inherited fields, own fields, then the
// after-deserialize callback. The callbacks must enclose all fields, so base passes emit none and
// the outermost call emits them once for the whole chain.
void EmitSerializationCommandsForClass(const CommandBuildContext& context, CommandListBuilder& builder,
                                       const SerializationFieldInfo* parentInfo, bool isBasePass)
{
    if (!context.klass)
        return;
    if (!isBasePass)
        EmitCallback(context, builder, true);

    ScriptingClassPtr parent = Scripting::GetParentClass(context.klass);
    if (IsWalkedBaseClass(parent, context.coreClasses))
    {
        // Only the class changes in the copy: kind, traits and depth stay the same, because an
        // inherited field lies at the same nesting level as the class's own fields.
        CommandBuildContext baseContext = context;
        baseContext.klass = parent;
        EmitSerializationCommandsForClass(baseContext, builder, nullptr, true);
    }

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    Scripting::GetClassFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        SerializationFieldInfo info;
        if (InitSerializationFieldInfo(info, parentInfo, field, context.klass, context, builder))
            EmitSerializationCommandsForField(context, info, builder);
    }

    // The full remap list serves files being written or read as a whole:
    // fields are not fixed up after it.
    const bool fullRemapList = context.kind.GetIndex() == kTransferKindRemapAllFields.GetIndex() &&
                               context.kind.GetVariant() == 0;
    // Compares both bytes of the kind. 0x007 has index 7 and variant 0 and gets no
    // after-deserialize command, while 0x107 has index 7 but variant 1 and does get one.
    if (!isBasePass && !fullRemapList)
        EmitCallback(context, builder, false);
}

// Every member is filled before the verdict, since ShouldTransferField reads most of them. The
// parent is kept as a bare pointer, so the parent's info must outlive this one.
bool InitSerializationFieldInfo(SerializationFieldInfo& info, const SerializationFieldInfo* parentInfo,
                                ScriptingFieldPtr field, ScriptingClassPtr walkedClass, const CommandBuildContext& context,
                                CommandListBuilder& builder)
{
    info.field = field;
    info.type = Scripting::GetFieldType(field);
    info.typeClass = info.type ? Scripting::ClassFromType(info.type) : nullptr;
    info.typeKind = info.type ? GetFieldTypeKind(info.type) : 0;
    info.attributes = Scripting::GetFieldFlags(field);
    info.name = Scripting::GetFieldName(field);
    info.kind = context.kind;
    info.metaFlags = 0;
    info.depth = context.depth;
    info.coreClasses = context.coreClasses;
    info.commonClasses = context.commonClasses;
    info.parent = parentInfo;
    return ShouldTransferField(builder, walkedClass, context.depth, info);
}

bool ShouldTransferField(CommandListBuilder& builder, ScriptingClassPtr walkedClass, int32_t depth,
                         SerializationFieldInfo& info)
{
    info.metaFlags = 0;
    // Tested before any attribute, so SerializeField cannot bring such a field back. The combined
    // mask is 0xB0: a public init-only field has 0x26, which leaves 0x20 and is refused.
    if (info.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    if (Scripting::IsGenericDictionaryClass(info.typeClass))
        return false;

    const CoreScriptingClasses* core = info.coreClasses;
    ScriptingClassPtr engineObject = core ? core->Object : nullptr;
    // Only a direct field of the declaring class is caught here. A Node holding a Node is refused,
    // but a Node holding an array of Node, or two classes holding each other, passes and is
    // stopped by the depth limit below.
    if (info.typeKind == kScriptingTypeKindClass)
    {
        // Delegates and events.
        if (info.commonClasses && IsOrDerivesFrom(info.typeClass, info.commonClasses->multicastDelegate))
            return false;
        // A field of its own class would nest without end, unless it refers
        // to an engine object.
        if (info.typeClass == Scripting::GetFieldParentClass(info.field) && !IsOrDerivesFrom(info.typeClass, engineObject))
            return false;
    }

    // Only these kinds are cut off, and only beyond the limit: a field at exactly the limit still
    // passes, and a plain number passes at any depth.
    const bool nestsFurther = info.typeKind == kScriptingTypeKindClass || info.typeKind == kScriptingTypeKindSZArray ||
                              Scripting::IsGenericListClass(info.typeClass);
    if (depth > kSerializationDepthLimit && nestsFurther)
    {
        // One warning per builder. A cycle can reach the limit along many fields, and the later
        // ones are refused silently.
        if (!builder.depthWarningLogged)
        {
            LogDepthWarning(info);
            builder.depthWarningLogged = true;
        }
        return false;
    }

    if (info.name && strchr(info.name, '.'))
        return false;
    // Access is a number held in three bits, not a set of flags. Family access is 0x4 and shares a
    // bit with public's 0x6, so the masked value has to be compared for equality.
    if ((info.attributes & kFieldAccessMask) == kFieldPublic)
        return true;
    if (!core)
        return false;
    // The attribute is looked up on the class whose fields are being walked, so on a base pass it
    // must be on the base class itself.
    if (ClassCarries(walkedClass, core->SerializePrivateVariables))
        return true;
    if (FieldCarries(info.field, core->SerializeField))
        return true;
    return FieldCarries(info.field, core->SerializeReference);
}

// A managed reference may be declared as an abstract class or an interface, because the object
// behind it has its own concrete type; an interface then passes even without the serializable bit.
// A field stored by value needs a concrete class with the bit set.
bool IsSerializableClass(ScriptingClassPtr klass, bool asManagedReference)
{
    if (!klass)
        return false;
    const bool isInterface = Scripting::ClassIsInterface(klass);
    bool qualifies;
    if (Scripting::GetClassFlags(klass) & kClassSerializable)
        qualifies = asManagedReference || (!Scripting::ClassIsAbstract(klass) && !isInterface);
    else
        qualifies = asManagedReference && isInterface;
    if (!qualifies)
        return false;
    // Core library classes are refused even when marked serializable, and the class's assembly
    // must be one the scripting manager has an index for.
    ScriptingImagePtr image = Scripting::GetClassImage(klass);
    if (image == Scripting::GetCorlibImage())
        return false;
    const ScriptingManager* manager = GetScriptingManager();
    return manager && manager->GetAssemblyIndexFromImage(image) >= 0;
}

// Gives "Game::Player.health" for a class in a namespace and "Player.health" for one without.
// Missing names become empty text so that no null reaches the format call.
core::string FormatSerializedFieldName(const SerializationFieldInfo& info)
{
    ScriptingClassPtr declaring = Scripting::GetFieldParentClass(info.field);
    const char* nameSpace = declaring ? Scripting::GetClassNamespace(declaring) : nullptr;
    const char* className = declaring ? Scripting::GetClassName(declaring) : "";
    const char* fieldName = info.name ? info.name : "";
    if (nameSpace && *nameSpace)
        return Format("%s::%s.%s", nameSpace, className, fieldName);
    return Format("%s.%s", className, fieldName);
}
