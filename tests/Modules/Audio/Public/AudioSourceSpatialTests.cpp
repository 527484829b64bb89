// The audio source's spatial parameters: distance rolloff in its modes, the
// reverb send levels, doppler and attenuation against a listener, and the
// velocity of a source on a rigidbody asked of the physics module.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioSourceSpatialTests
{
using StillListener = StillAudioListener;

// ComputeRolloff gets everything it needs as arguments, so no source, manager or listener is set
// up here. Each row differs from a neighbour in the mode, the distance or one bound, and the row's
// name is printed when its gain is off.
TEST(AudioSourceRolloff, EachModeGivesItsGainHeldInZeroToOne)
{
    // The curve falls from 1 to 0 over a time of 0 to 1. The custom mode reads it at distance /
    // maximum: 5 / 10 = 0.5 gives 0.5, while a start at the minimum, (5 - 1) / (10 - 1) = 0.44,
    // would not.
    AnimationCurve curve(kMemTempAlloc);
    curve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
    curve.AddKey(AnimationCurve::KeyframeType(1.0f, 0.0f));
    struct Case
    {
        const char* name;
        int32_t mode;
        float distance, minDistance, maxDistance, rolloffScale, gain;
    };
    // Logarithmic gains fit min / (min + scale * (distance - min)): 1 / (1 + 9) = 0.1, and with
    // scale 2, 1 / (1 + 18) = 1 / 19. Linear gains fit (max - distance) / (max - min): 4.5 / 9 =
    // 0.5. Rows whose divisor would be zero, and the unknown mode, expect full gain.
    const Case cases[] = {
        {"logarithmic, no listener", 0, 0.0f, 1.0f, 500.0f, 1.0f, 1.0f},
        {"logarithmic at 10", 0, 10.0f, 1.0f, 500.0f, 1.0f, 0.1f},
        {"logarithmic, scale 2", 0, 10.0f, 1.0f, 500.0f, 2.0f, 1.0f / 19.0f},
        {"linear beyond the maximum", 1, 20.0f, 1.0f, 10.0f, 1.0f, 0.0f},
        {"linear halfway", 1, 5.5f, 1.0f, 10.0f, 1.0f, 0.5f},
        {"linear, maximum = minimum", 1, 5.0f, 3.0f, 3.0f, 1.0f, 1.0f},
        {"custom halfway", 2, 5.0f, 1.0f, 10.0f, 1.0f, 0.5f},
        {"custom, maximum not positive", 2, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"unknown mode", 7, 5.0f, 1.0f, 10.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AudioSource::ComputeRolloff(c.mode, c.distance, c.minDistance, c.maxDistance, c.rolloffScale, curve), c.gain)
            << c.name;
}

TEST(AudioSourceReverb, TheSendLevelFollowsTheMix)
{
    // Up to a mix of 1 the level is 2000 * log10(mix), so 0.25 gives -1204, and silence stops at
    // -10000 instead of minus infinity. Above 1 it rises by 10000 per unit. 1.05f lies just under
    // 1.05, so 499.9995 is cut to 499, not rounded to 500.
    const std::pair<float, int32_t> cases[] = {{1.1f, 1000}, {1.05f, 499}, {1.0f, 0}, {0.25f, -1204}, {0.1f, -2000}, {0.0f, -10000}};
    for (const auto& [mix, level] : cases)
        EXPECT_EQ(AudioSource::ReverbLevelForMix(mix), level) << mix;
}

class AudioSourceSpatialTest : public AudioManagerTest
{
protected:
    // The source is complete before Activate runs, and play on awake is already off by then, so
    // activation starts no playback. Position and blend follow on the live object.
    AudioSource* SourceAt(const Vector3f& position, float spatialBlend)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        AudioSource* source = NewRegisteredObject<AudioSource>();
        source->Reset();
        source->SetPlayOnAwake(false);
        gameObject->AddComponentInternal(source);
        gameObject->Activate();
        transform->SetPosition(position);
        source->SetSpatialBlend(spatialBlend);
        return source;
    }
};

TEST_F(AudioSourceSpatialTest, WithoutAListenerASourcePlaysAtFullVolumeWithoutDoppler)
{
    // Fifty units out and fully 3D, the source would be attenuated if a listener existed; the
    // distance of 0 shows that none was measured.
    AudioSource* source = SourceAt(Vector3f(0.0f, 0.0f, 50.0f), 1.0f);
    source->UpdateParameterCache(10.0f);
    EXPECT_EQ(source->GetParameterCache().distance, 0.0f);
    EXPECT_EQ(source->GetParameterCache().attenuation, 1.0f);
    EXPECT_EQ(source->GetParameterCache().dopplerPitch, 1.0f);
}

TEST_F(AudioSourceSpatialTest, ARecedingSourceIsLoweredByDopplerFromTheSecondRefreshAndA2DSourceIsNot)
{
    StillListener listener;
    Manager().AddAudioListener(listener);
    struct Case
    {
        float spatialBlend, speed, firstPitch, secondPitch;
    };
    // The pitches fit 1 - speed / 340: 34 units a second give 0.9. At 400 the formula would go
    // below zero, so the pitch is held at 1e-6. A blend of 0 leaves the pitch at 1 although the
    // velocity is still measured.
    for (const Case c : {Case{1.0f, 34.0f, 1.0f, 0.9f}, Case{1.0f, 400.0f, 1.0f, 1e-6f}, Case{0.0f, 34.0f, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.spatialBlend << " " << c.speed);
        AudioSource* source = SourceAt(Vector3f(0.0f, 0.0f, 10.0f), c.spatialBlend);
        source->UpdateParameterCache(0.0f);
        EXPECT_FLOAT_EQ(source->GetParameterCache().distance, 10.0f);
        // The cached attenuation is the plain rolloff, 1 / (1 + 9), and does not depend on the
        // blend: the 2D case expects 0.1 as well.
        EXPECT_FLOAT_EQ(source->GetParameterCache().attenuation, 0.1f);
        EXPECT_FLOAT_EQ(source->GetParameterCache().dopplerPitch, c.firstPitch) << "the cached doppler level starts at 0";
        source->GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f + c.speed));
        source->UpdateParameterCache(1.0f);
        EXPECT_FLOAT_EQ(source->GetParameterCache().velocity.z, c.speed);
        EXPECT_FLOAT_EQ(source->GetParameterCache().dopplerPitch, c.secondPitch);
    }
    // The listener is a local of this test, so it leaves the manager before it goes out of scope.
    Manager().RemoveAudioListener(listener);
}

