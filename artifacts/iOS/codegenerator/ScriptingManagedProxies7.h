#pragma once
// Managed class proxies of the AR, InputLegacy, QuarnAnalytics, Video
// module assemblies, in registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_7(P, G, N, F) \
    P(AR, QuarnEngine::XR::Tango, "QuarnEngine.XR.Tango", PoseData, 1) \
    P(InputLegacy, QuarnEngine, "QuarnEngine", SendMouseEvents, 8) \
    P(QuarnAnalytics, QuarnEngine::Analytics, "QuarnEngine.Analytics", AnalyticsSessionInfo, 8) \
    P(QuarnAnalytics, QuarnEngine::Analytics, "QuarnEngine.Analytics", AnalyticsSessionState, 1) \
    P(QuarnAnalytics, QuarnEngine::Analytics, "QuarnEngine.Analytics", ContinuousEvent, 8) \
    P(QuarnAnalytics, QuarnEngine, "QuarnEngine", RemoteConfigSettings, 8) \
    P(QuarnAnalytics, QuarnEngine, "QuarnEngine", RemoteSettings, 8) \
    N(QuarnAnalytics, QuarnEngine, RemoteConfigSettingsHelper, Tag, 1) \
    P(Video, QuarnEngine::Experimental::Video, "QuarnEngine.Experimental.Video", VideoClipPlayable, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", Video3DLayout, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoAspectRatio, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoAudioOutputMode, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoClip, 8) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoPlayer, 8) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoRenderMode, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoSource, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoTimeReference, 1) \
    P(Video, QuarnEngine::Video, "QuarnEngine.Video", VideoTimeSource, 1) \
    P(Video, QuarnEngineInternal::Video, "QuarnEngineInternal.Video", VideoError, 1) \
    P(Video, QuarnEngineInternal::Video, "QuarnEngineInternal.Video", VideoPixelFormat, 1) \
    P(Video, QuarnEngineInternal::Video, "QuarnEngineInternal.Video", VideoPlayback, 8) \
    P(Video, QuarnEngineInternal::Video, "QuarnEngineInternal.Video", VideoPlaybackMgr, 8)

QUARN_MANAGED_PROXIES_7(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies7Count = 0 QUARN_MANAGED_PROXIES_7(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
