// QuarnEngine.Networking.NetworkProximityChecker.
#include "managed/networking/NetworkProximityChecker.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::Vector3;

namespace
{
QuarnEngine::TransformApi* TransformOfComponent(KavexObject* component)
{
    // The call site is a function-local static, so it is set up at the first call and reused by
    // later ones. The 0 is the parameter count of the method named.
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                             "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::Component*>(component)));
}

QuarnEngine::TransformApi* TransformOfObject(KavexObject* gameObject)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                              "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::GameObject*>(gameObject)));
}

KavexObject* GameObjectOfComponent(KavexObject* component)
{
    return NetworkGameObjectOf(component);
}

// The owner connection of the identity on the collider's object, if any.
void AddOwnerOf(KavexObject* collider, ConnectionSet* observers)
{
    // A collider found by the physics query may belong to an object being destroyed, so it is
    // checked before its game object is asked for.
    if (!NetworkObjectAlive(collider))
        return;
    KavexObject* identity = NetworkIdentityAccess().identityOf(static_cast<QuarnEngine::GameObject*>(GameObjectOfComponent(collider)));
    // Only an identity with an owner connection adds an observer, so scenery and unowned objects
    // in range add nobody. Setting the key, unlike adding it, allows repeats: an owner with three
    // colliders in range is listed once.
    if (identity && NetworkObjectAlive(identity))
        if (PeerConnection* owner = static_cast<NetworkIdentity*>(identity)->m_OwnerConnection)
            observers->set_Item(owner, 0);
}
} // namespace

void NetworkProximityChecker::ctor()
{
    visibleRange = 10;
    refreshInterval = 1.0f;
}

// Only an active server rebuilds observers. The wait must be longer than the interval: with an
// interval of 1 and the last rebuild at 5.0, a frame at 5.9 does nothing and one at 6.1 rebuilds.
void NetworkProximityChecker::Update()
{
    if (!ReplicationServer::get_Active())
        return;
    const float now = NetworkTime();
    if (refreshInterval < now - m_VisUpdateTime)
    {
        if (NetworkIdentity* own = identity())
            own->RecomputeObservers(false);
        // The time moves on even if there was no identity, so the next attempt waits a full
        // interval too.
        m_VisUpdateTime = now;
    }
}

// Decides for one connection, while GatherObservers builds the whole set. The first player slot
// with a live object settles the answer; empty slots and dead objects are passed over.
bool NetworkProximityChecker::CanObserve(PeerConnection* connection)
{
    // Hidden refuses every connection here. The owner is let in by GatherObservers, which adds it
    // to the set itself.
    if (alwaysHidden)
        return false;
    System::Collections::Generic::List<PlayerSlot*>* slots = connection->m_PlayerHandles;
    for (int32_t i = 0; slots && i < slots->get_Count(); ++i)
    {
        PlayerSlot* slot = slots->get_Item(i);
        if (!slot || !NetworkObjectAlive(slot->m_GameObject))
            continue;
        const Vector3 player = TransformOfObject(slot->m_GameObject)->get_position();
        // Measures between the two transforms' positions, and the limit is exclusive: with a range
        // of 10, a player at distance 9.9 observes and one at exactly 10 does not.
        return (player - TransformOfComponent(this)->get_position()).get_magnitude() < float(visibleRange);
    }
    // Reached when the connection has no slot list, or no slot with a live object: without a
    // player there is no position to measure from.
    return false;
}

