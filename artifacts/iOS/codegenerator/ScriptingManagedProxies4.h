#pragma once
// Managed class proxies of the AndroidJNI, Grid, QuarnWebRequest, VFX
// module assemblies, in registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_4(P, G, N, F) \
    P(AndroidJNI, QuarnEngine, "QuarnEngine", _AndroidJNIHelper, 8) \
    P(AndroidJNI, QuarnEngine, "QuarnEngine", AndroidJNIHelper, 8) \
    P(Grid, QuarnEngine, "QuarnEngine", GridLayout, 8) \
    P(QuarnWebRequest, QuarnEngine::Networking, "QuarnEngine.Networking", CertificateHandler, 8) \
    P(QuarnWebRequest, QuarnEngine::Networking, "QuarnEngine.Networking", DownloadHandler, 8) \
    P(QuarnWebRequest, QuarnEngine::Networking, "QuarnEngine.Networking", QuarnWebRequestAsyncOperation, 8) \
    P(QuarnWebRequest, QuarnEngineInternal, "QuarnEngineInternal", WebRequestUtils, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXEventAttribute, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXExpressionMesh, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXExpressionNoise, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXExpressionValues, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXManager, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXSpawnerCallbacks, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VFXSpawnerState, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VisualEffectObject, 8) \
    P(VFX, QuarnEngine::Experimental::VFX, "QuarnEngine.Experimental.VFX", VisualEffectAsset, 8)

QUARN_MANAGED_PROXIES_4(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies4Count = 0 QUARN_MANAGED_PROXIES_4(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
