/*
 * Routes the lookups of the framework's bundle and classes through one replaceable provider
 * pointer, falling back while it is null to a stateless provider that finds nothing.
 */
#include "Platform/Absent/GameKit.h"

namespace
{
class AbsentGameKit final : public GameKitProvider
{
public:
    bool LoadBundle(const char*) override { return false; }
    GameKitClass* FindClass(const char*) override { return nullptr; }
};

AbsentGameKit gAbsentGameKit;
GameKitProvider* gGameKitProvider = nullptr;
} // namespace

GameKitProvider& GetGameKitProvider()
{
    return gGameKitProvider ? *gGameKitProvider : gAbsentGameKit;
}

void SetGameKitProvider(GameKitProvider* provider)
{
    gGameKitProvider = provider;
}