// Fills the set from the colliders in range. The physics queries count a collider that reaches
// into the range, so a large player can be gathered although its transform's distance, which
// CanObserve uses, is beyond it. The second parameter has no effect.
bool NetworkProximityChecker::GatherObservers(ConnectionSet* observers, bool)
{
    if (alwaysHidden)
    {
        // While hidden, the owner connection stays the only observer. True is returned even when
        // there is no owner, so the set stands as given and nobody is added.
        NetworkIdentity* own = identity();
        if (own && own->m_OwnerConnection)
            observers->set_Item(own->m_OwnerConnection, 0);
        return true;
    }
    const Vector3 at = TransformOfComponent(this)->get_position();
    switch (checkMethod)
    {
    case CheckMethod::Physics2D:
    {
        // The circle lies in the x-y plane; the object's z plays no part in who is found.
        KavexArrayOf<QuarnEngine::Collider2D*>* hits = QuarnEngine::Physics2D::OverlapCircleAll(QuarnEngine::Vector2(at.x, at.y), float(visibleRange));
        for (uintptr_t i = 0; hits && i < hits->Length(); ++i)
            AddOwnerOf((*hits)[i], observers);
        return true;
    }
    case CheckMethod::Physics3D:
    {
        KavexArrayOf<QuarnEngine::Collider*>* hits = QuarnEngine::Physics::OverlapSphere(at, float(visibleRange));
        for (uintptr_t i = 0; hits && i < hits->Length(); ++i)
            AddOwnerOf((*hits)[i], observers);
        return true;
    }
    }
    // Reached only if checkMethod holds neither known value. The set is then untouched, and false
    // says that it is not the answer.
    return false;
}

void NetworkProximityChecker::ApplyLocalVisibility(bool visible)
{
    SetRenderersVisible(static_cast<GameObject*>(NetworkGameObjectOf(this)), visible);
}

// Works through the object tree by calling itself once for each child, so a change here applies at
// each level. It switches renderers only; the objects themselves stay active or inactive as they
// were.
void NetworkProximityChecker::SetRenderersVisible(GameObject* gameObject, bool visible)
{
    static const KavexInternalCallSite<KavexObject*(QuarnEngine::GameObject*, KavexTypeObject*, bool, bool, bool, bool, KavexObject*)> components(
        &gKavexClassSlot<QuarnEngine::GameObject>, "GetComponentsInternal", 6);
    using ObjectList = System::Collections::Generic::List<KavexObject*>;
    // The call fills this list with the object's own renderers, and its return value is not
    // needed. The children's renderers are left to the recursion below.
    auto* found = static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>));
    components(gameObject, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<QuarnEngine::Renderer>)), false, false, true,
               false, found);
    for (int32_t i = 0; i < found->get_Count(); ++i)
        static_cast<QuarnEngine::Renderer*>(found->get_Item(i))->set_enabled(visible);
    QuarnEngine::TransformApi* transform = TransformOfObject(gameObject);
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        SetRenderersVisible(static_cast<GameObject*>(NetworkGameObjectOf(transform->GetChild(i))), visible);
}

namespace
{
// Bridges from the registered method names to the C++ methods. It adds no fields, so a checker's
// memory layout is the same under either type.
struct NetworkProximityCheckerMembers : NetworkProximityChecker
{
    bool AcceptsObserverBody(PeerConnection* connection) { return CanObserve(connection); }
    bool RebuildBody(ConnectionSet* observers, bool initialize) { return GatherObservers(observers, initialize); }
    void VisibilityBody(bool visible) { ApplyLocalVisibility(visible); }
};
} // namespace

// Registered, so that the setting's field is a value field.
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "CheckMethod", CheckMethod, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkProximityChecker", NetworkProximityChecker, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(visibleRange)
    KX_FIELD(refreshInterval)
    KX_FIELD(checkMethod)
    KX_FIELD(alwaysHidden)
    kx.Field("m_VisUpdateTime", &Self::m_VisUpdateTime, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Update)
    KX_STATIC(SetRenderersVisible)
    kx.Method<&NetworkProximityCheckerMembers::AcceptsObserverBody>("AcceptsObserver", kVirtual);
    // The registered name differs from the C++ one: callers that look up OnObserversRebuild reach
    // GatherObservers, and an override in a subclass must use the registered name.
    kx.Method<&NetworkProximityCheckerMembers::RebuildBody>("OnObserversRebuild", kVirtual);
    kx.Method<&NetworkProximityCheckerMembers::VisibilityBody>("OnLocalVisibilityChanged", kVirtual);
KX_END()
