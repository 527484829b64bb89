// The job and unsafe-memory classes of the core module that scripts call:
// freeing native memory by allocator kind and releasing batched jobs.
#include "managed/CoreModule/CoreJobsTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace Quarn::Collections
{
// The kind of a native allocation handed to managed code.
enum class Allocator : int32_t
{
    Invalid = 0,
    None = 1,
    Temp = 2,
    TempJob = 3,
    Persistent = 4,
    AudioKernel = 5,
};
namespace LowLevel::Unsafe
{
struct UnsafeUtility : KavexObject {};
} // namespace LowLevel::Unsafe
} // namespace Quarn::Collections

KX_CLASS(kCoreModuleImage, "Quarn.Collections", "Allocator", Quarn::Collections::Allocator, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "Quarn.Collections.LowLevel.Unsafe", "UnsafeUtility", Quarn::Collections::LowLevel::Unsafe::UnsafeUtility,
         KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<void(void*, Quarn::Collections::Allocator)>("Free");
KX_END()

KX_CLASS(kCoreModuleImage, "Quarn.Jobs", "JobHandle", Quarn::Jobs::JobHandle, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("jobGroup", &Self::jobGroup, kKavexFieldPrivate);
    kx.Field("version", &Self::version, kKavexFieldPrivate);
    kx.StaticInternalCall<void()>("ScheduleBatchedJobs");
KX_END()
