// The layout components of game objects: the components with a layout
// interface, kept per object and scope.
#include "managed/ui/layout/LayoutComponentCache.h"
#include "managed/ui/layout/LayoutCalls.h"

namespace QuarnEngine::UI
{
namespace
{
ComponentRunCache gLayoutComponents(&LayoutKindsOf);
} // namespace

LayoutComponentScope::LayoutComponentScope()
{
    gLayoutComponents.OpenScope();
}

LayoutComponentScope::~LayoutComponentScope()
{
    gLayoutComponents.CloseScope();
}

LayoutComponents LayoutComponentsOf(Transform* transform)
{
    return gLayoutComponents.RunOf(transform);
}
} // namespace QuarnEngine::UI
