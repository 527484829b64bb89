// QuarnEngine.Networking.NetworkStartPosition: a marker whose transform is a
// place players may be spawned at, listed while the component lives.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkManager.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::Networking
{
struct NetworkStartPosition : KavexBehaviour
{
    Transform* OwnTransform()
    {
        static const KavexInternalCallSite<Transform*(Component*)> site(&gKavexClassSlot<Component>, "get_transform", 0);
        return site(this);
    }
    // The transform listed, kept so that it can leave the list while the
    // object is torn down.
    Transform* m_Listed;

    void Awake()
    {
        KavexGCWriteBarrier(&m_Listed, OwnTransform());
        NetworkManager::AddStartPoint(m_Listed);
    }
    void OnDestroy()
    {
        if (m_Listed)
            NetworkManager::RemoveStartPoint(m_Listed);
    }
};
} // namespace QuarnEngine::Networking

using namespace QuarnEngine::Networking;

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition", NetworkStartPosition, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Listed", &Self::m_Listed, kKavexFieldPrivate);
    KX_METHOD(Awake)
    KX_METHOD(OnDestroy)
KX_END()
