// QuarnEngine.Networking.PlayerSlot: construction over a player object and
// its text form.
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

PlayerSlot* PlayerSlot::New(GameObject* gameObject, int16_t id)
{
    PlayerSlot* slot = New(id);
    KavexGCWriteBarrier(&slot->m_GameObject, static_cast<KavexObject*>(gameObject));
    if (gameObject)
        KavexGCWriteBarrier(&slot->m_Identity, static_cast<KavexObject*>(QuarnEngine::GetComponent<NetworkIdentity>(gameObject)));
    return slot;
}

std::string PlayerSlot::Describe() const
{
    const std::string identity = m_Identity ? static_cast<NetworkIdentity*>(m_Identity)->m_ObjectId.Text() : "null";
    return "PlayerController {playerControllerId:" + std::to_string(m_PlayerControllerId) + " netId:" + identity +
           " gameObject:" + NetworkObjectName(m_GameObject) + "}";
}

KavexString* PlayerSlot::ToString()
{
    return CorlibStringFromUTF8(Describe());
}
