#pragma once
// The layout components of game objects, asked of the engine once per object
// while a scope is open. A rebuild looks at each rect several times in each
// pass, and one component query costs more than all the layout's own work on
// the object; components added or removed while a scope is open are seen by
// the next scope (the enabled state is always read afresh). Main thread only.
#include "managed/ui/core/ComponentRunCache.h"

namespace QuarnEngine::UI
{
// The layout components of one object, in component order, with their
// LayoutKind bits.
using LayoutComponents = ComponentRun;

// The one cache of the layout's components; the scopes and queries below
// are inline, as a rebuild makes them at every rect. Used inside the library
// only: hidden, it is addressed directly rather than through the symbol table.
extern ComponentRunCache gLayoutComponents __attribute__((visibility("hidden")));
inline ComponentRunCache& LayoutComponentCache()
{
    return gLayoutComponents;
}

// Keeps what is asked for its lifetime; nested scopes share the outermost one.
class LayoutComponentScope
{
public:
    LayoutComponentScope() { LayoutComponentCache().OpenScope(); }
    ~LayoutComponentScope() { LayoutComponentCache().CloseScope(); }
    LayoutComponentScope(const LayoutComponentScope&) = delete;
    LayoutComponentScope& operator=(const LayoutComponentScope&) = delete;
};

// The components of the transform's game object that implement a layout
// interface; they hold until the scope closes. Outside a scope the answer is
// asked anew and holds only until the next call.
inline LayoutComponents LayoutComponentsOf(Transform* transform)
{
    return LayoutComponentCache().RunOf(transform);
}
} // namespace QuarnEngine::UI
