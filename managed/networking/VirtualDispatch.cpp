/*
 * Carries calls from C++ into managed methods and brings exceptions back. CallOverride finds the
 * base declaration, resolves it to the object's own override, and raises again what the invoke
 * caught. RunCatchingManaged sends a C++ body through the same invoke but returns the exception as
 * a value.
 */
#include "managed/networking/VirtualDispatch.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/networking/NetworkingTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

KavexObject* QuarnEngine::Networking::CallOverride(KavexObject* self, KavexClass* base, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(base, name, parameterCount);
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(KavexObjectGetVirtualMethod(self, declared), self, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}

bool QuarnEngine::Networking::OverrideAnswer(KavexObject* boxed)
{
    // Null is answered before the unbox. Otherwise the object must be a boxed bool, since its
    // class is not checked.
    return boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed));
}

namespace
{
// Runs a C++ body under the runtime's invoke, so that what it raises is
// caught there.
struct ManagedGuard : KavexObject
{
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};
} // namespace

KavexObject* QuarnEngine::Networking::RunCatchingManaged(const std::function<void()>& body)
{
    static KavexMethod* const run = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ManagedGuard>, "Run", 1);
    const void* target = &body;
    // Run's parameter is itself a pointer, so the array holds the address of the variable that
    // carries it.
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    return exception;
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ManagedGuard", ManagedGuard, KavexObject)
    KX_STATIC(Run)
KX_END()
