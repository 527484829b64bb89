// The fire on the virtual clock: the spreader's waves, the pieces it throws
// and how they ignite and burn away, and the light flicker that follows the
// fade of the effect on its object.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "game/FireSpreader.h"
#include "managed/CoreModule/CoreMathf.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/ExplosionSceneSupport.h"

namespace ExplosionSceneTests
{
namespace
{
// Builds a spreader or a flicker from native objects and managed references, runs a fixed number
// of frames and checks what has become of the scene. The fixtures leave the tested object
// inactive, so a test can still set fields before it activates it and starts the clock. Collisions
// are not simulated but sent to a piece as messages, which makes the contact data exact. Random
// draws are checked by range, or pinned by giving the range equal ends. A frame of 0.125 has an
// exact binary form, so eight of them make exactly one second.
constexpr double kFireFrame = 0.125;

// The result is dereferenced unchecked, so the object must have a transform.
Transform& FireTransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentByType(Transform::GetClassType()));
}

// Gives null when the component is missing. The burn test relies on that to see which parts of a
// piece have been removed.
template <class T>
T* FireComponentOf(GameObject& gameObject)
{
    return static_cast<T*>(gameObject.QueryComponentByType(T::GetClassType()));
}

// Where a rotation turns the forward axis.
Vector3f ForwardOf(const Quaternionf& rotation)
{
    const QuarnEngine::Vector3 forward =
        QuarnEngine::Quaternion(rotation.x, rotation.y, rotation.z, rotation.w) * QuarnEngine::Vector3(0.0f, 0.0f, 1.0f);
    return Vector3f(forward.x, forward.y, forward.z);
}

// Delivers the message at once, without a physics step. The record is passed by pointer and has to
// stay alive until the call returns.
void SendFireCollision(GameObject& gameObject, PhysicsCollisionRecord& collision)
{
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision), &collision);
    gameObject.SendMessageAny(kOnCollisionEnter, data);
}
} // namespace

class FireSpreaderTest : public ExplosionSceneTest
{
protected:
    // A spreader at `position` with its two particle systems, a debris prefab
    // (mass 2, every component a piece needs), three meshes and two materials.
    Game::FireSpreader* MakeSpreader(const Vector3f& position)
    {
        m_Spreader = Add<Game::FireSpreader>("FireSpreader", &m_SpreaderObject);
        Place(*m_SpreaderObject, position);
        m_Fire = AddParticles(*NewObject("Fire", nullptr, true));
        m_Secondary = AddParticles(*NewObject("Smoke", nullptr, true));
        KavexGCWriteBarrier(&m_Spreader->fireParticles, Wrapper(m_Fire));
        KavexGCWriteBarrier(&m_Spreader->secondaryParticles, Wrapper(m_Secondary));

        Add<Game::EffectRelay>("EffectRelay", &m_Prefab);
        // The prefab is itself an active object in the scene, so it is placed far below the place
        // where the pieces fly.
        Place(*m_Prefab, Vector3f(0.0f, -100.0f, 0.0f));
        // The mass of a piece is derived from this value, so the expected 0.5 in the flight test
        // changes with it.
        AddBody(*m_Prefab)->SetMass(2.0f);
        m_Prefab->AddComponentInternal(NewRegisteredObject<MeshRenderer>());
        m_Prefab->AddComponentInternal(NewRegisteredObject<MeshFilter>());
        m_Prefab->AddComponentInternal(NewRegisteredObject<TrailRenderer>());
        AddSphere(*m_Prefab);
        AddSound(*m_Prefab);
        m_Prefab->Activate();
        KavexGCWriteBarrier(&m_Spreader->debrisPrefab, Wrapper(m_Prefab));

        auto* meshes = reinterpret_cast<KavexArrayOf<QuarnEngine::Mesh*>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::Mesh>, 3));
        for (int i = 0; i < 3; ++i)
        {
            // The list is not cleared, so after a second call within one test the indices 0 to 2
            // still mean the first call's meshes. The other members are simply replaced and point
            // to the latest spreader.
            m_Meshes.push_back(NewRegisteredObject<Mesh>());
            KavexGCWriteBarrier(&(*meshes)[i], Wrapper(m_Meshes.back()));
        }
        KavexGCWriteBarrier(&m_Spreader->debrisMeshes, meshes);
        auto* materials =
            reinterpret_cast<KavexArrayOf<QuarnEngine::Material*>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::Material>, 2));
        for (int i = 0; i < 2; ++i)
            KavexGCWriteBarrier(&(*materials)[i], Wrapper(NewRegisteredObject<Material>()));
        KavexGCWriteBarrier(&m_Spreader->debrisMaterials, materials);
        auto* sounds =
            reinterpret_cast<KavexArrayOf<QuarnEngine::AudioClip*>*>(KavexArrayNew(gKavexClassSlot<QuarnEngine::AudioClip>, 1));
        m_Clip = Wrapper(m_Audio->ToneClip());
        KavexGCWriteBarrier(&(*sounds)[0], m_Clip);
        KavexGCWriteBarrier(&m_Spreader->igniteSounds, sounds);
        return m_Spreader;
    }

    // The pieces thrown so far: the spreader's children.
    std::vector<GameObject*> Pieces() const
    {
        // Collected anew on each call, because pieces join after their delay and leave when they
        // have burnt away. The pointers hold only until the next frames run.
        std::vector<GameObject*> pieces;
        Transform& transform = FireTransformOf(*m_SpreaderObject);
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            pieces.push_back(transform.GetChild(i)->GetGameObjectPtr());
        return pieces;
    }

    Game::FireSpreader* m_Spreader = nullptr;
    GameObject* m_SpreaderObject = nullptr;
    GameObject* m_Prefab = nullptr;
    ParticleSystem* m_Fire = nullptr;
    ParticleSystem* m_Secondary = nullptr;
    std::vector<Mesh*> m_Meshes;
    KavexObject* m_Clip = nullptr;
};

