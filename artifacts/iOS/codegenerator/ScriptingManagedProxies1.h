#pragma once
// Managed class proxies of the Terrain, UIElements module assemblies, in
// registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_1(P, G, N, F) \
    P(Terrain, QuarnEngine, "QuarnEngine", DetailPrototype, 8) \
    P(Terrain, QuarnEngine, "QuarnEngine", PatchExtents, 1) \
    P(Terrain, QuarnEngine, "QuarnEngine", SplatPrototype, 8) \
    P(Terrain, QuarnEngine, "QuarnEngine", Terrain, 8) \
    P(Terrain, QuarnEngine, "QuarnEngine", TerrainData, 8) \
    P(Terrain, QuarnEngine, "QuarnEngine", TerrainLayer, 8) \
    P(Terrain, QuarnEngine, "QuarnEngine", TreeInstance, 1) \
    P(Terrain, QuarnEngine, "QuarnEngine", TreePrototype, 8) \
    P(Terrain, QuarnEngine::Experimental::TerrainAPI, "QuarnEngine.Experimental.TerrainAPI", TerrainCallbacks, 8) \
    P(Terrain, QuarnEngine::Experimental::TerrainAPI, "QuarnEngine.Experimental.TerrainAPI", TerrainUtility, 8) \
    P(UIElements, QuarnEngine::UIElements::UIR, "QuarnEngine.UIElements.UIR", Utility, 8) \
    P(UIElements, QuarnEngine::Yoga, "QuarnEngine.Yoga", Native, 8)

QUARN_MANAGED_PROXIES_1(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies1Count = 0 QUARN_MANAGED_PROXIES_1(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
