// The physics manager's fast cooker: made from the kit's foundation with the
// main cooking object's parameters tuned for cooking speed; without a
// foundation a warning and nothing.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Physics/FastCooker.h"
#include "Modules/Physics/MeshCreation.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace FastCookerTests
{
class FastCookerTest : public ObjectModelTest
{
};

TEST_F(FastCookerTest, TheManagersCookerTakesTheMainParametersForCookingSpeedAndWithoutAFoundationThereIsOnlyAWarning)
{
    ScopedLogCapture log;
    FastCooker missing;
    missing.Create(nullptr);
    EXPECT_EQ(missing.GetCooking(), nullptr);
    EXPECT_EQ(log.CountContaining("Could not initialize FastCooker because PxFoundation is null."), 1u);

    ASSERT_NE(GetPhysicsKitGlobals().foundation, nullptr);
    PhysicsManager* manager = NewRegisteredObject<PhysicsManager>();
    const PhysicsKit::Cooking* cooking = manager->GetFastCooker().GetCooking();
    ASSERT_NE(cooking, nullptr);
    const PhysicsKit::CookingParams& main = GetPhysicsCooking().GetParams();
    EXPECT_EQ(main.meshCookingHint, PhysicsKit::MeshCookingHint::kSimulationPerformance);
    EXPECT_EQ(cooking->GetParams().meshCookingHint, PhysicsKit::MeshCookingHint::kCookingPerformance);
    EXPECT_EQ(cooking->GetParams().disableCleanMesh, main.disableCleanMesh);
    EXPECT_EQ(cooking->GetParams().targetPlatform, main.targetPlatform);

    // It cooks: a hull of a cube's corners.
    std::vector<PhysicsKit::Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    PhysicsKit::ConvexMeshDesc desc;
    desc.points = corners.data();
    desc.pointCount = static_cast<uint32_t>(corners.size());
    PhysicsKit::ConvexMesh* hull = cooking->CreateConvexMesh(desc);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVertexCount(), 8u);
    hull->Release();
    EXPECT_EQ(log.Count(), 1u);
    // The manager releases its cooker when it goes.
    DestroyObjectUnchecked(manager, 0);
}
} // namespace FastCookerTests
