#pragma once
// Managed class proxies of the IMGUI, ParticleSystem, Physics,
// TextRendering module assemblies, in registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

#define QUARN_MANAGED_PROXIES_3(P, G, N, F) \
    P(IMGUI, QuarnEngine, "QuarnEngine", Event, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUI, 8) \
    F(IMGUI, QuarnEngine, "QuarnEngine", GUIContent, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUILayoutEntry, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUILayoutGroup, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUIScrollGroup, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUISkin, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUIStyle, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUITargetAttribute, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", GUIUtility, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", ScrollViewState, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", SliderState, 8) \
    P(IMGUI, QuarnEngine, "QuarnEngine", TextEditor, 8) \
    P(ParticleSystem, QuarnEngine, "QuarnEngine", ParticleCollisionEvent, 1) \
    P(ParticleSystem, QuarnEngine, "QuarnEngine", ParticleSystem, 8) \
    P(ParticleSystem, QuarnEngine, "QuarnEngine", ParticleSystemRenderer, 8) \
    P(ParticleSystem, QuarnEngine, "QuarnEngine", ParticleSystemVertexStream, 1) \
    N(ParticleSystem, QuarnEngine, ParticleSystem, Particle, 1) \
    P(Physics, QuarnEngine, "QuarnEngine", Collider, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", BoxCollider, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", CapsuleCollider, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", Collision, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", ContactPoint, 1) \
    P(Physics, QuarnEngine, "QuarnEngine", ControllerColliderHit, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", MeshCollider, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", Physics, 8) \
    P(Physics, QuarnEngine, "QuarnEngine", RaycastHit, 1) \
    P(Physics, QuarnEngine, "QuarnEngine", SphereCollider, 8) \
    P(TextRendering, QuarnEngine, "QuarnEngine", CharacterInfo, 1) \
    P(TextRendering, QuarnEngine, "QuarnEngine", Font, 8) \
    P(TextRendering, QuarnEngine, "QuarnEngine", TextGenerator, 8) \
    P(TextRendering, QuarnEngine, "QuarnEngine", UICharInfo, 1) \
    P(TextRendering, QuarnEngine, "QuarnEngine", UILineInfo, 1) \
    P(TextRendering, QuarnEngine, "QuarnEngine", UIVertex, 1)

QUARN_MANAGED_PROXIES_3(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies3Count = 0 QUARN_MANAGED_PROXIES_3(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
