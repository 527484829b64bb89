// QuarnEngine.ParticleSystem and its main module over the particle module's internal calls.
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
template <class Signature>
using ParticleCall = KavexInternalCallSite<Signature>;
} // namespace

float ParticleSystem::MainModule::get_startDelayMultiplier()
{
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
    static const ParticleCall<void(ParticleSystem*, bool)> site(&gKavexClassSlot<ParticleSystem>, "Play", 1);
    site(this, withChildren);
}

void ParticleSystem::Play()
{
    PlayWithChildren(true);
}

void ParticleSystem::StopWith(bool withChildren, int32_t stopBehavior)
{
    static const ParticleCall<void(ParticleSystem*, bool, int32_t)> site(&gKavexClassSlot<ParticleSystem>, "Stop", 2);
    site(this, withChildren, stopBehavior);
}

void ParticleSystem::Stop()
{
    StopWith(true, kStopEmitting);
}

void ParticleSystem::Emit(int32_t count)
{
    static const ParticleCall<void(ParticleSystem*, int32_t)> site(&gKavexClassSlot<ParticleSystem>, "Emit_Internal", 1);
    site(this, count);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "ParticleSystem", ParticleSystem, Component)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(bool)>("Play");
    kx.InternalCall<void(bool, int32_t)>("Stop");
    kx.InternalCall<void(int32_t)>("Emit_Internal");
    KX_METHOD(Play)
    kx.Method<&Self::PlayWithChildren>("Play");
    KX_METHOD(Stop)
    kx.Method<&Self::StopWith>("Stop");
    KX_METHOD(Emit)
    KX_METHOD(get_main)
KX_END()

KX_CLASS(kParticleSystemModuleImage, "QuarnEngine", "MainModule", ParticleSystem::MainModule, System::ValueType)
    kx.NestedIn<ParticleSystem>();
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_ParticleSystem", &Self::m_ParticleSystem, kKavexFieldPrivate);
    kx.StaticInternalCall<float(ParticleSystem::MainModule&)>("get_startDelayMultiplier_Injected");
    kx.StaticInternalCall<void(ParticleSystem::MainModule&, float)>("set_startDelayMultiplier_Injected");
    KX_METHOD(get_startDelayMultiplier)
    KX_METHOD(set_startDelayMultiplier)
KX_END()
