// QuarnEngine.Networking.PlayerSlot: construction over a player object and
// its text form.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GameObject;

namespace
{
constexpr const char* kMissing = "null";

KavexClass* IdentityClass()
{
    KavexImage* image = KavexFindImage(kNetworkingImage);
    return image ? KavexClassFromName(image, "QuarnEngine.Networking", "NetworkIdentity") : nullptr;
}
} // namespace

PlayerSlot* PlayerSlot::New(GameObject* gameObject, int16_t id)
{
    PlayerSlot* slot = New(id);
    KavexGCWriteBarrier(&slot->m_GameObject, static_cast<KavexObject*>(gameObject));
    if (KavexClass* identity = gameObject ? IdentityClass() : nullptr)
        KavexGCWriteBarrier(&slot->m_Identity,
                            static_cast<KavexObject*>(QuarnEngine::GetComponentOfType(gameObject, static_cast<KavexTypeObject*>(KavexClassGetSystemType(identity)))));
    return slot;
}

std::string PlayerSlot::Describe() const
{
    std::string identity = kMissing;
    if (m_Identity)
    {
        if (KavexMethod* netId = QuarnEngine::CoreFindDeclaredMethod(KavexObjectGetClass(m_Identity), "get_netId", 0))
        {
            KavexObject* exception = nullptr;
            if (KavexObject* boxed = KavexRuntimeInvoke(netId, m_Identity, nullptr, &exception); boxed && !exception)
                identity = std::to_string(*static_cast<const uint32_t*>(KavexObjectUnbox(boxed)));
        }
    }
    std::string name = kMissing;
    if (m_GameObject)
    {
        static const KavexInternalCallSite<KavexString*(QuarnEngine::Object*)> nameOf(&gKavexClassSlot<QuarnEngine::Object>, "GetName", 1);
        name = CorlibStringToUTF8(nameOf(static_cast<QuarnEngine::Object*>(m_GameObject)));
    }
    return "PlayerController {playerControllerId:" + std::to_string(m_PlayerControllerId) + " netId:" + identity + " gameObject:" + name + "}";
}

KavexString* PlayerSlot::ToString()
{
    return CorlibStringFromUTF8(Describe());
}
