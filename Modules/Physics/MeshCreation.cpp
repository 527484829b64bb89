/*
 * Turns render meshes into kit meshes or cooked bytes, and cooked bytes back into kit meshes. Each
 * cooking path first extracts points and triangles into temporary arrays, applies the matrix if
 * asked, and hands the kit descriptions that point into those arrays. All cooking goes through one
 * shared object whose parameters are state common to every caller. Functions that need other
 * parameters therefore install them for a scope and have the old ones restored on the way out.
 */
#include "Modules/Physics/MeshCreation.h"
#include <cstring>
#include "Modules/Physics/ExtractDataFromMesh.h"
#include "Modules/Physics/MemoryStream.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

namespace MeshCreationInternals
{
const char kMeshCreationSourceFile[] = "Modules/Physics/MeshCreation";

void LogConvexFailure(const Mesh& mesh, PhysicsKit::ConvexCookingResult result)
{
    // This text stands when cooking failed but the result still says success, and for any value
    // the switch does not list.
    const char* reason = "Unexpected error happened.";
    switch (result)
    {
        case PhysicsKit::ConvexCookingResult::kZeroAreaTestFailed:
            reason = "Couldn't pick 4 vertices that don't form a single zero-area triangle.";
            break;
        case PhysicsKit::ConvexCookingResult::kPolygonsLimitReached:
            reason = "Reached the maximum polygons limit (256). Consider simplifying your mesh.";
            break;
        case PhysicsKit::ConvexCookingResult::kFailure:
            reason = "An internal unspecified error has occured that could mean the Quickhull algorithm found the input mesh topologically "
                     "challenging. ";
            break;
        case PhysicsKit::ConvexCookingResult::kSuccess:
            break;
    }
    const core::string message = core::string("Failed to create Convex Mesh from source mesh \"") + mesh.GetName() + "\". " + reason;
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kMeshCreationSourceFile, __LINE__);
    entry.instanceID = mesh.GetInstanceID();
    SubmitLogEntry(entry);
}

// The mesh's points and triangles, multiplied by the matrix when the flags ask.
struct CookingInput
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<uint32_t> indices{kMemTempAlloc};

    // False means the mesh's data could not be extracted; callers then stop before reaching the
    // kit. The matrix is read only when a flag is set.
    bool Extract(const Mesh& mesh, const Matrix3x3f& matrix, int32_t transformFlags, bool skipWelding)
    {
        // The remap table is required by the extraction but not used afterwards.
        dynamic_array<uint32_t> remap(kMemTempAlloc);
        if (!ExtractDataFromMesh(mesh, positions, indices, remap, skipWelding))
            return false;
        if (transformFlags != 0)
        {
            for (Vector3f& position : positions)
                position = matrix.MultiplyVector3(position);
        }
        return true;
    }
    PhysicsKit::ConvexMeshDesc Convex() const
    {
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = reinterpret_cast<const PhysicsKit::Vec3*>(positions.data());
        desc.pointCount = static_cast<uint32_t>(positions.size());
        return desc;
    }
    PhysicsKit::TriangleMeshDesc Triangles(int32_t transformFlags) const
    {
        PhysicsKit::TriangleMeshDesc desc;
        desc.points = reinterpret_cast<const PhysicsKit::Vec3*>(positions.data());
        desc.pointCount = static_cast<uint32_t>(positions.size());
        desc.triangles = indices.data();
        // Three indices make a triangle, so 36 indices give 12.
        desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        // Only the winding bit matters here: flags of 1 multiply the points and keep the winding,
        // flags of 4 multiply them and flip it.
        desc.flags = (transformFlags & kMeshTransformFlipWinding) ? PhysicsKit::kTriangleMeshFlipNormals : 0u;
        return desc;
    }
};

// Installs parameters on the cooking object and puts its own back when it goes.
class ScopedCookingParams
{
public:
    // The old parameters are saved in the initialiser, before the body replaces them.
    explicit ScopedCookingParams(const PhysicsKit::CookingParams& params) : m_Saved(GetPhysicsCooking().GetParams())
    {
        GetPhysicsCooking().SetParams(params);
    }
    ~ScopedCookingParams() { GetPhysicsCooking().SetParams(m_Saved); }
    // A copy would restore the saved parameters a second time, at a moment nobody chose.
    ScopedCookingParams(const ScopedCookingParams&) = delete;
    ScopedCookingParams& operator=(const ScopedCookingParams&) = delete;

private:
    PhysicsKit::CookingParams m_Saved;
};
} // namespace MeshCreationInternals

using namespace MeshCreationInternals;

// The reinterpret_casts in CookingInput read the engine's vectors as the kit's, which fails if the
// sizes differ.
static_assert(sizeof(Vector3f) == sizeof(PhysicsKit::Vec3), "positions pass to the kit as they are");

