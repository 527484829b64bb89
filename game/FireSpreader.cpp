/*
 * Runs a fire effect that throws burning debris and sets light to the pieces that collide. While
 * the effect has lifetime left, Tick starts a wave about once a second, and each piece of a wave
 * gets its own DebrisRoutine, which waits a moment, then builds and launches it. The routine makes
 * the spreader the piece's collision handler, so HandleCollision can turn an impact into
 * particles, sound and a burnt-out piece, with FireRoutine removing its physics shortly after.
 * FireLightFlicker works beside this: it drives a child light from noise and reads the fade state
 * of the ExplosionEffect on its own object.
 */
#include "game/FireSpreader.h"
#include "game/ExplosionCalls.h"
#include "game/ExplosionRoutine.h"
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
constexpr float kComponentBurnDelay = 0.1f;
constexpr float kBurntPieceLifetime = 4.0f;
constexpr float kMaxSpinDegrees = 90.0f;
constexpr int32_t kFewestEmitted = 10;
constexpr int32_t kEmittedBound = 20; // exclusive

using QuarnEngine::Vector3;

// Raises the managed exception a script would get, so a missing component or array ends the
// routine as a script error and not as a native crash.
[[noreturn]] void RaiseNullReference()
{
    CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
}

// A component of the piece that a step needs: a missing one stops the routine as a script's use would.
template <class T>
T* Needed(QuarnEngine::GameObject* gameObject)
{
    // For parts a piece cannot do without. Optional ones, such as the audio source, are fetched
    // with GetComponent and tested at the point of use.
    T* component = QuarnEngine::GetComponent<T>(gameObject);
    if (!IsAlive(component))
        RaiseNullReference();
    return component;
}

// The array's entry at the index; a null array or an index outside raises as a script's access would.
template <class T>
T* Entry(KavexArrayOf<T*>* array, int32_t index)
{
    if (!array)
        RaiseNullReference();
    // Also covers the empty array, where no index is inside the bounds.
    if (index < 0 || static_cast<uintptr_t>(index) >= array->Length())
        CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return (*array)[index];
}

int32_t LengthOf(const KavexArray* array)
{
    if (!array)
        RaiseNullReference();
    return static_cast<int32_t>(KavexArrayGetLength(array));
}

Vector3 RandomSpin()
{
    // Drawn into named locals because C++ leaves the evaluation order of arguments open; this
    // fixes the order in which x, y and z take their random numbers.
    const float x = RandomRange(-kMaxSpinDegrees, kMaxSpinDegrees);
    const float y = RandomRange(-kMaxSpinDegrees, kMaxSpinDegrees);
    const float z = RandomRange(-kMaxSpinDegrees, kMaxSpinDegrees);
    return Vector3(x, y, z);
}

void DestroyIfAlive(QuarnEngine::Object* object, float delay = 0.0f)
{
    if (IsAlive(object))
        DestroyObject(object, delay);
}
} // namespace

void FireSpreader::ctor()
{
    // The base defaults are set first, so the values below would win over them if they touched the
    // same field.
    ExplosionEffect::ctor();
    flightTime = 1.0f;
    minDebris = 5;
    maxDebris = 10;
    minDebrisScale = 0.25f;
    maxDebrisScale = 1.5f;
    // Starts at the wave threshold, so the first wave leaves on the first tick that has lifetime
    // left and not a second later.
    waveTimer = 1.0f;
}

// Starts at most one wave per call. Once lifetime is 0 or below no new wave begins, but routines
// already started are not cancelled here.
void FireSpreader::Tick()
{
    ExplosionEffect::Tick();
    if (lifetime <= 0.0f)
        return;
    waveTimer += DeltaTime();
    if (waveTimer >= 1.0f)
    {
        // Takes off one second instead of resetting to 0, which keeps the surplus and stops the
        // waves from drifting: a timer at 1.02 carries 0.02 into the next second.
        waveTimer -= 1.0f;
        StartBurn();
    }
}

