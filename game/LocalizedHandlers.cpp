/*
 * Adds and removes language-changed handlers on the localization service. Both functions build a
 * delegate from a target and a method name and write the resulting list back to the service's
 * OnLanguageChanged.
 */
#include "game/LocalizedHandlers.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/Localization/LocalizationService.h"

namespace Game
{
namespace
{
using QuarnLocalization::LanguageChangedHandler;
using QuarnLocalization::LocalizationService;

System::Delegate* HandlerOf(KavexObject* target, const char* method)
{
    return CorlibDelegateCreate(gKavexClassSlot<LanguageChangedHandler>, target,
                                QuarnEngine::CoreFindDeclaredMethod(KavexObjectGetClass(target), method, 1));
}
} // namespace

void AddLanguageHandler(KavexObject* target, const char* method)
{
    LocalizationService* service = LocalizationService::get_Instance();
    KavexGCWriteBarrier(&service->OnLanguageChanged,
                        CorlibDelegateCombine(service->OnLanguageChanged, HandlerOf(target, method)));
}

// The delegate made here is a new one; removal still works because delegates with the same target
// and method are equal.
void RemoveLanguageHandler(KavexObject* target, const char* method)
{
    LocalizationService* service = LocalizationService::get_Instance();
    KavexGCWriteBarrier(&service->OnLanguageChanged,
                        CorlibDelegateRemove(service->OnLanguageChanged, HandlerOf(target, method)));
}
} // namespace Game
