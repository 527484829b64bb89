// The network manager's server handlers over played connections: the input
// is transport events, as the listening host's target plays them, on a
// server whose handlers are the manager's (connect with the channel options,
// disconnect, ready, add player with and without the game's extra payload,
// remove player, error) and whose player template carries an identity.
// Nothing may read past what the transport delivered, and a player id from
// the wire never indexes outside the connection's players.
#include "fuzz/Support/FuzzNetworkScripts.h"
#include "fuzz/Support/PlayedNetworkTransport.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace
{
namespace Net = QuarnEngine::Networking;
namespace Played = PlayedNetworkTransport;

KavexMethod* gUpdate = nullptr;
// Kept by the handlers; a global, so the collector sees it.
Net::NetworkManager* gManager = nullptr;

KavexObject* NewPlayerTemplate(KavexManager* scripts)
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    AddNetworkScript(scripts, gameObject, "NetworkIdentity");
    gameObject->Activate();
    return static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(gameObject));
}

bool Start()
{
    if (!Played::Start())
        return false;
    KavexManager* scripts = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kNetworkingImage, 0}});
    if (!Net::ReplicationServer::Listen(0))
        return false;
    Played::gHost = Net::ReplicationServer::Instance()->m_Host;
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ReplicationServer>, "Update");
    KavexGCWriteBarrier(&gManager, Net::NetworkManager::New());
    KavexGCWriteBarrier(&gManager->m_PlayerObjectPrefab, NewPlayerTemplate(scripts));
    gManager->m_MaxPendingPackets = 8;
    gManager->m_FragmentLargeMessages = false;
    gManager->RegisterServerHandlers();
    return true;
}

// The player objects the input made go with it, spawned or not, so runs
// stay the same size.
void DestroyPlayerCopies()
{
    static const KavexInternalCallSite<KavexArrayOf<QuarnEngine::Object*>*(KavexTypeObject*)> find(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                                    "FindObjectsOfType", 1);
    static const KavexInternalCallSite<void(QuarnEngine::Object*, bool)> destroy(&gKavexClassSlot<QuarnEngine::Object>, "DestroyImmediate", 2);
    KavexArrayOf<QuarnEngine::Object*>* found =
        find(reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<Net::NetworkIdentity>)));
    for (uintptr_t i = 0; found && i < found->Length(); ++i)
    {
        KavexObject* gameObject = static_cast<Net::NetworkIdentity*>(static_cast<KavexObject*>((*found)[i]))->gameObject();
        if (gameObject != gManager->m_PlayerObjectPrefab && Net::NetworkObjectAlive(gameObject))
            destroy(static_cast<QuarnEngine::Object*>(gameObject), false);
    }
    Net::ReplicationServer::ClearObjects();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    Played::Play(data, size, gUpdate, nullptr);
    DestroyPlayerCopies();
    return 0;
}
