#pragma once
// The reflection-probe manager and the engine's side of the scripted
// run-time reflection system. No probe component is in this build, so the
// manager holds no probes and its built-in update renders nothing. The
// scripted system is reached through the core module's methods by name:
// the built-in one is created and installed first, and every tick goes
// through the settings' wrapper, so a system a script installs takes over.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeData.h"

class ReflectionProbes
{
public:
    // Within "ReflectionProbes.Update": refreshes the realtime probes and the
    // culling list and advances pending realtime renders. True when a
    // processed pending render had finished (state 2).
    bool BuiltinUpdate();
    int32_t GetProbeCount() const { return static_cast<int32_t>(m_ProbeData.GetProbeCount()); }
    // What culling reads of the registered probes.
    ReflectionProbeData& GetProbeData() { return m_ProbeData; }

private:
    ReflectionProbeData m_ProbeData;
};

ReflectionProbes& GetReflectionProbes();

// The flag a script raises when it installs another reflection system.
void SetReflectionSystemInstanceDirty();
bool IsReflectionSystemInstanceDirty();
void ClearReflectionSystemInstanceDirty();

// Makes the built-in system and installs it as the settings' system; false
// when the core module lacks the methods.
bool InstallBuiltinRuntimeReflectionSystem();
// Ticks the installed system through the settings' wrapper: false without
// a wrapper, a system or the methods.
bool TickRuntimeReflectionSystem();
