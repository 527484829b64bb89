/*
 * Resets a behaviour, lets it follow up in AfterReset and, on request, awakens it as an object
 * created from code.
 */
#include "Runtime/Kavex/KavexBehaviour.h"

namespace
{
}

void KavexBehaviour::ResetAndAwake(bool awake)
{
    Reset();
    AfterReset();
    if (awake)
        AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
