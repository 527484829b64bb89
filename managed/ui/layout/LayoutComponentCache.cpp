// The layout components of game objects: the components with a layout
// interface, kept per object and scope.
#include "managed/ui/layout/LayoutComponentCache.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/ui/layout/LayoutCalls.h"

namespace QuarnEngine::UI
{
// Only scripts can implement the layout interfaces, and every script is a
// behaviour: the engine is asked for behaviours only.
ComponentRunCache gLayoutComponents(&LayoutKindsOf, &gKavexClassSlot<Behaviour>);
} // namespace QuarnEngine::UI