void FireSpreader::StartBurn()
{
    // The upper bound is exclusive, so the defaults of 5 and 10 give 5 to 9 pieces.
    const int32_t count = RandomRangeInt(minDebris, maxDebris);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* routine = static_cast<DebrisRoutine*>(KavexObjectNew(gKavexClassSlot<DebrisRoutine>));
        // The routine reads its settings from the owner when it resumes, not now, so changes made
        // during its wait still count.
        KavexGCWriteBarrier(&routine->m_Owner, this);
        StartRoutine(this, reinterpret_cast<System::Collections::IEnumerator*>(routine));
    }
}

// Sets the colliding piece alight: tells the listeners, places both particle systems at the
// contact, plays a sound, hides the piece by destroying its renderer and schedules the rest of its
// removal. The renderer doubles as the mark of a piece not yet burnt: once it is gone, further
// collisions of the same piece return early.
void FireSpreader::HandleCollision(QuarnEngine::GameObject* source, QuarnEngine::Collision* collision)
{
    if (!IsAlive(source))
        RaiseNullReference();
    QuarnEngine::Renderer* renderer = QuarnEngine::GetComponent<QuarnEngine::Renderer>(source);
    if (!IsAlive(renderer))
        return;
    // The event fires before the piece is altered, so handlers still find its renderer in place.
    // Spread is null while nobody has subscribed.
    if (Spread)
    {
        void* arguments[] = {this, source};
        CorlibDelegateInvoke(Spread, arguments);
    }
    Vector3 point;
    Vector3 normal;
    // A missing collision and one without contacts are treated alike: both lead to the fallback
    // below.
    KavexArrayOf<QuarnEngine::ContactPoint>* contacts = collision ? collision->get_contacts() : nullptr;
    if (contacts && contacts->Length() > 0)
    {
        point = (*contacts)[0].get_point();
        normal = (*contacts)[0].get_normal();
    }
    else
    {
        // With no contact to read, the piece's own position stands in and the fire faces the world
        // origin: a piece at (2, 3, 0) gives the direction (-2, -3, 0).
        point = QuarnEngine::Api(TransformOf(source))->get_position();
        normal = point * -1.0f;
    }
    QuarnEngine::TransformApi* fire = QuarnEngine::Api(TransformOfComponent(fireParticles));
    fire->set_position(point);
    fire->set_rotation(QuarnEngine::Quaternion::LookRotation(normal));
    // Emits 10 to 19 particles, as the bound is exclusive. Emission follows the move, so the burst
    // appears at the impact and not at the previous one.
    fireParticles->Emit(RandomRangeInt(kFewestEmitted, kEmittedBound));
    QuarnEngine::Api(TransformOfComponent(secondaryParticles))->set_position(point);
    secondaryParticles->Emit(RandomRangeInt(kFewestEmitted, kEmittedBound));
    // Needs the piece's audio source, which stays until the object itself goes; that delay leaves
    // the sound time to play.
    PlayRandomSound(source);
    DestroyObject(renderer);

    // Removal has two stages: after 0.1 seconds the routine strips the physics and the trail, and
    // after 4 seconds the whole object goes. The spreader runs the routine, while m_Owner here is
    // the piece.
    auto* routine = static_cast<FireRoutine*>(KavexObjectNew(gKavexClassSlot<FireRoutine>));
    KavexGCWriteBarrier(&routine->m_Owner, source);
    routine->m_Delay = kComponentBurnDelay;
    StartRoutine(this, reinterpret_cast<System::Collections::IEnumerator*>(routine));
    DestroyObject(source, kBurntPieceLifetime);
}

void FireSpreader::PlayRandomSound(QuarnEngine::GameObject* burning)
{
    // Sounds are optional: no array, an empty one or a piece without an audio source means
    // silence, not an error.
    if (!igniteSounds || igniteSounds->Length() == 0)
        return;
    QuarnEngine::AudioSource* source = QuarnEngine::GetComponent<QuarnEngine::AudioSource>(burning);
    if (!IsAlive(source))
        return;
    QuarnEngine::AudioClip* clip = Entry(igniteSounds, RandomRangeInt(0, LengthOf(igniteSounds)));
    // The piece's local x scale serves as the volume, so bigger debris burns louder.
    source->PlayOneShot(clip, QuarnEngine::Api(TransformOf(burning))->get_localScale().x);
}

