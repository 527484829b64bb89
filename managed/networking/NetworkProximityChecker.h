#pragma once
// Narrows who sees a networked object: a connection observes it only while
// one of its player objects is within range. On the server the observer set
// is rebuilt at a fixed interval.
#include "managed/networking/NetworkedBehaviour.h"

namespace QuarnEngine::Networking
{
enum class CheckMethod : int32_t
{
    Physics3D = 0,
    Physics2D = 1,
};

struct NetworkProximityChecker : NetworkedBehaviour
{
    int32_t visibleRange;
    float refreshInterval;
    CheckMethod checkMethod;
    bool alwaysHidden;
    float m_VisUpdateTime;

    void ctor();
    void Update();
    bool CanObserve(PeerConnection* connection);
    // True: the set is the object's observers.
    bool GatherObservers(ConnectionSet* observers, bool initialize);
    void ApplyLocalVisibility(bool visible);
    // Every renderer of the object and, by child index, of its children's
    // objects, inactive ones included.
    static void SetRenderersVisible(GameObject* gameObject, bool visible);
};
} // namespace QuarnEngine::Networking
