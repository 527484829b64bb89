/*
 * Copies the parts in order into a managed array and formats them, so the first part fills {0} and
 * the second {1}.
 */
#include "managed/ui/events/UIEventText.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"

namespace QuarnEngine::UI
{
KavexString* UIFormatText(const char* format, std::initializer_list<KavexObject*> parts)
{
    auto* arguments = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, parts.size()));
    uintptr_t index = 0;
    for (KavexObject* part : parts)
        KavexGCWriteBarrier(&(*arguments)[index++], part);
    return QuarnStringFormat(KavexStringNew(format), arguments);
}
} // namespace QuarnEngine::UI
