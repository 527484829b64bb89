#pragma once
// The per-module "initialized" flag: start-up work runs only when the flag
// was clear and sets it first; shutdown work runs only when it was set and
// clears it first. Registering a module twice thus runs its work once.
//
//     static ModuleFlag gAudioModuleFlag;
//     void AudioModuleStartup()  { if (!gAudioModuleFlag.BeginStartup()) return; ... }
//     void AudioModuleShutdown() { if (!gAudioModuleFlag.BeginShutdown()) return; ... }
class ModuleFlag
{
public:
    // Links the flag into the list that ResetModuleFlagsForTests clears; no other work.
    ModuleFlag();
    ModuleFlag(const ModuleFlag&) = delete;
    ModuleFlag& operator=(const ModuleFlag&) = delete;

    // True when the start-up work is to run (the flag was clear; now set).
    bool BeginStartup();
    // True when the shutdown work is to run (the flag was set; now clear).
    bool BeginShutdown();
    bool IsSet() const { return m_Initialized; }

private:
    friend void ResetModuleFlagsForTests();
    bool m_Initialized = false;
    ModuleFlag* m_Next = nullptr;
};

// The same rule over a plain bool.
bool ModuleBeginStartup(bool& initialized);
bool ModuleBeginShutdown(bool& initialized);

// Clears every module's flag (tests).
void ResetModuleFlagsForTests();
