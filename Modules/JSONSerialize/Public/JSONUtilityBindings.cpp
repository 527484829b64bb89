#include "Modules/JSONSerialize/Public/JSONUtilityBindings.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace JSONUtilityBindings
{
ScriptingStringPtr ToJsonInternal(ScriptingObjectPtr obj, bool prettyPrint)
{
    if (!obj)
        Scripting::RaiseArgumentNullException("obj");
    ScriptingStringPtr result = nullptr;
    {
        const core::string text = JsonUtility::ToJson(obj, prettyPrint);
        result = Scripting::NewStringFromUTF8(text.c_str(), text.size());
    }
    return result;
}

ScriptingObjectPtr FromJsonInternal(ScriptingStringPtr json, ScriptingObjectPtr objectToOverwrite, ScriptingObjectPtr type)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        const core::string text = Scripting::ScriptingStringToCoreString(json);
        ScriptingClassPtr klass = type ? Scripting::ClassFromSystemType(type) : nullptr;
        result = JsonUtility::FromJson(text, objectToOverwrite, klass, exception);
    }
    if (exception)
        Scripting::RaiseManagedException(exception);
    return result;
}
} // namespace JSONUtilityBindings
