// QuarnEngine.ParticleSystem, its main module, particle and emission records,
// and QuarnEngine.ParticleSystemRenderer over the particle module's internal calls.
#include <cstddef>
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Math/MathConstants.h"

namespace QuarnEngine
{
namespace
{
// Carries particle calls from managed classes into the engine and registers those classes with the
// runtime. A method that enters the engine keeps a function-local static call site, built on its
// first call from a class slot, an internal call name and an argument count, then reused. The
// KX_CLASS blocks at the end declare the internal calls under the same names, so a changed name or
// signature has to change in both places. Emission records are passed by reference, which is why
// their layout is checked at compile time.
template <class Signature>
using ParticleCall = KavexInternalCallSite<Signature>;

using Particle = ParticleSystem::Particle;
using EmitParams = ParticleSystem::EmitParams;

// The record the engine reads: 32 four-byte fields, then the eleven flags of an emission.
static_assert(sizeof(Particle) == 128);
// Eight Vector3 values of 12 bytes fill bytes 0 to 95, then eight four-byte fields run from 96 to
// the end at 128. Moving, inserting or resizing a member breaks the build here instead of shifting
// what the engine reads.
static_assert(offsetof(Particle, m_Position) == 0 && offsetof(Particle, m_Velocity) == 12 && offsetof(Particle, m_AnimatedVelocity) == 24 &&
              offsetof(Particle, m_InitialVelocity) == 36 && offsetof(Particle, m_AxisOfRotation) == 48 && offsetof(Particle, m_Rotation) == 60 &&
              offsetof(Particle, m_AngularVelocity) == 72 && offsetof(Particle, m_StartSize) == 84 && offsetof(Particle, m_StartColor) == 96 &&
              offsetof(Particle, m_RandomSeed) == 100 && offsetof(Particle, m_Lifetime) == 104 && offsetof(Particle, m_StartLifetime) == 108 &&
              offsetof(Particle, m_MeshIndex) == 112 && offsetof(Particle, m_EmitAccumulator0) == 116 &&
              offsetof(Particle, m_EmitAccumulator1) == 120 && offsetof(Particle, m_Flags) == 124);
// The flags start right behind the particle at one byte each, so the eleventh lands at 128 + 10 =
// 138. Pinning both ends catches an added, removed or resized flag, but not two middle ones
// swapped.
static_assert(offsetof(EmitParams, positionSet) == 128 && offsetof(EmitParams, applyShapeToPosition) == 138);

// Scales each axis on its own; 180 degrees becomes about 3.1416.
Vector3 Radians(Vector3 degrees)
{
    return Vector3(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians);
}

// The cast is unchecked, so the argument has to be an ObsoleteAttribute, as in the registrations
// below. The string goes in through the write barrier because the collector has to learn of a
// reference stored into a managed object from native code.
void MarkDeprecated(KavexObject* attribute, const char* text)
{
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message, KavexStringNew(text));
}

void MarkEmitWithValuesDeprecated(KavexObject* attribute)
{
    MarkDeprecated(attribute, "Emit with specific parameters is deprecated. Pass a ParticleSystem.EmitParams parameter instead, which allows "
                              "you to override some/all of the emission properties");
}

void MarkEmitParticleDeprecated(KavexObject* attribute)
{
    MarkDeprecated(attribute, "Emit with a single particle structure is deprecated. Pass a ParticleSystem.EmitParams parameter instead, "
                              "which allows you to override some/all of the emission properties");
}

void MarkStartDelayDeprecated(KavexObject* attribute)
{
    MarkDeprecated(attribute, "startDelay property is deprecated. Use main.startDelay or main.startDelayMultiplier instead.");
}
} // namespace

void ParticleSystem::Particle::set_rotation3D(Vector3 degrees)
{
    m_Rotation = Radians(degrees);
    // The OR keeps the other bits: flags of 1 become 3. The bit is raised even for zero angles,
    // and nothing here lowers it again.
    m_Flags |= kParticleFlag3DRotation;
}

void ParticleSystem::Particle::set_angularVelocity3D(Vector3 degreesPerSecond)
{
    m_AngularVelocity = Radians(degreesPerSecond);
    // Shares its bit with the rotation, so setting either value alone marks the record as 3D.
    m_Flags |= kParticleFlag3DRotation;
}

float ParticleSystem::MainModule::get_startDelayMultiplier()
{
    // This internal call is registered as static with the view as an explicit parameter, so the
    // view is counted: 1 argument here, 2 for the setter.
    static const ParticleCall<float(MainModule&)> site(&gKavexClassSlot<MainModule>, "get_startDelayMultiplier_Injected", 1);
    return site(*this);
}

void ParticleSystem::MainModule::set_startDelayMultiplier(float value)
{
    static const ParticleCall<void(MainModule&, float)> site(&gKavexClassSlot<MainModule>, "set_startDelayMultiplier_Injected", 2);
    site(*this, value);
}

