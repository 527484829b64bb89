// The event classes: QuarnEvent and QuarnEvent`1 closed over each argument
// type of the table. Invoking walks the invocation list once; it allocates
// nothing once the list is built (the argument array is made once).
#include "managed/CoreModule/CoreEventClasses.h"

namespace QuarnEngine::Events
{
template struct QuarnEventOf<>;
#define QUARN_EVENT_INSTANCE(Type, name) template struct QuarnEventOf<Type>;
QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_INSTANCE)
#undef QUARN_EVENT_INSTANCE
} // namespace QuarnEngine::Events

using namespace QuarnEngine::Events;
using System::Collections::Generic::GenericParameter;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent", QuarnEventOf<>, QuarnEventBase)
    DescribeEvent<>(kx);
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent`1", QuarnEventOf<GenericParameter*>, QuarnEventBase)
    DescribeEvent<GenericParameter*>(kx);
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.GenericDefinition();
KX_END()

#define QUARN_EVENT_CLASS(Type, name)                                                                      \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent`1", QuarnEventOf<Type>, QuarnEventBase) \
        DescribeEvent<Type>(kx);                                                                            \
        kx.InflatedFrom<QuarnEventOf<GenericParameter*>>();                                                 \
    KX_END()
QUARN_EVENT_ARGUMENT_TYPES(QUARN_EVENT_CLASS)
#undef QUARN_EVENT_CLASS
