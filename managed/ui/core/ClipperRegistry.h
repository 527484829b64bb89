#pragma once
// QuarnEngine.UI.ClipperRegistry: the clippers that work out their clipping
// once per frame, between the layout and the graphic passes.
#include "managed/ui/events/UIPools.h"

namespace QuarnEngine::UI
{
// A clipper: PerformClipping.
struct IClipper : KavexObject {};

struct ClipperRegistry : KavexObject
{
    // Registration order.
    IndexedSet* m_Clippers;

    void ctor();
    // The one registry, made on first use.
    static ClipperRegistry* get_instance();
    // A missing clipper is ignored; one registered twice clips once.
    static void Register(IClipper* clipper);
    static void Unregister(IClipper* clipper);
    // PerformClipping on every clipper, in the set's order.
    void Cull();
};
} // namespace QuarnEngine::UI
