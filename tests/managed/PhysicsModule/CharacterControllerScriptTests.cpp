// The character controller as scripts reach it: Move and velocity through
// the internal calls, and a script's "OnControllerColliderHit" given the
// ControllerColliderHit of each contact.
#include <gtest/gtest.h>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "tests/managed/PhysicsModule/PhysicsManagedTest.h"

namespace CharacterControllerScriptTests
{
// What the watcher saw of the last hit, and how many it saw.
struct SeenHit
{
    // The order of these fields matters: the watcher fills the struct by position.
    QuarnEngine::CharacterController* controller = nullptr;
    QuarnEngine::Collider* collider = nullptr;
    QuarnEngine::Vector3 point{};
    QuarnEngine::Vector3 normal{};
    QuarnEngine::Vector3 moveDirection{};
    float moveLength = 0.0f;
    // Starts at -1 so that the 0 a delivered hit carries can be told from no hit at all.
    int32_t flag = -1;
};
// Globals carry the result out because the test attaches the watcher by class name and never holds
// a pointer to its instance. SetUp resets both, or one test's hits would count in the next.
SeenHit gSeen;
int32_t gSeenCount = 0;

struct ControllerHitWatcher : QuarnEngine::KavexBehaviour
{
    void OnControllerColliderHit(QuarnEngine::ControllerColliderHit* hit)
    {
        // Counted apart from the copy, since gSeen keeps only the last hit and could not show that
        // a contact was reported twice.
        ++gSeenCount;
        // Copies the values out during the call instead of keeping the hit pointer, so the checks
        // do not depend on the hit object after the message returns.
        gSeen = {hit->get_controller(), hit->get_collider(), hit->get_point(),      hit->get_normal(),
                 hit->get_moveDirection(), hit->get_moveLength(), hit->m_Flag};
    }
};

class CharacterControllerScriptTest : public PhysicsManagedTest
{
protected:
    void SetUp() override
    {
        PhysicsManagedTest::SetUp();
        gSeen = {};
        gSeenCount = 0;
    }
    // Puts a ControllerHitWatcher on the game object the way a user script gets there: a
    // KavexScript names the class, and a KavexBehaviour is given that script.
    void AddWatcher(GameObject& gameObject)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        // Class name, namespace and image have to equal those in the KX_CLASS entry at the end of
        // the file, since the class is looked up by them.
        script->Init(core::string(), core::string("ControllerHitWatcher"), core::string("PhysicsModuleTests"), core::string(kPhysicsTestScriptsImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        // Done last, when the script is loaded and listed with the manager and the behaviour
        // already has a game object.
        behaviour->SetScript(script);
    }
};

TEST_F(CharacterControllerScriptTest, AMoveFromAScriptLandsAndItsWatcherHearsTheGroundWithTheControllerAndTheCollider)
{
    // Centred at y -0.5 with a height of 1, the ground has its top face at y 0, which is where the
    // contact point is expected.
    BoxCollider* ground = NewAt<BoxCollider>(Vector3f(0.0f, -0.5f, 0.0f));
    ground->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    ::CharacterController* native = NewAt<::CharacterController>(Vector3f(0.0f, 1.5f, 0.0f));
    AddWatcher(native->GetGameObject());
    auto* controller = Script<QuarnEngine::CharacterController>(native);

    // The whole path runs inside this one call: the script's Move, the native sweep onto the
    // ground, and the message to the watcher, so gSeen can be read right after it.
    EXPECT_EQ(controller->Move({0.0f, -1.0f, 0.0f}), QuarnEngine::kCollisionFlagsBelow);
    const QuarnEngine::Vector3 velocity = controller->get_velocity();
    EXPECT_EQ(velocity.y, native->GetVelocity().y);
    EXPECT_LT(velocity.y, 0.0f);
    ASSERT_EQ(gSeenCount, 1);
    EXPECT_EQ(gSeen.controller, controller);
    EXPECT_EQ(gSeen.collider, Script<QuarnEngine::Collider>(ground));
    EXPECT_NEAR(gSeen.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(gSeen.point.y, 0.0f, 1e-2f);
    // The hit reports the requested motion as direction and length: (0, -1, 0) gives -1 on y and a
    // length of 1, even though the ground stops the controller.
    EXPECT_EQ(gSeen.moveDirection.y, -1.0f);
    EXPECT_NEAR(gSeen.moveLength, 1.0f, 1e-6f);
    EXPECT_EQ(gSeen.flag, 0);

    // Without a controller (deactivated) a move changes nothing.
    native->GetGameObject().Deactivate(0);
    // The sideways move would otherwise be free to run; None and an unchanged count of 1 show that
    // neither motion nor message came of it.
    EXPECT_EQ(controller->Move({1.0f, 0.0f, 0.0f}), QuarnEngine::kCollisionFlagsNone);
    EXPECT_EQ(gSeenCount, 1);
}
} // namespace CharacterControllerScriptTests

using namespace CharacterControllerScriptTests;

KX_CLASS(kPhysicsTestScriptsImage, "PhysicsModuleTests", "ControllerHitWatcher", ControllerHitWatcher, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    // Exposes the method under its own name, by which the message finds it.
    KX_METHOD(OnControllerColliderHit)
KX_END()