TEST_F(FireSpreaderTest, TwoWavesComeInTheFirstFrameAndAboutASecondLater)
{
    // A wave in frame 1 and one in frame 8 (the timer starts full and gains
    // 0.125 a frame); at frame 16 the lifetime is over, so no third. Each
    // piece waits up to a second before it appears.
    struct Case
    {
        int32_t minDebris, maxDebris;
        size_t fewest, most; // pieces in all
    } cases[] = {{3, 4, 6, 6}, {5, 10, 10, 18}};
    // The upper bound of the count is exclusive. With 3 and 4 a wave has exactly 3 pieces, 6 in
    // all; with 5 and 10 it has 5 to 9, so 10 to 18 in all.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxDebris);
        MakeSpreader(Vector3f::zero);
        m_Spreader->minDebris = c.minDebris;
        m_Spreader->maxDebris = c.maxDebris;
        m_SpreaderObject->Activate();
        RunFrames(8, kFireFrame);
        // An upper limit only, since some pieces of the first wave may still be waiting: at most 3
        // in the first case and 9 in the second.
        EXPECT_LE(Pieces().size(), c.most / 2) << "only the first wave's pieces so far";
        // The second wave starts in frame 8 and its pieces wait up to 8 frames more, so by frame
        // 17 the last one has appeared and the total is final.
        RunFrames(9, kFireFrame);
        const size_t pieces = Pieces().size();
        EXPECT_GE(pieces, c.fewest);
        EXPECT_LE(pieces, c.most);
        // Two more seconds are longer than the gap between waves plus the longest wait, so a third
        // wave would show.
        RunFrames(16, kFireFrame);
        EXPECT_EQ(Pieces().size(), pieces) << "no wave after the lifetime";
        m_SpreaderObject->SetSelfActive(false);
    }
}

