#pragma once
// A unit of the kit's graph: its inputs are mixed, each at its connection's
// level, then its read callback makes the output. A bypassed unit passes its
// input on, an inactive one gives silence. Main-thread changes and the mixer
// take the system's graph lock.
#include <string>
#include <vector>
#include "Platform/Audio/KitTypes.h"

class KitDSP;

class KitDSPConnection
{
public:
    KitResult SetMix(float mix);
    KitResult GetMix(float* mix) const;
    KitDSP* GetInput() const { return m_Input; }
    KitDSP* GetOutput() const { return m_Output; }

private:
    friend class KitDSP;
    friend class KitChannelGroup;
    KitDSPConnection(KitDSP* input, KitDSP* output) : m_Input(input), m_Output(output) {}
    KitDSP* m_Input;
    KitDSP* m_Output;
    float m_Mix = 1.0f;
};

class KitDSP
{
    friend class KitDSPConnection;

public:
    KitResult Release();
    KitResult GetSystemObject(KitSystem** system) const;

    KitResult SetBypass(bool bypass);
    KitResult GetBypass(bool* bypass) const;
    KitResult SetActive(bool active);
    KitResult GetActive(bool* active) const;

    KitResult AddInput(KitDSP* input, KitDSPConnection** connection);
    KitResult DisconnectFrom(KitDSP* other);
    KitResult DisconnectAll(bool inputs, bool outputs);
    KitResult GetNumInputs(int32_t* count) const;
    KitResult GetInput(int32_t index, KitDSP** input, KitDSPConnection** connection) const;
    KitResult GetNumOutputs(int32_t* count) const;
    KitResult GetOutput(int32_t index, KitDSP** output, KitDSPConnection** connection) const;

    // Name (32 bytes), version, channels, config width and height; each may be null.
    KitResult GetInfo(char* name, uint32_t* version, int32_t* channels, int32_t* configWidth, int32_t* configHeight) const;
    KitResult SetUserData(void* userData);
    KitResult GetUserData(void** userData) const;
    KitResult Reset();
    KitResult SetPosition(uint32_t position);
    KitResult SetParameter(int32_t index, float value);
    KitResult GetParameter(int32_t index, float* value, char* valueText, int32_t valueTextLength);

    // The unit's name as records show it (a group's fader: "<group>.Fader").
    static std::string NameOf(const KitDSP* dsp);

    // The mixer's side (graph lock held): this block's output, interleaved.
    const float* Render(uint64_t block, uint32_t frames, int32_t channels);

private:
    friend class KitSystem;
    friend class KitChannelGroup;
    friend class KitChannel;
    KitDSP(KitSystem* system, const KitDSPDescription& description, KitChannelGroup* fader);
    ~KitDSP();
    // AddInput and Release without a record: the kit's own linking.
    KitResult Connect(KitDSP* input, KitDSPConnection** connection);
    KitResult ReleaseUnit();
    // Unlinks without the lock (the caller holds it).
    void DisconnectAllLocked(bool inputs, bool outputs);
    void Unlink(KitDSPConnection* connection);
    void EnsureBuffers(size_t samples);

    KitSystem* m_System;
    KitDSPDescription m_Description;
    KitDSPState m_State;
    // The group whose volume this unit applies; null for other units.
    KitChannelGroup* m_Fader;
    // The group whose chain starts here, while it does.
    KitChannelGroup* m_HeadOf = nullptr;
    void* m_UserData;
    bool m_Bypass = false;
    bool m_Active = true;
    std::vector<KitDSPConnection*> m_Inputs;
    std::vector<KitDSPConnection*> m_Outputs;
    std::vector<float> m_InBuffer;
    std::vector<float> m_OutBuffer;
    uint64_t m_RenderedBlock = ~0ull;
    const float* m_Rendered = nullptr;
};
