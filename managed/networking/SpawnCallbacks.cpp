// QuarnEngine.Networking.SpawnHandler, UnspawnHandler and SendSettingsRecord.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/SpawnCallbacks.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

QuarnEngine::GameObject* SpawnHandler::Invoke(const Vector3& position, const AssetHash& assetId)
{
    // Value types go into the argument array as addresses of their storage. The local copies
    // supply writable addresses without casting away the caller's const.
    Vector3 at = position;
    AssetHash hash = assetId;
    void* values[] = {&at, &hash};
    // The cast checks nothing, so the result must be a GameObject reference or null.
    return reinterpret_cast<GameObject*>(CorlibDelegateInvoke(this, values));
}

void UnspawnHandler::Invoke(GameObject* spawned)
{
    // An object reference goes into the array as the pointer itself, not as the address of the
    // variable.
    void* values[] = {spawned};
    CorlibDelegateInvoke(this, values);
}

namespace
{
constexpr float kDefaultSendInterval = 0.1f;

struct SpawnHandlerMembers : SpawnHandler
{
    // Takes both arguments by value, so the registered Invoke has by-value parameters, while C++
    // callers keep the const references.
    QuarnEngine::GameObject* Call(QuarnEngine::Vector3 position, AssetHash assetId) { return SpawnHandler::Invoke(position, assetId); }
};

struct SendSettingsRecordMembers : SendSettingsRecord
{
    void ctor()
    {
        channel = 0;
        sendInterval = kDefaultSendInterval;
    }
};
} // namespace

SendSettingsRecord* SendSettingsRecord::New()
{
    // The constructor is run by hand on the new object, so a record made from C++ starts like one
    // made through the registered .ctor: channel 0 and interval 0.1.
    auto* record = static_cast<SendSettingsRecord*>(KavexObjectNew(gKavexClassSlot<SendSettingsRecord>));
    static_cast<SendSettingsRecordMembers*>(record)->ctor();
    return record;
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SpawnHandler", SpawnHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registers Call, not SpawnHandler::Invoke, under the name Invoke.
    kx.Method<&SpawnHandlerMembers::Call>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "UnspawnHandler", UnspawnHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "SendSettingsRecord", SendSettingsRecord, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&SendSettingsRecordMembers::ctor>(".ctor");
    KX_FIELD(channel)
    KX_FIELD(sendInterval)
KX_END()
