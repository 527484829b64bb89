#pragma once
// The realtime global-illumination switches of the loaded scenes' lightmap
// settings, and the two yes-or-no questions asked before any realtime GI
// work. Main thread only: render jobs read the copy that their renderer
// scene holds in its lightmap settings block.
#include <cstdint>

struct GISettings
{
    static constexpr int32_t kVersion = 2;
    static const char* GetTypeString() { return "GISettings"; }
    // Defined where the lightmap settings are transferred.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Milliseconds the GI runtime may spend per update; not serialized.
    uint32_t m_UpdateBudgetMilliseconds = 8;
    // Not serialized and read by no query here.
    float m_RuntimeScale = 1.0f;
    float m_BounceScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    // 0: the realtime GI also lights the environment.
    uint32_t m_EnvironmentLightingMode = 0;
    float m_IndirectOutputScale = 1.0f;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

// The current lightmap settings' record, their shared block made private
// first: a holder of the old block (a renderer scene) keeps what it saw.
GISettings& GetGISettings();

// Both ask the active render pipeline whether it supports realtime bake
// type 4 on every call, before looking at the flags; no answer counts as no.
bool IsRealtimeGIEnabled(const GISettings& settings);
// Also needs the environment mode 0 or baked lightmaps off.
bool IsRealtimeEnvironmentLightingEnabled(const GISettings& settings);
