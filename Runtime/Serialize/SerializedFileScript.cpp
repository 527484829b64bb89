#include "Runtime/Serialize/SerializedFileScript.h"
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializedFileScript";
constexpr int32_t kScriptComponentClassID = 114;
}

bool FindScriptInStoredData(const TypeTree& storedTree, uint64_t position, CacheReaderBase& reader, bool swap,
                            LocalObjectRef& out)
{
    uint64_t offset = 0;
    for (TypeTreeIterator child = storedTree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (node.m_ByteSize == -1)
            return false;
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            uint32_t words[2];
            if (!reader.DirectRead(words, position + offset, sizeof(words)))
                return false;
            if (swap)
            {
                words[0] = __builtin_bswap32(words[0]);
                words[1] = __builtin_bswap32(words[1]);
            }
            out.fileID = static_cast<int32_t>(words[0]);
            out.pathID = static_cast<int32_t>(words[1]);
            return true;
        }
        offset += static_cast<uint64_t>(node.m_ByteSize);
        if (node.m_MetaFlag & kAlignAfterFieldFlag)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

namespace
{
// The script component behind a host; the only holder that names a script.
KavexBehaviour* ScriptComponentOfHost(Object& object)
{
    if (!IManagedObjectHost::GetManagedObjectHost(object) || !object.Is<KavexBehaviour>())
        return nullptr;
    return static_cast<KavexBehaviour*>(&object);
}

// The name of the script behind a script component, when its script is in memory.
core::string DescribeScript(Object* object)
{
    const int32_t scriptID = object ? GetHostScriptInstanceID(*object) : 0;
    // Called while the object is read: only objects already in memory or read count.
    Object* script = scriptID != 0 ? FindObjectByInstanceIDLocked(scriptID, kFindObjectThreadSafe) : nullptr;
    if (!script || !script->IsDerivedFrom(KavexScript::GetClassType()))
        return core::string("script unknown or not yet loaded", kMemTempAlloc);
    return Format("probably %s?", static_cast<KavexScript*>(script)->GetScriptFullClassName().c_str());
}
} // namespace

int32_t GetHostScriptInstanceID(Object& object)
{
    const KavexBehaviour* behaviour = ScriptComponentOfHost(object);
    return behaviour ? behaviour->GetScriptRef().GetScriptInstanceID() : 0;
}

bool SetupProducedScriptHost(Object& object, int32_t scriptInstanceID, KavexScript* script)
{
    KavexBehaviour* behaviour = ScriptComponentOfHost(object);
    if (!behaviour)
        return false;
    ManagedKavexBehaviourRef& reference = behaviour->GetScriptRef();
    reference.ScriptInstanceIDForTransfer() = scriptInstanceID;
    // A script not read yet is no missing script: the instance waits for it
    // (or for the host's own data), and nothing is reported now.
    if (!script)
        return true;
    // No wrapper exists yet: the reference makes the instance of the script's class.
    reference.Rebuild(*behaviour, script->GetClass(), nullptr, script);
    return true;
}

void ReportMismatchedSize(const Type* type, int32_t expectedSize, int32_t readSize, Object* object)
{
    core::string message(kMemTempAlloc);
    const Type* script = FindTypeByClassIDGlobal(kScriptComponentClassID);
    if (!type)
        message = Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", readSize, expectedSize);
    else if ((script && type->IsDerivedFrom(script)) || type->persistentTypeID == kScriptComponentClassID)
        message = Format("A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but expected "
                         "%d bytes)\nDid you #ifdef QUARN_EDITOR a section of your serialized properties in any of your scripts?",
                         DescribeScript(object).c_str(), readSize, expectedSize);
    else if (type->factory)
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                         type->className, readSize, expectedSize);
    else
        message = Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                         type->persistentTypeID, readSize, expectedSize);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}