void FireSpreader::add_Spread(SpreadHandler* handler)
{
    // Handlers are combined into the one Spread field, so several can listen at once and a single
    // invoke reaches them.
    CorlibEventAdd(reinterpret_cast<System::Delegate**>(&Spread), handler);
}

void FireSpreader::remove_Spread(SpreadHandler* handler)
{
    CorlibEventRemove(reinterpret_cast<System::Delegate**>(&Spread), handler);
}

// Runs in two steps. State 0 hands back a random wait of up to a second, which scatters the pieces
// of a wave over time; state 1 builds and launches the piece. Further calls return false.
bool DebrisRoutine::MoveNext()
{
    if (m_State == 0)
    {
        KavexGCWriteBarrier(&m_Current, WaitSeconds(RandomRange(0.0f, 1.0f)));
        m_State = 1;
        return true;
    }
    if (m_State != 1)
        return false;
    // Marked finished before the work begins, so if a missing component raises halfway, another
    // call cannot build a second piece.
    m_State = -1;
    FireSpreader* owner = m_Owner;
    // A random point in a sphere around spawnCentre. It is used as a world position, so moving the
    // effect does not move where debris appears.
    const Vector3 spawn = owner->spawnCentre + RandomInsideUnitSphere() * owner->spawnRadius;

    auto* piece = static_cast<QuarnEngine::GameObject*>(Clone(owner->debrisPrefab));
    const float scale = RandomRange(owner->minDebrisScale, owner->maxDebrisScale);
    QuarnEngine::TransformApi* transform = QuarnEngine::Api(TransformOf(piece));
    // One factor for the three axes keeps the mesh's proportions; the same number later sets mass,
    // trail width and launch volume.
    transform->set_localScale(Vector3(scale, scale, scale));
    transform->set_position(spawn);

    // The target is a random spot around the effect. Only its x and z are used: the height is
    // replaced by 0, so pieces are aimed at the plane y = 0.
    const Vector3 aim = QuarnEngine::Api(TransformOfComponent(owner))->get_position() + RandomInsideUnitSphere() * owner->aimSpread;
    QuarnEngine::Rigidbody* body = Needed<QuarnEngine::Rigidbody>(piece);
    // Distance over time along a straight line, which requires a flightTime other than 0. From (0,
    // 20, 0) towards (4, 0, 0) in 2 seconds the velocity is (2, -10, 0). Gravity does not enter
    // the sum.
    body->set_velocity((Vector3(aim.x, 0.0f, aim.z) - spawn) / owner->flightTime);
    body->set_angularVelocity(RandomSpin());
    // Mass grows with the square of the scale: a piece at 0.5 weighs a quarter of the prefab, one
    // at 1.5 weighs 2.25 times as much.
    body->set_mass(scale * scale * Needed<QuarnEngine::Rigidbody>(owner->debrisPrefab)->get_mass());

    // Materials are required, unlike sounds: a null or empty array raises here and leaves the
    // piece only partly set up.
    Needed<QuarnEngine::Renderer>(piece)->set_sharedMaterial(
        Entry(owner->debrisMaterials, RandomRangeInt(0, LengthOf(owner->debrisMaterials))));
    // Passing true keeps the world placement, so the spawn point and size set above survive the
    // new parent.
    transform->SetParent(TransformOfComponent(owner), true);
    // Makes the spreader the receiver of this piece's collisions, which is how an impact gets to
    // HandleCollision.
    KavexGCWriteBarrier(&Needed<EffectRelay>(piece)->handler, owner);
    // As the effect was written: the last mesh of the array is never chosen.
    QuarnEngine::Api(Needed<QuarnEngine::MeshFilter>(piece))
        ->set_sharedMesh(Entry(owner->debrisMeshes, RandomRangeInt(0, LengthOf(owner->debrisMeshes) - 1)));

    QuarnEngine::TrailRenderer* trail = Needed<QuarnEngine::TrailRenderer>(piece);
    // Widths follow the size: at scale 0.5 the trail starts 1 to 1.5 wide and narrows to between
    // 0.125 and 0.25.
    trail->set_startWidth(scale * RandomRange(2.0f, 3.0f));
    trail->set_endWidth(scale * RandomRange(0.25f, 0.5f));
    trail->set_time(RandomRange(0.25f, 0.5f));

    if (owner->debrisSounds && owner->debrisSounds->Length() > 0)
    {
        QuarnEngine::AudioSource* sound = QuarnEngine::GetComponent<QuarnEngine::AudioSource>(piece);
        if (IsAlive(sound))
            sound->PlayOneShot(Entry(owner->debrisSounds, RandomRangeInt(0, LengthOf(owner->debrisSounds))), scale);
    }
    return false;
}

