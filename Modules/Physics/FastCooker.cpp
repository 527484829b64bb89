/*
 * Builds a cooking object from a copy of the main one's parameters and owns it until Release or
 * the next Create.
 */
#include "Modules/Physics/FastCooker.h"
#include <new>
#include "Modules/Physics/MeshCreation.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kFastCookerFile[] = "Modules/Physics/FastCooker";
} // namespace

void FastCooker::Create(PhysicsKit::Foundation* foundation)
{
    // Frees an earlier object first, so repeated calls do not leak, and a null foundation also
    // ends with none.
    Release();
    if (!foundation)
    {
        SubmitLogEntry(MakeLogEntry("Could not initialize FastCooker because PxFoundation is null.", kLogModeWarningWithFileLine, kFastCookerFile,
                                    __LINE__));
        return;
    }
    PhysicsKit::CookingParams params = GetPhysicsCooking().GetParams();
    params.meshCookingHint = PhysicsKit::MeshCookingHint::kCookingPerformance;
    void* memory = AllocateMemory(sizeof(PhysicsKit::Cooking), alignof(PhysicsKit::Cooking), kMemPhysics, 0, kFastCookerFile, __LINE__);
    m_Cooking = new (memory) PhysicsKit::Cooking(params, &foundation->GetErrorCallback());
}

void FastCooker::Release()
{
    if (!m_Cooking)
        return;
    // Placement new needs this explicit destructor call before the memory goes back under the
    // label it was allocated with.
    m_Cooking->~Cooking();
    FreeMemory(m_Cooking, kMemPhysics);
    m_Cooking = nullptr;
}
