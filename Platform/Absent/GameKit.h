#pragma once
// The social framework is not on this system. The social module asks for its
// bundle and then for its classes by name through this seam; here the bundle
// is absent, so nothing is found. Tests install a provider of their own.

// One class of the framework; opaque to the module.
struct GameKitClass;

class GameKitProvider
{
public:
    virtual ~GameKitProvider() = default;
    // Finds the bundle at the path and loads it; false when there is none.
    virtual bool LoadBundle(const char* path) = 0;
    // The loaded bundle's class of that name, or null.
    virtual GameKitClass* FindClass(const char* name) = 0;
};

// The installed provider; the absent one unless a test installed another.
GameKitProvider& GetGameKitProvider();
// Installs a provider (not owned); null restores the absent one.
void SetGameKitProvider(GameKitProvider* provider);
