#pragma once
// Two passes that draw objects without lighting, each over a list of render
// objects or over every node of a culled scene: the depth pass draws every
// opaque object with its shadow-caster pass into the active depth target;
// the replacement pass draws objects with a replacement shader whose
// sub-shaders are matched to them by a tag ("RenderType" for the
// depth-normals texture). Entries are built and sorted (in a job) on the
// calling thread and drawn by the device's asynchronous jobs.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
struct ReplacementShaderContext;
struct ShaderPassContext;
struct SharedRendererScene;

// Nothing for an empty list. The list's nodes are those of the scene.
// replacement: the shader drawn instead of the materials' (null none) and
// the tag its sub-shaders are matched by (0 none: its first sub-shader).
void RenderDepthPassForList(const dynamic_array<RenderObjectData>& list, SharedRendererScene& scene, const ReplacementShaderContext& replacement,
                            bool forbidDynamicBatching, const ShaderPassContext& passContext);
// Nothing when the scene has no nodes.
void RenderDepthPassForScene(SharedRendererScene& scene, const ReplacementShaderContext& replacement, bool forbidDynamicBatching,
                             const ShaderPassContext& passContext);

// Every pass of the replacement sub-shader matched to each object by the
// tag (an empty name: every object with the first sub-shader). Nothing
// without a replacement shader.
void RenderReplacementPassForList(const dynamic_array<RenderObjectData>& list, SharedRendererScene& scene, Shader* replacementShader,
                                  const char* tagName, const ShaderPassContext& passContext);
void RenderReplacementPassForScene(SharedRendererScene& scene, Shader* replacementShader, const char* tagName,
                                   const ShaderPassContext& passContext);
