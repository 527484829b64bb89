#pragma once
// A debugging aid beside a NetworkTransform: on clients a copy of a prefab
// follows the synchronized target (position, velocity, rotation) rather than
// the interpolated object, and each render draws a line from the object to
// its target and the current against the target facing.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/NetworkedBehaviour.h"

namespace QuarnEngine
{
struct Material;
} // namespace QuarnEngine

namespace QuarnEngine::Networking
{
struct NetworkTransform;

struct NetworkTransformVisualizer : NetworkedBehaviour
{
    GameObject* m_VisualizerPrefab;
    NetworkTransform* m_NetworkTransform;
    GameObject* m_Visualizer;

    // Shared by every visualizer; made on the first client start.
    static Material* s_LineMaterial;

    // Found by Shader.Find; it draws the vertices' own colours unlit.
    static constexpr const char* kLineShaderName = "Sprites/Default";
    static constexpr int32_t kLineMaterialHideFlags = 61;

    GameObject* get_visualizerPrefab() { return m_VisualizerPrefab; }
    void set_visualizerPrefab(GameObject* prefab);

    // The object starts on a client: the copy is made at the object's
    // position with the identity rotation.
    void StartVisualizer();
    // The object became the local player: an owner-driven object (or the
    // server's) shows no copy.
    void StopVisualizer();
    void OnDestroy();
    void FixedUpdate();
    void OnRenderObject();

    // Null (with a warning) when the line shader is missing.
    static Material* CreateLineMaterial();

private:
    // A copy exists and its NetworkTransform still lives.
    bool Following();
    // This side moves the object itself: the copy would only trail it.
    bool OwnerDriven();
    // The target rotation of the synced body (identity for other targets).
    Quaternion TargetRotation();
    void DestroyVisualizer();
};
} // namespace QuarnEngine::Networking
