// How the module's C++ members find and call managed methods by name.
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
// Finds a managed method by walking the class's methods for a matching name and parameter count;
// CoreInvokeOrRaise then runs such a method and passes on its exception.
KavexMethod* CoreFindDeclaredMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        if (KavexMethodGetParamCount(method) == parameterCount && std::strcmp(KavexMethodGetName(method), name) == 0)
            return method;
    return nullptr;
}

KavexObject* CoreInvokeOrRaise(const KavexMethod* method, void* target, void** arguments)
{
    // Stays null unless the method throws, so it is tested before the result is handed back.
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(method, target, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}
} // namespace QuarnEngine