TEST_F(FireSpreaderTest, APieceFliesAtItsAimPointOnTheGroundScaledAndDressed)
{
    MakeSpreader(Vector3f(3.0f, 7.0f, 4.0f));
    // Equal ends turn the random scale into a fixed 0.5, so mass and size can be compared with
    // exact numbers.
    m_Spreader->minDebrisScale = 0.5f;
    m_Spreader->maxDebrisScale = 0.5f;
    m_SpreaderObject->Activate();
    // Nine frames cover the first wave's longest wait. Early pieces of the second wave may be
    // among them, which does no harm because the checks hold for both waves.
    RunFrames(9, kFireFrame);
    const std::vector<GameObject*> pieces = Pieces();
    ASSERT_FALSE(pieces.empty());
    for (GameObject* piece : pieces)
    {
        Rigidbody* body = FireComponentOf<Rigidbody>(*piece);
        ASSERT_NE(body, nullptr);
        // Aimed at (3, 7, 4) from the origin with a flight time of 1: the aim's height is dropped.
        EXPECT_NEAR(body->GetVelocity().x, 3.0f, 1e-5f);
        // Compared exactly: the launch has no upward part, and nothing has added vertical speed by
        // the time it is read.
        EXPECT_EQ(body->GetVelocity().y, 0.0f);
        EXPECT_NEAR(body->GetVelocity().z, 4.0f, 1e-5f);
        EXPECT_FLOAT_EQ(body->GetMass(), 0.5f) << "0.5 x 0.5 x the prefab's 2";
        EXPECT_LE(std::fabs(body->GetAngularVelocity().x), 90.0f);
        EXPECT_EQ(FireTransformOf(*piece).GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));

        const LineParameters& trail = FireComponentOf<TrailRenderer>(*piece)->GetParameters();
        // The trail keeps its width in two parts, so the first key of the curve has to be
        // multiplied by the overall factor to get the real start width.
        const float startWidth = trail.widthCurve.GetKey(0).value * trail.widthMultiplier;
        EXPECT_GE(startWidth, 1.0f);
        EXPECT_LE(startWidth, 1.5f);
        Mesh* mesh = FireComponentOf<MeshFilter>(*piece)->GetSharedMesh();
        EXPECT_TRUE(mesh == m_Meshes[0] || mesh == m_Meshes[1]) << "the last mesh is never chosen";
        EXPECT_NE(FireComponentOf<MeshRenderer>(*piece)->ResolveMaterial(0), nullptr);
    }
}