void ParticleSystem::PlayWithChildren(bool withChildren)
{
    // C++ runs this initialisation once, even if several threads arrive together. The signature
    // lists the system first, but an instance call leaves it out of the count, so 1 covers only
    // the flag.
    static const ParticleCall<void(ParticleSystem*, bool)> site(&gKavexClassSlot<ParticleSystem>, "Play", 1);
    site(this, withChildren);
}

void ParticleSystem::Play()
{
    PlayWithChildren(true);
}

int32_t ParticleSystem::get_particleCount()
{
    static const ParticleCall<int32_t(ParticleSystem*)> site(&gKavexClassSlot<ParticleSystem>, "get_particleCount", 0);
    return site(this);
}

// Both shorter forms of Stop end here. The behavior travels as a plain integer with no range
// check; 0 is kStopEmittingAndClear and 1 is kStopEmitting.
void ParticleSystem::StopWith(bool withChildren, int32_t stopBehavior)
{
    static const ParticleCall<void(ParticleSystem*, bool, int32_t)> site(&gKavexClassSlot<ParticleSystem>, "Stop", 2);
    site(this, withChildren, stopBehavior);
}

void ParticleSystem::StopChildren(bool withChildren)
{
    StopWith(withChildren, kStopEmitting);
}

void ParticleSystem::Stop()
{
    StopWith(true, kStopEmitting);
}

// The count reaches the engine unchecked, zero and negative values included.
void ParticleSystem::Emit(int32_t count)
{
    static const ParticleCall<void(ParticleSystem*, int32_t)> site(&gKavexClassSlot<ParticleSystem>, "Emit_Internal", 1);
    site(this, count);
}

// The record arrives by value and the engine gets a reference to that copy, so the caller's own
// record stays as it was whatever is written through the reference.
void ParticleSystem::EmitWithParams(EmitParams emitParams, int32_t count)
{
    static const ParticleCall<void(ParticleSystem*, EmitParams&, int32_t)> site(&gKavexClassSlot<ParticleSystem>, "Emit_Injected", 2);
    site(this, emitParams, count);
}

void ParticleSystem::EmitParticle(Particle particle)
{
    static const ParticleCall<void(ParticleSystem*, Particle&)> site(&gKavexClassSlot<ParticleSystem>, "EmitOld_Internal", 1);
    site(this, particle);
}

void ParticleSystem::EmitAt(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
{
    // Zeroes the whole record first. Fields not set below, such as m_MeshIndex and the
    // accumulators, stay 0, and the two setters rely on cleared flags because they only add bits.
    Particle particle{};
    particle.m_Position = position;
    particle.m_Velocity = velocity;
    // One size serves all three axes, and kParticleFlag3DSize stays clear.
    particle.m_StartSize = Vector3(size, size, size);
    particle.m_Lifetime = lifetime;
    // Remaining and starting lifetime begin equal, so the particle starts with its full life: a
    // lifetime of 2.5 puts 2.5 in both.
    particle.m_StartLifetime = lifetime;
    // The angles are zero already. What these two calls add is the 3D rotation bit, which leaves
    // m_Flags at 2.
    particle.set_rotation3D(Vector3(0.0f, 0.0f, 0.0f));
    particle.set_angularVelocity3D(Vector3(0.0f, 0.0f, 0.0f));
    particle.m_StartColor = color;
    // A constant, so particles emitted through this form all carry the same seed.
    particle.m_RandomSeed = 5;
    EmitParticle(particle);
}

float ParticleSystem::get_startDelay()
{
    return get_main().get_startDelayMultiplier();
}

void ParticleSystem::set_startDelay(float value)
{
    // get_main returns a temporary, yet the write is not lost: the view holds just a pointer to
    // the system, and its setter hands the value to the engine.
    get_main().set_startDelayMultiplier(value);
}

int32_t ParticleSystemRenderer::GetMeshes(KavexArrayOf<Mesh*>* meshes)
{
    static const ParticleCall<int32_t(ParticleSystemRenderer*, KavexArrayOf<Mesh*>*)> site(&gKavexClassSlot<ParticleSystemRenderer>,
                                                                                          "GetMeshes", 1);
    return site(this, meshes);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "ParticleSystem", ParticleSystem, Component)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // These signatures leave out the system, which the call sites above list as their first
    // parameter.
    kx.InternalCall<void(bool)>("Play");
    kx.InternalCall<void(bool, int32_t)>("Stop");
    kx.InternalCall<void(int32_t)>("Emit_Internal");
    kx.InternalCall<void(ParticleSystem::EmitParams&, int32_t)>("Emit_Injected");
    kx.InternalCall<void(ParticleSystem::Particle&)>("EmitOld_Internal");
    kx.InternalCall<int32_t()>("get_particleCount");
    KX_METHOD(Play)
    kx.Method<&Self::PlayWithChildren>("Play");
    KX_METHOD(Stop)
    kx.Method<&Self::StopChildren>("Stop");
    // Managed code sees one overloaded name, told apart by parameters. The C++ methods have names
    // of their own, so each member pointer is unambiguous.
    kx.Method<&Self::StopWith>("Stop");
    KX_METHOD(Emit)
    kx.Method<&Self::EmitWithParams>("Emit");
    kx.Method<&Self::EmitParticle>("Emit");
    // The attribute call names no method and belongs to the registration just before it. Moving it
    // below the next line would put this message on another overload.
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkEmitParticleDeprecated);
    kx.Method<&Self::EmitAt>("Emit");
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkEmitWithValuesDeprecated);
    KX_METHOD(get_main)
    KX_METHOD(get_particleCount)
    KX_METHOD(get_startDelay)
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkStartDelayDeprecated);
    KX_METHOD(set_startDelay)
    kx.MethodAttribute<System::ObsoleteAttribute>(&MarkStartDelayDeprecated);
