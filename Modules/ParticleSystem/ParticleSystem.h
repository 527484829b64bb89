#pragma once
// The particle emitter. Until the particle simulation is in the build it keeps
// its play state and counts what it was asked for: plays, stops and emitted
// particles; its main module keeps the start-delay multiplier.
#include <cstdint>
#include "Runtime/BaseClasses/Component.h"

class ParticleSystem : public Component
{
public:
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // With children, the systems below this one in the hierarchy follow.
    void Play(bool withChildren);
    void Stop(bool withChildren, int32_t stopBehavior);
    // Negative counts emit nothing.
    void Emit(int32_t count);

    bool IsPlaying() const { return m_Playing; }
    int32_t GetPlayCount() const { return m_PlayCount; }
    int32_t GetStopCount() const { return m_StopCount; }
    int32_t GetEmittedCount() const { return m_EmittedCount; }
    float GetStartDelayMultiplier() const { return m_StartDelayMultiplier; }
    void SetStartDelayMultiplier(float multiplier) { m_StartDelayMultiplier = multiplier; }

    DECLARE_OBJECT_TRANSFER();

private:
    template <class Action>
    void ForSelfAndChildren(bool withChildren, Action action);

    bool m_Playing;
    int32_t m_PlayCount;
    int32_t m_StopCount;
    int32_t m_EmittedCount;
    float m_StartDelayMultiplier;
};
