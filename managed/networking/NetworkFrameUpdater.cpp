// QuarnEngine.Networking.NetworkFrameUpdater.
#include "managed/networking/NetworkFrameUpdater.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// Drives the networking layer once per frame from a component's Update, which hands straight over
// to NetworkIdentity::StaticUpdate. Create builds the carrier in a fixed order: the game object,
// its hide flags, then the component whose Update does the work.
void NetworkFrameUpdater::Update()
{
    NetworkIdentity::StaticUpdate();
}

NetworkFrameUpdater* NetworkIdentity::CreateStaticUpdater()
{
    return NetworkFrameUpdater::Create();
}

NetworkFrameUpdater* NetworkFrameUpdater::Create()
{
    // The call sites are function statics, so they are set up on the first Create and reused by
    // later ones.
    static const KavexInternalCallSite<void(GameObject*, KavexString*)> create(&gKavexClassSlot<GameObject>, "Internal_CreateGameObject", 2);
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> addComponent(&gKavexClassSlot<GameObject>,
                                                                                          "Internal_AddComponentWithType", 1);
    static const KavexInternalCallSite<int32_t(Object*)> getHideFlags(&gKavexClassSlot<Object>, "get_hideFlags", 0);
    static const KavexInternalCallSite<void(Object*, int32_t)> setHideFlags(&gKavexClassSlot<Object>, "set_hideFlags", 1);
    auto* gameObject = static_cast<GameObject*>(KavexObjectNew(gKavexClassSlot<GameObject>));
    create(gameObject, KavexStringNew(kObjectName));
    // The present flags are read and merged, so bits already set survive: 0x02 becomes 0x02 | 0x3D
    // = 0x3F.
    setHideFlags(gameObject, getHideFlags(gameObject) | kHideFlags);
    return static_cast<NetworkFrameUpdater*>(
        addComponent(gameObject, reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkFrameUpdater>))));
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkFrameUpdater", NetworkFrameUpdater, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_METHOD(Update)
KX_END()
