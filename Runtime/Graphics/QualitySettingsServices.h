#pragma once
// The services a quality level is pushed into, one entry each. The defaults
// reach the textures, the LOD group manager, texture streaming and the screen;
// the preference store and the sprites rank above the graphics objects, so the
// engine's start-up fills those two entries (a null entry does nothing: the
// stored level stays, no sprite is refreshed). Tests install recording tables.
#include <cstdint>

struct QualitySettingsServices
{
    void (*setAnisotropicMode)(int32_t mode) = nullptr;
    // True when the value changed and the textures were reloaded.
    bool (*setTextureQuality)(int32_t level) = nullptr;
    // Sets both render-data refresh flags of every sprite.
    void (*refreshSprites)() = nullptr;
    // Both do nothing without a LOD group manager.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
    // Nothing without a streaming manager; a missing one answers -1 renderers.
    void (*setStreamingActive)(bool active) = nullptr;
    void (*setStreamingMemoryBudget)(float megabytes) = nullptr;
    int32_t (*getStreamingRenderersPerFrame)() = nullptr;
    void (*setStreamingRenderersPerFrame)(int32_t count) = nullptr;
    // Queues the screen's current resolution and mode again.
    void (*requestCurrentResolution)() = nullptr;
    // The VR device's settings-changed hook, when a device is registered.
    void (*notifyVRSettingsChanged)() = nullptr;
    // The stored level preference, or the fallback when there is no integer entry.
    int32_t (*readLevelPreference)(int32_t fallback) = nullptr;
};

// The table in force: the defaults until one is installed.
const QualitySettingsServices& GetQualitySettingsServices();
// The defaults of the graphics layer (no preference, no sprites).
QualitySettingsServices MakeDefaultQualitySettingsServices();
// Not copied: the table must outlive its installation; null restores the defaults.
void SetQualitySettingsServices(const QualitySettingsServices* services);