KX_END()

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "MainModule", ParticleSystem::MainModule, System::ValueType)
    kx.NestedIn<ParticleSystem>();
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The view's whole state; copying a view copies this reference and not the settings behind it.
    kx.Field("m_ParticleSystem", &Self::m_ParticleSystem, kKavexFieldPrivate);
    kx.StaticInternalCall<float(ParticleSystem::MainModule&)>("get_startDelayMultiplier_Injected");
    kx.StaticInternalCall<void(ParticleSystem::MainModule&, float)>("set_startDelayMultiplier_Injected");
    KX_METHOD(get_startDelayMultiplier)
    KX_METHOD(set_startDelayMultiplier)
KX_END()

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "Particle", ParticleSystem::Particle, System::ValueType)
    kx.NestedIn<ParticleSystem>();
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The managed name is a separate string, so renaming the C++ member leaves the name seen by
    // the runtime unchanged.
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Velocity", &Self::m_Velocity, kKavexFieldPrivate);
    kx.Field("m_AnimatedVelocity", &Self::m_AnimatedVelocity, kKavexFieldPrivate);
    kx.Field("m_InitialVelocity", &Self::m_InitialVelocity, kKavexFieldPrivate);
    kx.Field("m_AxisOfRotation", &Self::m_AxisOfRotation, kKavexFieldPrivate);
    kx.Field("m_Rotation", &Self::m_Rotation, kKavexFieldPrivate);
    kx.Field("m_AngularVelocity", &Self::m_AngularVelocity, kKavexFieldPrivate);
    kx.Field("m_StartSize", &Self::m_StartSize, kKavexFieldPrivate);
    kx.Field("m_StartColor", &Self::m_StartColor, kKavexFieldPrivate);
    kx.Field("m_RandomSeed", &Self::m_RandomSeed, kKavexFieldPrivate);
    kx.Field("m_Lifetime", &Self::m_Lifetime, kKavexFieldPrivate);
    kx.Field("m_StartLifetime", &Self::m_StartLifetime, kKavexFieldPrivate);
    kx.Field("m_MeshIndex", &Self::m_MeshIndex, kKavexFieldPrivate);
    kx.Field("m_EmitAccumulator0", &Self::m_EmitAccumulator0, kKavexFieldPrivate);
    kx.Field("m_EmitAccumulator1", &Self::m_EmitAccumulator1, kKavexFieldPrivate);
    kx.Field("m_Flags", &Self::m_Flags, kKavexFieldPrivate);
    KX_METHOD(set_rotation3D)
    KX_METHOD(set_angularVelocity3D)
KX_END()

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "EmitParams", ParticleSystem::EmitParams, System::ValueType)
    kx.NestedIn<ParticleSystem>();
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Held by value at the front, so the particle's 128 bytes are part of this record and the
    // flags follow them.
    kx.Field("particle", &Self::particle, kKavexFieldPrivate);
    kx.Field("positionSet", &Self::positionSet, kKavexFieldPrivate);
    kx.Field("velocitySet", &Self::velocitySet, kKavexFieldPrivate);
    kx.Field("axisOfRotationSet", &Self::axisOfRotationSet, kKavexFieldPrivate);
    kx.Field("rotationSet", &Self::rotationSet, kKavexFieldPrivate);
    kx.Field("rotationalSpeedSet", &Self::rotationalSpeedSet, kKavexFieldPrivate);
    kx.Field("startSizeSet", &Self::startSizeSet, kKavexFieldPrivate);
    kx.Field("startColorSet", &Self::startColorSet, kKavexFieldPrivate);
    kx.Field("randomSeedSet", &Self::randomSeedSet, kKavexFieldPrivate);
    kx.Field("startLifetimeSet", &Self::startLifetimeSet, kKavexFieldPrivate);
    kx.Field("meshIndexSet", &Self::meshIndexSet, kKavexFieldPrivate);
    kx.Field("applyShapeToPosition", &Self::applyShapeToPosition, kKavexFieldPrivate);
KX_END()

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "ParticleSystemRenderer", ParticleSystemRenderer, Renderer)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<int32_t(KavexArrayOf<Mesh*>*)>("GetMeshes");
    KX_METHOD(GetMeshes)
KX_END()
