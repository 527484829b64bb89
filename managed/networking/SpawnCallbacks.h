#pragma once
// What an application registers instead of a prefab: a callback that makes
// the object for a spawn message and one that disposes of it instead of
// destroying it; and the send settings record of a networked component.
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct SpawnHandler : System::MulticastDelegate
{
    GameObject* Invoke(const Vector3& position, const AssetHash& assetId);
};

struct UnspawnHandler : System::MulticastDelegate
{
    void Invoke(GameObject* spawned);
};

struct SendSettingsRecord : KavexObject
{
    int32_t channel;
    float sendInterval;

    static SendSettingsRecord* New();
};
} // namespace QuarnEngine::Networking