// A physics module that records the bodies it is asked about and answers one velocity.
class RecordingBodyPhysics : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    Vector3f GetRigidbodyVelocity(const Component& body) const override
    {
        // Each question is kept in order, so a test can tell both how often and about which body
        // the module was asked.
        asked.push_back(&body);
        return velocity;
    }
    Vector3f velocity = Vector3f(0.0f, 0.0f, 34.0f);
    // Mutable because GetRigidbodyVelocity is const and still has to record.
    mutable std::vector<const Component*> asked;
};

TEST_F(AudioSourceSpatialTest, ASourceOnARigidbodyTakesTheBodysVelocityForDopplerAndOtherwiseItsMotion)
{
    StillListener listener;
    Manager().AddAudioListener(listener);
    RecordingBodyPhysics physics;
    // The physics module is a global pointer, so the previous one is kept to be put back.
    IPhysics* const saved = GetIPhysics();
    SetIPhysics(&physics);
    // The body stands still at 10 units; only the physics module's velocity recedes.
    AudioSource* onBody = SourceAt(Vector3f(0.0f, 0.0f, 10.0f), 1.0f);
    Rigidbody* body = NewRegisteredObject<Rigidbody>();
    onBody->GetGameObjectPtr()->AddComponentInternal(body);
    AudioSource* moving = SourceAt(Vector3f(0.0f, 0.0f, 10.0f), 1.0f);
    // The first refresh only primes both sources: it stores the position that the next one
    // measures from and the doppler level that the next one uses.
    for (AudioSource* source : {onBody, moving})
        source->UpdateParameterCache(1.0f);
    moving->GetGameObjectPtr()->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f + 17.0f));
    for (AudioSource* source : {onBody, moving})
        source->UpdateParameterCache(1.0f);
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the global pointing at a destroyed local.
    SetIPhysics(saved);

    EXPECT_FLOAT_EQ(onBody->GetParameterCache().velocity.z, 34.0f);
    EXPECT_FLOAT_EQ(onBody->GetParameterCache().dopplerPitch, 0.9f) << "receding at 34 units a second";
    // Two questions for two refreshes of the source with the body; the other source has no
    // rigidbody and never asks.
    ASSERT_EQ(physics.asked.size(), 2u);
    EXPECT_EQ(physics.asked[0], body);
    EXPECT_FLOAT_EQ(moving->GetParameterCache().velocity.z, 17.0f) << "the move since the last refresh";
    EXPECT_FLOAT_EQ(moving->GetParameterCache().dopplerPitch, 0.95f);
    Manager().RemoveAudioListener(listener);
}
} // namespace AudioSourceSpatialTests