// Built on the first call, so the kit's globals must be available by then.
PhysicsKit::Cooking& GetPhysicsCooking()
{
    static PhysicsKit::Cooking cooking(PhysicsKit::CookingParams{}, &GetPhysicsKitGlobals());
    return cooking;
}

// Writes the cooked form under whatever parameters are in place. Engine welding is not skipped on
// this path. For a triangle mesh the kit's own result is returned, and nothing is logged here if
// it fails.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix3x3f& matrix, int32_t transformFlags, PhysicsKit::OutputStream& stream)
{
    CookingInput input;
    if (!input.Extract(mesh, matrix, transformFlags, false))
        return false;
    if (!convex)
        return GetPhysicsCooking().CookTriangleMesh(input.Triangles(transformFlags), stream);
    PhysicsKit::ConvexCookingResult result = PhysicsKit::ConvexCookingResult::kSuccess;
    if (GetPhysicsCooking().CookConvexMesh(input.Convex(), stream, &result))
        return true;
    LogConvexFailure(mesh, result);
    return false;
}

// The caller receives the kit mesh and has to release it. Null means that extraction or cooking
// failed; of these, only a failed convex hull is logged here.
PhysicsKit::KitMesh* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix3x3f& matrix, int32_t transformFlags, bool skipWelding)
{
    CookingInput input;
    if (!input.Extract(mesh, matrix, transformFlags, skipWelding))
        return nullptr;
    if (!convex)
        return GetPhysicsCooking().CreateTriangleMesh(input.Triangles(transformFlags));
    PhysicsKit::ConvexCookingResult result = PhysicsKit::ConvexCookingResult::kSuccess;
    PhysicsKit::ConvexMesh* hull = GetPhysicsCooking().CreateConvexMesh(input.Convex(), &result);
    if (!hull)
        LogConvexFailure(mesh, result);
    return hull;
}

// Starts from the current parameters, so settings the options do not cover stay as they are. The
// default 14 is 2 + 4 + 8: faster simulation, cleaning on, engine welding skipped. Options of 0
// give faster cooking, no cleaning, and engine welding.
PhysicsKit::KitMesh* CreateKitMeshWithOptions(const Mesh& mesh, bool convex, int32_t options, const Matrix3x3f& matrix, int32_t transformFlags)
{
    PhysicsKit::CookingParams params = GetPhysicsCooking().GetParams();
    params.meshCookingHint = (options & kMeshCookForFasterSimulation) ? PhysicsKit::MeshCookingHint::kSimulationPerformance
                                                                      : PhysicsKit::MeshCookingHint::kCookingPerformance;
    // The option enables cleaning while the kit's field disables it, hence the inverted test.
    params.disableCleanMesh = (options & kMeshCookEnableCleaning) == 0;
    const ScopedCookingParams scope(params);
    // The mesh is created before `scope` is destroyed, so the cooking runs under the new
    // parameters.
    return CreateKitMeshFromMesh(mesh, convex, matrix, transformFlags, (options & kMeshCookSkipEngineWelding) != 0);
}

bool CookMeshToBytes(const Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes)
{
    PhysicsKit::CookingParams params = GetPhysicsCooking().GetParams();
    params.targetPlatform = 0;
    const ScopedCookingParams scope(params);
    // Starts with no capacity; the first write makes it grow.
    MemoryStream stream(nullptr, 0, kMemTempAlloc);
    Matrix3x3f identity;
    identity.SetIdentity();
    // With flags of 0 the matrix is not applied; the identity only fills the parameter.
    if (!CookMeshToStream(mesh, convex, identity, 0, stream))
    {
        bytes.clear_dealloc();
        return false;
    }
    // The new bytes need no initial value, since the copy overwrites all of them.
    bytes.resize_uninitialized(stream.GetSize());
    std::memcpy(bytes.data(), stream.GetData(), stream.GetSize());
    return true;
}

// `convex` must name the kind the bytes were cooked as, since it alone selects the reader.
PhysicsKit::KitMesh* CreateMeshFromCookedBytes(bool convex, const uint8_t* bytes, int32_t size)
{
    // Testing for a positive size first keeps a negative one from becoming a huge unsigned length
    // in the cast below.
    if (!bytes || size <= 0)
    {
        GetPhysicsKitGlobals().ReportError(PhysicsKit::kErrorInvalidParameter, "Cooked mesh data is empty.", kMeshCreationSourceFile, __LINE__);
        return nullptr;
    }
    // Laid over the caller's bytes without a copy, so they must stay valid until the read returns.
    MemoryStream stream(bytes, static_cast<uint32_t>(size), kMemPhysics);
    if (convex)
        return PhysicsKit::ReadCookedConvexMesh(stream, &GetPhysicsKitGlobals());
    return PhysicsKit::ReadCookedTriangleMesh(stream, &GetPhysicsKitGlobals());
}
