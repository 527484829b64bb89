#pragma once
// Kit meshes made from render meshes: convex hulls or triangle meshes,
// straight into kit objects or into cooked bytes, under the cooking object's
// parameters; and kit meshes read back from cooked bytes.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
struct Matrix3x3f;
namespace PhysicsKit
{
class Cooking;
class KitMesh;
class OutputStream;
}

// Cooking options of mesh colliders and the collision cache.
enum MeshCookingOption : int32_t
{
    kMeshCookForFasterSimulation = 2,
    kMeshCookEnableCleaning = 4,
    // The engine welds no vertices itself (the kit's cleaning still merges equal points).
    kMeshCookSkipEngineWelding = 8,
};
constexpr int32_t kDefaultMeshCookingOptions = 14;

// Transform flags: 0 takes the vertices as they are; any bit multiplies
// them by the matrix; this bit also turns the triangles around.
constexpr int32_t kMeshTransformFlipWinding = 4;

// The module's cooking object; its parameters persist between calls.
PhysicsKit::Cooking& GetPhysicsCooking();

// Convex hull failures log which mesh could not be cooked and why.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix3x3f& matrix, int32_t transformFlags, PhysicsKit::OutputStream& stream);
PhysicsKit::KitMesh* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix3x3f& matrix, int32_t transformFlags, bool skipWelding);
// As CreateKitMeshFromMesh under parameters the options choose; the cooking
// object's own parameters are back in place afterwards.
PhysicsKit::KitMesh* CreateKitMeshWithOptions(const Mesh& mesh, bool convex, int32_t options, const Matrix3x3f& matrix, int32_t transformFlags);
// The cooked bytes of the mesh; false, the array emptied, on failure. The
// cooking object's parameters are back in place afterwards.
bool CookMeshToBytes(const Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes);
// Null, after one error, for bytes that are not a whole cooked mesh of the kind.
PhysicsKit::KitMesh* CreateMeshFromCookedBytes(bool convex, const uint8_t* bytes, int32_t size);
