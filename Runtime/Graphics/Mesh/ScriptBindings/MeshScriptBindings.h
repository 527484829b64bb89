#pragma once
// The native bodies of QuarnEngine.Mesh and QuarnEngine.MeshFilter. `this`
// is read through the guarded holder, so a null or destroyed wrapper raises
// NullReferenceException; the mesh's own checks log and change nothing.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace MeshScriptBindings
{
// A new engine mesh bound to the wrapper.
void Internal_Create(ScriptingObjectPtr self);
// The sub-mesh's indices as a new Int32[], empty (and logged) out of range.
ScriptingArrayPtr GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex);
// Sub-mesh -1 first makes the mesh one sub-mesh and then means sub-mesh 0.
void SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices, int32_t count,
                    bool calculateBounds, int32_t baseVertex);
void PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel);
bool HasChannel(ScriptingObjectPtr self, int32_t channel);
void SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                            ScriptingArrayPtr values, int32_t count);
// A new array of vertex-count elements: colours for channel 3, else Vector2,
// Vector3 or Vector4 by dimension (null for another dimension).
ScriptingArrayPtr GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension);
bool get_canAccess(ScriptingObjectPtr self);
int32_t get_subMeshCount(ScriptingObjectPtr self);
void ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout);
void RecalculateBoundsImpl(ScriptingObjectPtr self);
void RecalculateNormalsImpl(ScriptingObjectPtr self);

// Both store the mesh (null for none) without copying it.
void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
} // namespace MeshScriptBindings
