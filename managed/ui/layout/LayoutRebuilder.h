#pragma once
// QuarnEngine.UI.LayoutRebuilder: finds the root of a dirty layout, queues it
// with the canvas update registry and, in the registry's layout phase, runs
// the four passes over the root's subtree: horizontal sizes children first,
// horizontal control parents first, then the same vertically. Rebuilders
// and the component lists of the walks are pooled. Main thread only.
#include "managed/ui/core/CanvasUpdateRegistry.h"

namespace QuarnEngine
{
struct RectTransform;
}

namespace QuarnEngine::UI
{
struct LayoutRebuilder : KavexObject
{
    RectTransform* m_ToRebuild;
    int32_t m_CachedHashCode;

    // Queues the root of the rect's layout: the topmost ancestor reached
    // through parents that each carry an active layout group, or the rect
    // itself when it carries an active layout controller. Nothing otherwise.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // The four passes over the rect's subtree, at once.
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // The rect transform's reapply-driven-properties notification.
    static void ReapplyDrivenProperties(RectTransform* driven);
    // Drops every entry that is a behaviour not active and enabled.
    static void StripDisabledBehavioursFromList(ObjectList* components);

    void Initialize(RectTransform* controller);
    void Rebuild(CanvasUpdate executing);
    Transform* get_transform();
    void LayoutComplete();
    void GraphicUpdateComplete() {}
    bool IsDestroyed();
    // Equal rebuilders rebuild the same root.
    bool Equals(KavexObject* other);
    int32_t GetHashCode() { return m_CachedHashCode; }
    KavexString* ToString();
};
} // namespace QuarnEngine::UI