TEST_F(FireSpreaderTest, APieceIgnitesAtItsFirstContactAndBurnsAwayOnce)
{
    struct Case
    {
        bool withContact;
        Vector3f point;  // where the fire goes
        // Without a contact the fire goes to the piece's own position and faces from there towards
        // the world's origin. The zeros of the second row reach neither the collision record nor
        // the expected values.
        Vector3f normal; // where it faces
    } cases[] = {{true, Vector3f(1.0f, 0.0f, 2.0f), Vector3f(0.0f, 1.0f, 0.0f)},
                 {false, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.withContact);
        MakeSpreader(Vector3f(5.0f, 0.0f, 0.0f));
        // In the case without contact the expected direction is the piece's position negated and
        // divided by its length, so the piece must not be at the origin.
        m_Spreader->spawnCentre = QuarnEngine::Vector3(2.0f, 1.0f, 0.0f);
        m_Spreader->add_Spread(
            static_cast<Game::SpreadHandler*>(NewEffectListenerDelegate(gKavexClassSlot<Game::SpreadHandler>, "OnSpread")));
        // The counters are global and shared by both cases, so without this reset the second case
        // would count the first one's event as well.
        gEffectListenerCalls = EffectListenerCalls{};
        m_SpreaderObject->Activate();
        RunFrames(9, kFireFrame);
        ASSERT_FALSE(Pieces().empty());
        GameObject* piece = Pieces().front();
        // The piece is destroyed later in the test, and from then on its pointer must not be used.
        // The ID can still be looked up.
        const int32_t pieceID = piece->GetInstanceID();
        // Read before the collision is sent, so the expected point is where the piece was at the
        // moment it ignited.
        const Vector3f piecePosition = FireTransformOf(*piece).GetPosition();
        const int32_t fireBefore = m_Fire->GetParticleCount();

        const PhysicsContactEntry contact{nullptr, nullptr, c.point, c.normal, 0.0f};
        PhysicsCollisionRecord collision;
        // An empty contact list is a valid input: the piece must ignite all the same and fall back
        // on its own position.
        if (c.withContact)
        {
            collision.contacts.push_back(contact);
        }
        SendFireCollision(*piece, collision);
        const Vector3f expectedPoint = c.withContact ? c.point : piecePosition;
        const Vector3f expectedNormal = c.withContact ? c.normal : -piecePosition;
        EXPECT_EQ(FireTransformOf(*m_Fire->GetGameObjectPtr()).GetPosition(), expectedPoint);
        EXPECT_EQ(FireTransformOf(*m_Secondary->GetGameObjectPtr()).GetPosition(), expectedPoint);
        const Vector3f facing = ForwardOf(FireTransformOf(*m_Fire->GetGameObjectPtr()).GetRotation());
        const Vector3f unit = expectedNormal / std::sqrt(SqrMagnitude(expectedNormal));
        EXPECT_NEAR(facing.x, unit.x, 1e-4f);
        EXPECT_NEAR(facing.y, unit.y, 1e-4f);
        EXPECT_NEAR(facing.z, unit.z, 1e-4f);
        // Counted directly after the message with no frame between, so no particle has had time to
        // expire. The burst is 10 to 19 particles.
        const int32_t emitted = m_Fire->GetParticleCount() - fireBefore;
        EXPECT_GE(emitted, 10);
        EXPECT_LE(emitted, 19);
        EXPECT_GE(m_Secondary->GetParticleCount(), 10);
        EXPECT_EQ(FireComponentOf<AudioSource>(*piece)->GetOneShotCount(), 1) << "the ignition sound";
        EXPECT_EQ(gEffectListenerCalls.spreads, 1);
        EXPECT_EQ(gEffectListenerCalls.other, Wrapper(piece));

        // The 0.1 s delay is shorter than this frame, yet the body is still expected after it.
        // Only the renderer, which goes without a delay, is missing by now.
        RunFrames(1, kFireFrame);
        EXPECT_EQ(FireComponentOf<MeshRenderer>(*piece), nullptr) << "the renderer goes at once";
        EXPECT_NE(FireComponentOf<Rigidbody>(*piece), nullptr);
        RunFrames(1, kFireFrame);
        EXPECT_EQ(FireComponentOf<Rigidbody>(*piece), nullptr) << "collider, body and trail go after 0.1 s";
        EXPECT_EQ(FireComponentOf<Collider>(*piece), nullptr);
        EXPECT_EQ(FireComponentOf<TrailRenderer>(*piece), nullptr);

        // Taken again because particles may have expired in the two frames since. No frame runs
        // between this and the second count, so a difference could only come from a new ignition.
        const int32_t fireAfter = m_Fire->GetParticleCount();
        SendFireCollision(*piece, collision);
        EXPECT_EQ(m_Fire->GetParticleCount(), fireAfter) << "a burnt piece ignites nothing";
        EXPECT_EQ(gEffectListenerCalls.spreads, 1);
        // Together with the two frames above this makes 33, or 4.125 s since the ignition, just
        // past the 4 s.
        RunFrames(31, kFireFrame);
        EXPECT_FALSE(IsAlive(pieceID)) << "the piece goes 4 s after its ignition";
        m_SpreaderObject->SetSelfActive(false);
    }
}

class FireLightFlickerTest : public ExplosionSceneTest
{
protected:
    // A flicker with a light child at height 2 of intensity 3, and an explosion effect beside it.
    Game::FireLightFlicker* MakeFlicker(float seedRange)
    {
        // The effect first, so that its update has run when the flicker reads it.
        m_Effect = Add<Game::ExplosionEffect>("ExplosionEffect", &m_Object);
        m_Flicker = static_cast<Game::FireLightFlicker*>(AddGameScriptTo(*m_Object, "FireLightFlicker"));
        m_Flicker->seedRange = seedRange;
        // The light is a child of the flicker's object, so the height of 2 given to it is a local
        // one, and that is what the flicker keeps as its base.
        m_LightObject = NewObject("Light", m_Object, true);
        Place(*m_LightObject, Vector3f(0.0f, 2.0f, 0.0f));
        m_Light = NewRegisteredObject<Light>();
        m_LightObject->AddComponentInternal(m_Light);
        // Set before the object is activated, because the flicker takes the base intensity from
        // the light when it starts.
        m_Light->SetIntensity(3.0f);
        return m_Flicker;
    }

    Game::FireLightFlicker* m_Flicker = nullptr;
    Game::ExplosionEffect* m_Effect = nullptr;
    GameObject* m_Object = nullptr;
    GameObject* m_LightObject = nullptr;
    Light* m_Light = nullptr;
};

