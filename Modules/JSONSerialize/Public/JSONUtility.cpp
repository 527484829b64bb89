#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include <memory>
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/CommandListBuilding.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kUtilitySourceFile[] = "Modules/JSONSerialize/Public/JSONUtility";
// Every JSON transfer of the utility carries this flag.
constexpr uint32_t kJSONUtilityTransferFlags = 0x4000;

struct JSONParseDeleter
{
    void operator()(JSONRead* reader) const { DestroyJSONParse(reader); }
};
using JSONParseHolder = std::unique_ptr<JSONRead, JSONParseDeleter>;

// The classes a new instance may be made of: no abstract class, interface
// or engine object class (those need an engine object behind them).
ScriptingExceptionPtr CheckNewInstanceClass(ScriptingClassPtr klass)
{
    if (!klass)
        return Scripting::CreateArgumentNullException("type");
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ScriptingClassPtr engineObject = core ? core->Object : nullptr;
    const bool isEngineObject = engineObject && (klass == engineObject || Scripting::ClassIsSubclassOf(klass, engineObject));
    if (Scripting::ClassIsAbstract(klass) || Scripting::ClassIsInterface(klass) || isEngineObject)
    {
        const char* nameSpace = Scripting::GetClassNamespace(klass);
        return Scripting::CreateArgumentException(
            "JSON cannot create an instance of '%s%s%s': abstract classes, interfaces and engine object classes have no plain instances.",
            nameSpace, *nameSpace ? "." : "", Scripting::GetClassName(klass));
    }
    return nullptr;
}
} // namespace

JSONRead* JSONParse(core::string& text, core::string& error, uint32_t flags)
{
    void* memory = AllocateMemory(sizeof(JSONRead), alignof(JSONRead), kMemTempAlloc, 0, kUtilitySourceFile, __LINE__);
    JSONParseHolder reader(new (memory) JSONRead(text.data(), flags | kJSONUtilityTransferFlags, true));
    if (reader->HasParseError())
    {
        error = Format("JSON parse error: %s", reader->GetParseErrorText());
        return nullptr;
    }
    if (!reader->GetCurrentNode()->IsObject())
    {
        error = "JSON must represent an object type.";
        return nullptr;
    }
    return reader.release();
}

void DestroyJSONParse(JSONRead* reader)
{
    if (!reader)
        return;
    reader->~JSONRead();
    FreeMemory(reader, kMemTempAlloc);
}

namespace JsonUtility
{
core::string ToJson(ScriptingObjectPtr object, bool pretty)
{
    core::string text(kMemTempAlloc);
    if (!object)
        return text;
    JSONWrite writer(kJSONUtilityTransferFlags);
    writer.TransferManagedObject(object, Scripting::GetObjectClass(object));
    writer.OutputToString(text, pretty);
    return text;
}

bool FromJsonOverwrite(core::string& text, ScriptingObjectPtr object, core::string& error)
{
    JSONParseHolder reader(JSONParse(text, error, 0));
    if (!reader)
        return false;
    reader->TransferManagedObject(object, Scripting::GetObjectClass(object));
    return true;
}

ScriptingObjectPtr FromJsonNew(core::string& text, ScriptingClassPtr klass, core::string& error)
{
    JSONParseHolder reader(JSONParse(text, error, 0));
    if (!reader)
        return nullptr;
    // A constructor that throws is logged; the instance is still filled.
    ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(klass);
    reader->TransferManagedObject(object, klass);
    return object;
}

ScriptingObjectPtr FromJson(const core::string& text, ScriptingObjectPtr objectToOverwrite, ScriptingClassPtr klass,
                            ScriptingExceptionPtr& exception)
{
    exception = nullptr;
    if (!objectToOverwrite)
    {
        exception = CheckNewInstanceClass(klass);
        if (exception)
            return nullptr;
    }
    // Parsed in place: the caller's text stays as it is.
    core::string copy(text.c_str(), text.size(), kMemTempAlloc);
    core::string error(kMemTempAlloc);
    ScriptingObjectPtr result = objectToOverwrite;
    if (objectToOverwrite)
        FromJsonOverwrite(copy, objectToOverwrite, error);
    else
        result = FromJsonNew(copy, klass, error);
    if (!error.empty())
    {
        exception = Scripting::CreateArgumentException("%s", error.c_str());
        return nullptr;
    }
    return result;
}
} // namespace JsonUtility
