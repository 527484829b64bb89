#pragma once
// The managed layouts of meshes, mesh filters and the renderer classes.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Mesh : Object {};
struct MeshFilter : Component {};
struct Renderer : Component {};
struct MeshRenderer : Renderer {};
} // namespace QuarnEngine
