#pragma once
// Managed class proxies of the Accessibility, Audio, Director, TextCore,
// Tilemap, UI, VR module assemblies, in registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_2(P, G, N, F) \
    P(Accessibility, QuarnEngine::Accessibility, "QuarnEngine.Accessibility", VisionUtility, 8) \
    P(Audio, QuarnEngine::Audio, "QuarnEngine.Audio", AudioClipPlayable, 1) \
    P(Audio, QuarnEngine::Audio, "QuarnEngine.Audio", AudioMixerPlayable, 1) \
    P(Audio, QuarnEngine::Audio, "QuarnEngine.Audio", AudioPlayableOutput, 1) \
    P(Audio, QuarnEngine, "QuarnEngine", AudioClip, 8) \
    P(Audio, QuarnEngine, "QuarnEngine", AudioSettings, 8) \
    P(Audio, QuarnEngine, "QuarnEngine", WebCamDevice, 1) \
    P(Audio, QuarnEngine::Experimental::Audio, "QuarnEngine.Experimental.Audio", AudioSampleProvider, 8) \
    P(Director, QuarnEngine::Playables, "QuarnEngine.Playables", PlayableDirector, 8) \
    P(TextCore, QuarnEngine::TextCore, "QuarnEngine.TextCore", FaceInfo, 1) \
    P(TextCore, QuarnEngine::TextCore, "QuarnEngine.TextCore", Glyph, 8) \
    P(TextCore, QuarnEngine::TextCore, "QuarnEngine.TextCore", GlyphMetrics, 1) \
    P(TextCore, QuarnEngine::TextCore, "QuarnEngine.TextCore", GlyphRect, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphAdjustmentRecord, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphLoadFlags, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphMarshallingStruct, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphPackingMode, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphPairAdjustmentRecord, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphRenderMode, 1) \
    P(TextCore, QuarnEngine::TextCore::LowLevel, "QuarnEngine.TextCore.LowLevel", GlyphValueRecord, 1) \
    P(Tilemap, QuarnEngine::Tilemaps, "QuarnEngine.Tilemaps", ITilemap, 8) \
    P(Tilemap, QuarnEngine::Tilemaps, "QuarnEngine.Tilemaps", TileBase, 8) \
    P(Tilemap, QuarnEngine::Tilemaps, "QuarnEngine.Tilemaps", Tile, 8) \
    P(Tilemap, QuarnEngine::Tilemaps, "QuarnEngine.Tilemaps", TileAnimationData, 1) \
    P(Tilemap, QuarnEngine::Tilemaps, "QuarnEngine.Tilemaps", TileData, 1) \
    P(UI, QuarnEngine, "QuarnEngine", Canvas, 8) \
    P(VR, QuarnEngine::XR, "QuarnEngine.XR", XRDevice, 8)

QUARN_MANAGED_PROXIES_2(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies2Count = 0 QUARN_MANAGED_PROXIES_2(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