void DebrisRoutine::Reset()
{
    RaiseRoutineResetNotSupported();
}

// Waits m_Delay, then strips the collider, body and trail from the burnt piece. Its object stays
// until the timed destroy set by HandleCollision.
bool FireRoutine::MoveNext()
{
    if (m_State == 0)
    {
        KavexGCWriteBarrier(&m_Current, WaitSeconds(m_Delay));
        m_State = 1;
        return true;
    }
    if (m_State != 1)
        return false;
    m_State = -1;
    // The piece may have been destroyed during the wait, in which case there is nothing left to
    // strip.
    if (!IsAlive(m_Owner))
        return false;
    DestroyIfAlive(QuarnEngine::GetComponent<QuarnEngine::Collider>(m_Owner));
    DestroyIfAlive(QuarnEngine::GetComponent<QuarnEngine::Rigidbody>(m_Owner));
    DestroyIfAlive(QuarnEngine::GetComponent<QuarnEngine::TrailRenderer>(m_Owner));
    return false;
}

void FireRoutine::Reset()
{
    RaiseRoutineResetNotSupported();
}

void FireLightFlicker::ctor()
{
    seedRange = 100.0f;
    intensityScale = 2.0f;
    minIntensity = 0.0f;
    maxIntensity = 8.0f;
}

void FireLightFlicker::SetUp()
{
    KavexGCWriteBarrier(&flickerLight, ComponentInChildren<QuarnEngine::Light>(this));
    if (IsAlive(flickerLight))
    {
        // The intensity has to be read before the light is switched off on the next line, or the
        // fade-in would aim at 0.
        baseIntensity = flickerLight->get_intensity();
        flickerLight->set_intensity(0.0f);
        baseHeight = QuarnEngine::Api(TransformOfComponent(flickerLight))->get_position().y;
    }
    // A random start in the noise keeps several fires from flickering in step. A seedRange of 0
    // gives exactly 0, the value Flicker tests for.
    noiseSeed = RandomValue() * seedRange;
    KavexGCWriteBarrier(&effect, QuarnEngine::GetComponent<ExplosionEffect>(this));
}

