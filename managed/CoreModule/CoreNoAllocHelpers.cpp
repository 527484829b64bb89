// QuarnEngine.NoAllocHelpers: hands the managed API layer's calls into the
// engine the storage of a List`1 without copying it.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct NoAllocHelpers : KavexObject {};
} // namespace QuarnEngine

KX_CLASS(kCoreModuleImage, "QuarnEngine", "NoAllocHelpers", QuarnEngine::NoAllocHelpers, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // "(System.Object)": the list's backing array, its first field; null for a null list.
    kx.StaticInternalCall<KavexArray*(KavexObject*)>("ExtractArrayFromList");
KX_END()
