// Where a system's emitter velocity comes from: the rigid body it moves with,
// asked through recording fakes of both physics interfaces, else its
// transform's motion.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/ParticleSystem/ParticleVelocitySource.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleVelocitySourceTests
{
using namespace ParticleSystemTestSupport;

// A physics module that records the bodies it is asked about and answers
// with its kinematic flag and velocity.
template <class Interface, class Velocity>
class FakeBodyPhysics : public Interface
{
public:
    // The answer is fixed at construction. The kinematic flag starts false, so a body counts as
    // moving until a test sets it.
    explicit FakeBodyPhysics(const Velocity& answer) : velocity(answer) {}
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    // Both queries log the body before they answer, so a body asked for its flag and its velocity
    // leaves two entries. The tests therefore read the first entry or whether there is one, and do
    // not count them.
    bool IsRigidbodyKinematic(const Component& body) const override
    {
        asked.push_back(&body);
        return kinematic;
    }
    Velocity GetRigidbodyVelocity(const Component& body) const override
    {
        asked.push_back(&body);
        return velocity;
    }
    bool kinematic = false;
    Velocity velocity;
    mutable std::vector<const Component*> asked;
};

// Registers both fakes as the process-wide physics modules for the length of a test. The update
// under test is not handed a module, so the fakes have to be in place before it runs.
class ParticleVelocitySourceTest : public ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        m_Saved3D = GetIPhysics();
        m_Saved2D = GetIPhysics2D();
        SetIPhysics(&physics3D);
        SetIPhysics2D(&physics2D);
    }
    void TearDown() override
    {
        // The fakes are members of the fixture and die with it, so the globals must stop pointing
        // at them first.
        SetIPhysics(m_Saved3D);
        SetIPhysics2D(m_Saved2D);
        ParticleWorldTest::TearDown();
    }

    // A system under a parent; the parent carries the bodies asked for.
    ParticleSystem* SystemUnderParent(bool body3D, bool body2D)
    {
        // The body pointers change only when their flag is set. A call without a 3D body leaves
        // rigidbody at the one from an earlier call, so compare it only where the flag was true.
        parent = NewSystem();
        if (body3D)
            parent->GetGameObject().AddComponentInternal(rigidbody = NewRegisteredObject<Rigidbody>());
        if (body2D)
            parent->GetGameObject().AddComponentInternal(rigidbody2D = NewRegisteredObject<Rigidbody2D>());
        parent->GetTransformPtr()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
        return NewSystem(parent->GetTransformPtr());
    }

    // The two answers differ in x and y, so the velocity in the state tells which module gave it.
    FakeBodyPhysics<IPhysics, Vector3f> physics3D{Vector3f(1.0f, 2.0f, 3.0f)};
    FakeBodyPhysics<IPhysics2D, Vector2f> physics2D{Vector2f(4.0f, 5.0f)};
    ParticleSystem* parent = nullptr;
    Rigidbody* rigidbody = nullptr;
    Rigidbody2D* rigidbody2D = nullptr;

private:
    IPhysics* m_Saved3D = nullptr;
    IPhysics2D* m_Saved2D = nullptr;
};

