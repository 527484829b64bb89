#pragma once
// A scene for the effects' tests: the script manager over the engine's, the
// audio, physics and particle modules' and the game's images, an "Effects"
// layer (8), frames (the clock already steady at 0.125 s) of the player loop's time, start-up, update and timed-call
// systems on a virtual clock; helpers that build effect objects with their
// particle systems, sounds, bodies and colliders.
#include <memory>
#include "tests/game/GameAudioTestSupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "Platform/Kavex/KavexObject.h"
#include "tests/Support/ObjectModelTestSupport.h"

class AudioSource;
class GameObject;
class KavexManager;
class Object;
class ParticleSystem;
class Rigidbody;
class SphereCollider;
class TagManager;
struct KavexObject;
struct Vector3f;

namespace ExplosionSceneTests
{
constexpr int32_t kEffectsLayer = 8;

// Hears the effects' delegates: each call is counted with what it passed.
struct EffectListener : KavexObject
{
    void OnImpact(KavexObject* sender, QuarnEngine::Vector3 point);
    void OnSpread(KavexObject* sender, KavexObject* other);
};
struct EffectListenerCalls
{
    int32_t impacts = 0;
    int32_t spreads = 0;
    KavexObject* sender = nullptr;
    KavexObject* other = nullptr;
    float point[3] = {0.0f, 0.0f, 0.0f};
};
extern EffectListenerCalls gEffectListenerCalls;
// A delegate of that class calling the listener's method of that name.
KavexObject* NewEffectListenerDelegate(KavexClass* delegateClass, const char* method);

class ExplosionSceneTest : public ObjectModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game script of that class on a new object, inactive until Activate.
    void* AddGameScript(const char* className, GameObject** nativeObject);
    template <class T>
    T* Add(const char* className, GameObject** nativeObject)
    {
        return static_cast<T*>(AddGameScript(className, nativeObject));
    }
    // One more game script on an existing object.
    void* AddGameScriptTo(GameObject& gameObject, const char* className);
    // A new object, a child of `parent` when given, inactive unless asked.
    static GameObject* NewObject(const char* name, GameObject* parent = nullptr, bool active = false);
    static ParticleSystem* AddParticles(GameObject& gameObject, float startDelayMultiplier = 1.0f);
    // A source of a tone clip, not playing on awake.
    AudioSource* AddSound(GameObject& gameObject);
    static Rigidbody* AddBody(GameObject& gameObject);
    static SphereCollider* AddSphere(GameObject& gameObject);
    static void Place(GameObject& gameObject, const Vector3f& position);
    static bool IsAlive(int32_t instanceID);
    static KavexObject* Wrapper(Object* object);

    // Frames of `seconds` game time each.
    void RunFrames(int32_t frames, double seconds = 0.1);

    KavexManager* m_Manager = nullptr;
    TagManager* m_Tags = nullptr;
    std::unique_ptr<GameTestAudio> m_Audio;
};
} // namespace ExplosionSceneTests
