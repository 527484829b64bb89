#pragma once
// Managed class proxies of the AI, AssetBundle, Cloth, Input module
// assemblies, in registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_6(P, G, N, F) \
    P(AI, QuarnEngine::AI, "QuarnEngine.AI", NavMesh, 8) \
    P(AI, QuarnEngine::AI, "QuarnEngine.AI", NavMeshBuildSource, 1) \
    P(AI, QuarnEngine::AI, "QuarnEngine.AI", NavMeshTriangulation, 1) \
    P(AssetBundle, QuarnEngine, "QuarnEngine", AssetBundleCreateRequest, 8) \
    P(AssetBundle, QuarnEngine, "QuarnEngine", AssetBundleRecompressOperation, 8) \
    P(AssetBundle, QuarnEngine, "QuarnEngine", AssetBundleRequest, 8) \
    P(AssetBundle, QuarnEngine, "QuarnEngine", BuildCompression, 1) \
    P(Cloth, QuarnEngine, "QuarnEngine", ClothSkinningCoefficient, 1) \
    P(Cloth, QuarnEngine, "QuarnEngine", ClothSphereColliderPair, 1) \
    P(Input, QuarnEngineInternal::Input, "QuarnEngineInternal.Input", NativeInputSystem, 8)

QUARN_MANAGED_PROXIES_6(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies6Count = 0 QUARN_MANAGED_PROXIES_6(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
