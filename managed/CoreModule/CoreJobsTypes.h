#pragma once
// The job handle of Quarn.Jobs as managed code holds it.
#include <cstdint>

namespace Quarn::Jobs
{
struct JobHandle
{
    void* jobGroup;
    int32_t version;
};
} // namespace Quarn::Jobs
