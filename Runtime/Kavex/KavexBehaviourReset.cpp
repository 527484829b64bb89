#include "Runtime/Kavex/KavexBehaviour.h"

namespace
{
constexpr int32_t kAwakeFromLoadCreatedFromCode = 4;
}

void KavexBehaviour::ResetAndAwake(bool awake)
{
    Reset();
    AfterReset();
    if (awake)
        AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