void FireLightFlicker::Flicker()
{
    if (!IsAlive(flickerLight))
        return;
    const float t = GameTime();
    using QuarnEngine::Mathf;
    // This mode needs an effect, since the fade is its only input. When neither fade is running
    // the light keeps its last intensity.
    if (noiseSeed == 0.0f)
    {
        // A seed range of 0 turns the flicker off: the light follows the fade only.
        if (!effect)
            RaiseNullReference();
        if (effect->isFadingOut)
            flickerLight->set_intensity(Mathf::Lerp(flickerLight->get_intensity(), 0.0f, effect->fadeOutProgress));
        else if (effect->isFadingIn)
            flickerLight->set_intensity(Mathf::Lerp(0.0f, baseIntensity, effect->fadeInProgress));
        return;
    }
    // Stays 1 when there is no effect or no fade is running, giving the full flicker. During a
    // fade-in it climbs with the progress, so the flicker grows from dark.
    float scale = 1.0f;
    bool fadingOut = false;
    if (effect)
    {
        if (effect->isFadingOut)
        {
            // Starts from the current intensity, not baseIntensity, so the light dims from
            // whatever level the flicker had reached, and repeated frames compound. The flag keeps
            // the noise from overwriting the result.
            flickerLight->set_intensity(Mathf::Lerp(flickerLight->get_intensity(), 0.0f, effect->fadeOutProgress));
            fadingOut = true;
        }
        else if (effect->isFadingIn)
            scale = effect->fadeInProgress;
    }
    if (!fadingOut)
    {
        // Adding the time to both coordinates walks diagonally through the noise, so the value
        // changes smoothly between frames. With scale 0.5, intensityScale 2 and noise 0.6 the
        // light gets 0.6, inside the default limits of 0 and 8.
        const float noise = Mathf::PerlinNoise(noiseSeed + t, noiseSeed + 1.0f + t);
        flickerLight->set_intensity(Mathf::Clamp(scale * intensityScale * noise, minIntensity, maxIntensity));
    }
    // The movement samples the noise at twice the rate, one seed offset per axis.
    const float o = noiseSeed;
    const float u = 2.0f * t;
    // The coordinate pairs are two apart, so the axes read different parts of the noise and the
    // light does not just slide along a diagonal. Subtracting 0.5 centres the movement: a noise of
    // 0.75 shifts an axis by 0.25.
    const float nx = Mathf::PerlinNoise(o + u, o + 1.0f + u);
    const float ny = Mathf::PerlinNoise(o + 2.0f + u, o + 3.0f + u);
    const float nz = Mathf::PerlinNoise(o + 4.0f + u, o + 5.0f + u);
    QuarnEngine::Api(TransformOfComponent(flickerLight))
        ->set_localPosition(Vector3(0.0f, 1.0f, 0.0f) + Vector3(nx - 0.5f, baseHeight + ny - 0.5f, nz - 0.5f));
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "SpreadHandler", SpreadHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kGameImage, "Game", "FireSpreader", FireSpreader, ExplosionEffect)
    kx.Flags(kKavexClassPublic);
    // Declares the interface through which a piece's relay can hold the spreader as its handler;
    // HandleCollision is registered virtual for the same reason.
    kx.Implements<IEffectCollisionHandler>();
    KX_FIELD(debrisPrefab)
    KX_FIELD(fireParticles)
    KX_FIELD(secondaryParticles)
    KX_FIELD(debrisMaterials)
    KX_FIELD(debrisMeshes)
    KX_FIELD(aimSpread)
    KX_FIELD(spawnCentre)
    KX_FIELD(spawnRadius)
    KX_FIELD(flightTime)
    KX_FIELD(minDebris)
    KX_FIELD(maxDebris)
    KX_FIELD(minDebrisScale)
    KX_FIELD(maxDebrisScale)
    KX_FIELD(debrisSounds)
    KX_FIELD(igniteSounds)
    kx.Field("Spread", &Self::Spread, kKavexFieldPrivate);
    kx.Field("waveTimer", &Self::waveTimer, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // Registered under the engine's per-frame name; Tick calls the base version itself, so the
    // base effect still advances.
    kx.Method<&Self::Tick>("Update");
    KX_METHOD(StartBurn)
    kx.Method<&Self::HandleCollision>("HandleCollision", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(PlayRandomSound)
    KX_METHOD(add_Spread)
    KX_METHOD(remove_Spread)
KX_END()

KX_CLASS(kGameImage, "Game", "DebrisRoutine", DebrisRoutine, KavexObject)
    DescribeEffectRoutine<DebrisRoutine, FireSpreader>(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "FireRoutine", FireRoutine, KavexObject)
    DescribeEffectRoutine<FireRoutine, FireSpreader>(kx);
    kx.Field("delay", &Self::m_Delay, kKavexFieldPrivate);
KX_END()

KX_CLASS(kGameImage, "Game", "FireLightFlicker", FireLightFlicker, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(seedRange)
    KX_FIELD(intensityScale)
    KX_FIELD(minIntensity)
    KX_FIELD(maxIntensity)
    kx.Field("flickerLight", &Self::flickerLight, kKavexFieldPrivate);
    kx.Field("baseIntensity", &Self::baseIntensity, kKavexFieldPrivate);
    kx.Field("noiseSeed", &Self::noiseSeed, kKavexFieldPrivate);
    kx.Field("effect", &Self::effect, kKavexFieldPrivate);
    kx.Field("baseHeight", &Self::baseHeight, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    // SetUp has to run before Flicker, which depends on the light, seed and effect it stores; the
    // Start and Update names give that order.
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::Flicker>("Update");
KX_END()