TEST_F(FireLightFlickerTest, StartKeepsTheLightsIntensityAndHeightAndDrawsTheSeed)
{
    MakeFlicker(100.0f);
    m_Object->Activate();
    // One frame is enough for the start to run, which is when the base values, the seed and the
    // effect reference are filled in.
    RunFrames(1, kFireFrame);
    EXPECT_EQ(m_Flicker->baseIntensity, 3.0f);
    EXPECT_EQ(m_Flicker->baseHeight, 2.0f);
    EXPECT_GE(m_Flicker->noiseSeed, 0.0f);
    EXPECT_LE(m_Flicker->noiseSeed, 100.0f);
    EXPECT_EQ(m_Flicker->effect, m_Effect);
}

TEST_F(FireLightFlickerTest, TheFlickerIsScaledByTheFadeInAndMovesTheLightAtTwiceTheRate)
{
    using QuarnEngine::Mathf;
    MakeFlicker(100.0f);
    m_Object->Activate();
    // Each case: frames run, then the flicker's own formula from the seed and
    // the clock; the fade-in lasts the effect's first second (8 frames).
    struct Case
    {
        int32_t frames;
        bool fadingIn;
    } cases[] = {{2, true}, {3, true}, {10, false}};
    // The frame counts add up over the cases: the checks come after 2, 5 and 15 frames, at 0.25,
    // 0.625 and 1.875 s. The first two lie within the fade-in and the last one after it.
    for (const Case& c : cases)
    {
        RunFrames(c.frames, kFireFrame);
        ASSERT_EQ(m_Effect->get_IsFadingIn(), c.fadingIn);
        // The time is read from the clock and not worked out from the frame count, so it is the
        // same value the flicker used in its last update.
        const float t = static_cast<float>(GetTimeManager().GetActiveTime());
        const float o = m_Flicker->noiseSeed;
        const float scale = c.fadingIn ? m_Effect->fadeInProgress : 1.0f;
        // With a seed the noise replaces the light's own intensity, so the base value of 3 does
        // not appear here. A noise of 0.5 at full fade gives an intensity of 1.
        const float expected = Mathf::Clamp(scale * 2.0f * Mathf::PerlinNoise(o + t, o + 1.0f + t), 0.0f, 8.0f);
        EXPECT_FLOAT_EQ(m_Light->GetIntensity(), expected) << c.frames;
        const float u = 2.0f * t;
        const Vector3f local = FireTransformOf(*m_LightObject).GetLocalPosition();
        // Each axis reads its own pair of noise offsets (0 and 1, 2 and 3, 4 and 5), so the three
        // do not move in step. Subtracting 0.5 centres the swing.
        EXPECT_FLOAT_EQ(local.x, Mathf::PerlinNoise(o + u, o + 1.0f + u) - 0.5f);
        // The 2 is the base height and the 1 a fixed lift, so the light sways around a height of 3
        // and not around the place where it was put.
        EXPECT_FLOAT_EQ(local.y, 1.0f + 2.0f + Mathf::PerlinNoise(o + 2.0f + u, o + 3.0f + u) - 0.5f);
        EXPECT_FLOAT_EQ(local.z, Mathf::PerlinNoise(o + 4.0f + u, o + 5.0f + u) - 0.5f);
    }
}

TEST_F(FireLightFlickerTest, WithSeedZeroTheLightOnlyFollowsTheFadeAndStaysPut)
{
    // A range of 0 leaves 0 as the only possible seed, which switches the noise off for both the
    // intensity and the position.
    MakeFlicker(0.0f);
    m_Object->Activate();
    RunFrames(3, kFireFrame);
    EXPECT_EQ(m_Flicker->noiseSeed, 0.0f);
    // Without noise the light's own intensity counts again: 3 times the progress of the fade, so a
    // progress of 0.25 would give 0.75.
    EXPECT_FLOAT_EQ(m_Light->GetIntensity(), 3.0f * m_Effect->fadeInProgress);
    EXPECT_EQ(FireTransformOf(*m_LightObject).GetLocalPosition(), Vector3f(0.0f, 2.0f, 0.0f)) << "no movement";

    m_Effect->StopParticlesVirtual();
    // The stop comes in the middle of the fade-in, and the light changes only when frames run, so
    // this is still the level from before. The test asks for a drop and not for a certain value.
    const float before = m_Light->GetIntensity();
    RunFrames(2, kFireFrame);
    EXPECT_LT(m_Light->GetIntensity(), before);
}
} // namespace ExplosionSceneTests