TEST_F(ParticleVelocitySourceTest, TheSourceIsTheFirstMovingBodyInTheParentsOrNone)
{
    struct Case
    {
        const char* name;
        bool body3D, body2D, kinematic3D, kinematic2D;
        bool taken;
        // Compared only when taken is true; in the other rows it has no effect.
        Vector3f velocity;
    };
    const Case cases[] = {
        {"a 3D body", true, false, false, false, true, {1, 2, 3}},
        {"the 3D body before the 2D one", true, true, false, false, true, {1, 2, 3}},
        {"a kinematic 3D body gives none, not the 2D one", true, true, true, false, false, {0, 0, 0}},
        {"a 2D body in the plane", false, true, false, false, true, {4, 5, 0}},
        {"a kinematic 2D body", false, true, false, true, false, {0, 0, 0}},
        {"no body", false, false, false, false, false, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        physics3D.kinematic = c.kinematic3D;
        physics2D.kinematic = c.kinematic2D;
        // The fakes live through the whole loop, so an entry from an earlier case would spoil the
        // emptiness check below.
        physics3D.asked.clear();
        physics2D.asked.clear();
        ParticleSystem* system = SystemUnderParent(c.body3D, c.body2D);
        UpdateParticleRigidbodyVelocitySource(*system, true);
        const ParticleSystemState& state = system->GetState();
        ASSERT_EQ(state.hasRigidbodyVelocity != 0, c.taken);
        if (c.body3D)
        {
            EXPECT_EQ(physics3D.asked.front(), rigidbody) << "the parent's body is asked";
        }
        // Empty is expected with a 3D body or without a 2D one. Row two has both, which gives
        // true, so no 2D query; the lone 2D body gives false, so at least one query.
        EXPECT_EQ(physics2D.asked.empty(), c.body3D || !c.body2D) << "the 2D module is asked only without a 3D body";
        if (!c.taken)
            continue;
        EXPECT_EQ(state.rigidbodyVelocity, c.velocity);
        EXPECT_EQ(state.rigidbodyPosition, Vector3f(10.0f, 0.0f, 0.0f)) << "the body's game object's position";
        EXPECT_EQ(state.rigidbodyPreviousPosition, state.rigidbodyPosition) << "the first update starts from where it is";
    }
}

TEST_F(ParticleVelocitySourceTest, AMovingBodysVelocityAndMotionMakeTheEmitterVelocityAndAStoppedWorldTakesNone)
{
    ParticleSystem* system = SystemUnderParent(true, false);
    UpdateParticleRigidbodyVelocitySource(*system, true);
    ParticleSystemState& state = system->GetState();
    state.resetEmitterPosition = 0; // as the first update leaves it
    parent->GetTransformPtr()->SetPosition(Vector3f(12.0f, 0.0f, 0.0f));
    // The second update moves the old position 10 into the previous one and stores 12, which keeps
    // the body's displacement of 2 for the emitter step.
    UpdateParticleRigidbodyVelocitySource(*system, true);
    EXPECT_EQ(state.rigidbodyPreviousPosition, Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(state.rigidbodyPosition, Vector3f(12.0f, 0.0f, 0.0f));
    // The emitter moved with the body: only the body's own velocity is left.
    state.previousEmitterPosition = Vector3f(10.0f, 0.0f, 0.0f);
    state.emitterToSimulation.SetTranslate(Vector3f(12.0f, 0.0f, 0.0f));
    // Emitter and body both go 2 units along x in 0.5 s. The two speeds of 4 cancel, which leaves
    // the body's (1, 2, 3).
    UpdateParticleEmitterVelocity(state, 0.5f);
    EXPECT_EQ(state.emitterVelocity, Vector3f(1.0f, 2.0f, 3.0f));

    // A reset emitter starts again from the body's position.
    state.resetEmitterPosition = 1;
    UpdateParticleRigidbodyVelocitySource(*system, true);
    EXPECT_EQ(state.rigidbodyPreviousPosition, state.rigidbodyPosition);

    // Without a source the emitter's own motion counts.
    system->GetReadOnlyState().useRigidbodyForVelocity = false;
    UpdateParticleRigidbodyVelocitySource(*system, true);
    EXPECT_EQ(state.hasRigidbodyVelocity, 0);
    UpdateParticleEmitterVelocity(state, 0.5f);
    // previousEmitterPosition is still 10 and the translation 12, so the step gives (12 - 10) /
    // 0.5 = 4 along x, with no body motion taken off.
    EXPECT_EQ(state.emitterVelocity, Vector3f(4.0f, 0.0f, 0.0f));
    // The setting goes back on first, so that the false argument alone accounts for the cleared
    // flag.
    system->GetReadOnlyState().useRigidbodyForVelocity = true;
    UpdateParticleRigidbodyVelocitySource(*system, false);
    EXPECT_EQ(state.hasRigidbodyVelocity, 0) << "only while the world plays";
}
} // namespace ParticleVelocitySourceTests
