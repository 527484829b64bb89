#pragma once
// The player and engine services that the engine entry functions call, as one
// table: the real services by default, a recording fake that fails on request
// in tests of the entry functions.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

class AsyncOperation;
class GfxDevice;
struct PlayerSettingsForPlatform;

struct PlayerServices
{
    void (*initializeRuntime)();
    void (*cleanupRuntime)();
    bool (*startScripting)(const char* dataFolder);
    bool (*initEngineNoGraphics)(const core::string& dataPath, const core::string& applicationPath);
    GfxDevice* (*initializeGfxDevice)();
    void (*destroyGfxDevice)();
    bool (*initEngineGraphics)();
    AsyncOperation* (*loadFirstScene)(bool async);
    void (*updatePreloading)();
    void (*loop)();
    void (*renderSplashFrame)(bool present);
    bool (*cleanup)(bool force);
    int32_t (*getPause)();
    void (*setPause)(int32_t state, bool notify);
    void (*setFocus)(bool focus, bool force);
    void (*lowMemory)();
    void (*setAbsoluteURL)(const char* url);
    int32_t (*getTargetFrameRate)();
    bool (*isQuitRequested)();
    bool (*isStopRequested)();
    bool (*getPlayerSettings)(PlayerSettingsForPlatform& out);
};

// The real services.
PlayerServices MakePlayerServices();
const PlayerServices& GetPlayerServices();
// Copied; null goes back to the real services.
void SetPlayerServicesForTests(const PlayerServices* services);
