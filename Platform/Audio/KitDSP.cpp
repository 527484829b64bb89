/*
 * Keeps a graph of audio units and pulls each block of sound through it. Connect refuses cycles
 * and enters one connection object in the lists of both its units, and Unlink takes it out of both
 * and deletes it. Render starts at an output and calls itself on the inputs, each unit keeping its
 * result for the block so that shared units run once. Link, mix, bypass, active and parameter
 * changes take the system's recursive graph lock, which the mixer also holds while rendering.
 * Several public calls first offer themselves to the call record and stop there if it answers with
 * a nonzero result.
 */
#include "Platform/Audio/KitDSP.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitSystem.h"

using KitGraphGuard = std::lock_guard<std::recursive_mutex>;

KitResult KitDSPConnection::SetMix(float mix)
{
    if (const KitResult recorded = RecordKitCallIfRecording("DSPConnection.SetMix", [&] {
            return KitDSP::NameOf(m_Input) + " " + KitDSP::NameOf(m_Output) + " " + KitCallNumber(mix);
        }))
        return recorded;
    // Either end's system would do, since Connect links units of one system only.
    KitGraphGuard guard(m_Output->m_System->GraphLock());
    m_Mix = mix;
    return kKitOK;
}

KitResult KitDSPConnection::GetMix(float* mix) const
{
    if (!mix)
        return kKitErrInvalidParam;
    *mix = m_Mix;
    return kKitOK;
}

// The description is copied, and the state points back to this unit, which is how a callback that
// is handed the state finds it.
KitDSP::KitDSP(KitSystem* system, const KitDSPDescription& description, KitChannelGroup* fader)
    : m_System(system), m_Description(description), m_State{this, nullptr}, m_Fader(fader), m_UserData(description.userData)
{
}

// Cuts no links itself; ReleaseUnit must have done so, or neighbours would keep connections to a
// deleted unit.
KitDSP::~KitDSP() = default;

std::string KitDSP::NameOf(const KitDSP* dsp)
{
    if (!dsp)
        return "(null)";
    // A fader is named after its group as the group is called at that moment, ahead of any name in
    // its description.
    if (dsp->m_Fader)
        return dsp->m_Fader->m_Name + ".Fader";
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    return std::string(dsp->m_Description.name, strnlen(dsp->m_Description.name, sizeof(dsp->m_Description.name)));
}

KitResult KitDSP::Release()
{
    if (const KitResult recorded = RecordKitCallIfRecording("DSP.Release", [&] { return NameOf(this); }))
        return recorded;
    return ReleaseUnit();
}

// Deletes the unit, so the caller's pointer and all its connections are dead afterwards. The order
// matters: the links are cut under the lock, so the mixer can no longer reach the unit, then the
// release callback runs outside that lock, then the system forgets the unit, and the memory goes
// last.
KitResult KitDSP::ReleaseUnit()
{
    KitSystem* system = m_System;
    {
        KitGraphGuard guard(system->GraphLock());
        // The group whose chain starts here is told while the unit's links are still in place.
        if (m_HeadOf)
            m_HeadOf->HeadReleased(this);
        DisconnectAllLocked(true, true);
    }
    KitResult result = kKitOK;
    // A failing callback does not stop the release; its result is handed back after the unit is
    // gone.
    if (m_Description.release)
        result = m_Description.release(&m_State);
    system->ForgetUnit(this);
    delete this;
    return result;
}

KitResult KitDSP::GetSystemObject(KitSystem** system) const
{
    if (!system)
        return kKitErrInvalidParam;
    *system = m_System;
    return kKitOK;
}

KitResult KitDSP::SetBypass(bool bypass)
{
    if (const KitResult recorded = RecordKitCallIfRecording("DSP.SetBypass", [&] { return NameOf(this) + (bypass ? " 1" : " 0"); }))
        return recorded;
    KitGraphGuard guard(m_System->GraphLock());
    m_Bypass = bypass;
    return kKitOK;
}

KitResult KitDSP::GetBypass(bool* bypass) const
{
    if (!bypass)
        return kKitErrInvalidParam;
    *bypass = m_Bypass;
    return kKitOK;
}

KitResult KitDSP::SetActive(bool active)
{
    if (const KitResult recorded = RecordKitCallIfRecording("DSP.SetActive", [&] { return NameOf(this) + (active ? " 1" : " 0"); }))
        return recorded;
    KitGraphGuard guard(m_System->GraphLock());
    m_Active = active;
    return kKitOK;
}

KitResult KitDSP::GetActive(bool* active) const
{
    if (!active)
        return kKitErrInvalidParam;
    *active = m_Active;
    return kKitOK;
}

namespace KitDSPGraph
{
// True when `from` is reached walking inputs from `unit` (so a link unit ← from would loop).
bool Reaches(const KitDSP* unit, const KitDSP* target)
{
    // Tested before the inputs, so a unit counts as reaching itself. The recursion ends because
    // Connect never lets a cycle in; a unit feeding several others is walked once for each path.
    if (unit == target)
        return true;
    int32_t count = 0;
    unit->GetNumInputs(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        KitDSP* input = nullptr;
        unit->GetInput(i, &input, nullptr);
        if (input && Reaches(input, target))
            return true;
    }
    return false;
}
} // namespace KitDSPGraph

KitResult KitDSP::AddInput(KitDSP* input, KitDSPConnection** connection)
{
    if (const KitResult recorded = RecordKitCallIfRecording("DSP.AddInput", [&] { return NameOf(this) + " " + NameOf(input); }))
        return recorded;
    return Connect(input, connection);
}

KitResult KitDSP::Connect(KitDSP* input, KitDSPConnection** connection)
{
    // A null input, the unit itself and a unit of another system are parameter errors, told apart
    // from the longer cycles found below.
    if (!input || input == this || input->m_System != m_System)
        return kKitErrInvalidParam;
    KitGraphGuard guard(m_System->GraphLock());
    // If A already feeds B, making B an input of A walks from B down to A and is refused. The lock
    // is held from this walk to the insertion, so no other link can slip in between.
    if (KitDSPGraph::Reaches(input, this))
        return kKitErrDSPConnection;
    // An input that is already connected is not turned away: a second link is made, and Render
    // then adds that input twice, each time at its own mix.
    KitDSPConnection* link = new KitDSPConnection(input, this);
    m_Inputs.push_back(link);
    input->m_Outputs.push_back(link);
    if (connection)
        *connection = link;
    return kKitOK;
}

// The caller holds the graph lock, and the connection must be in both lists, as erasing a failed
// find is undefined. Pointers to it given out earlier are dead after this.
void KitDSP::Unlink(KitDSPConnection* connection)
{
    KitDSP* input = connection->m_Input;
    KitDSP* output = connection->m_Output;
    input->m_Outputs.erase(std::find(input->m_Outputs.begin(), input->m_Outputs.end(), connection));
    output->m_Inputs.erase(std::find(output->m_Inputs.begin(), output->m_Inputs.end(), connection));
    delete connection;
}

KitResult KitDSP::DisconnectFrom(KitDSP* other)
{
    KitGraphGuard guard(m_System->GraphLock());
    // Unlink erases from the list being walked. Going from the back, an erase shifts only entries
    // already visited, so none is skipped.
    for (size_t i = m_Inputs.size(); i-- > 0;)
        if (!other || m_Inputs[i]->m_Input == other)
            Unlink(m_Inputs[i]);
    // The other unit is cut off whether it feeds this one or is fed by it, and a null one clears
    // both sides. Finding no link is still a success.
    for (size_t i = m_Outputs.size(); i-- > 0;)
        if (!other || m_Outputs[i]->m_Output == other)
            Unlink(m_Outputs[i]);
    return kKitOK;
}

void KitDSP::DisconnectAllLocked(bool inputs, bool outputs)
{
    // Each Unlink shortens the list by one, which is what ends the loop.
    while (inputs && !m_Inputs.empty())
        Unlink(m_Inputs.back());
    while (outputs && !m_Outputs.empty())
        Unlink(m_Outputs.back());
}

KitResult KitDSP::DisconnectAll(bool inputs, bool outputs)
{
    KitGraphGuard guard(m_System->GraphLock());
    DisconnectAllLocked(inputs, outputs);
    return kKitOK;
}

KitResult KitDSP::GetNumInputs(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    *count = static_cast<int32_t>(m_Inputs.size());
    return kKitOK;
}

KitResult KitDSP::GetInput(int32_t index, KitDSP** input, KitDSPConnection** connection) const
{
    // Indices follow the order of connecting, and those after a removed link move down by one.
    if (index < 0 || static_cast<size_t>(index) >= m_Inputs.size())
        return kKitErrInvalidParam;
    if (input)
        *input = m_Inputs[index]->m_Input;
    if (connection)
        *connection = m_Inputs[index];
    return kKitOK;
}

KitResult KitDSP::GetNumOutputs(int32_t* count) const
{
    if (!count)
        return kKitErrInvalidParam;
    *count = static_cast<int32_t>(m_Outputs.size());
    return kKitOK;
}

KitResult KitDSP::GetOutput(int32_t index, KitDSP** output, KitDSPConnection** connection) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Outputs.size())
        return kKitErrInvalidParam;
    if (output)
        *output = m_Outputs[index]->m_Output;
    if (connection)
        *connection = m_Outputs[index];
    return kKitOK;
}

KitResult KitDSP::GetInfo(char* name, uint32_t* version, int32_t* channels, int32_t* configWidth, int32_t* configHeight) const
{
    if (name)
    {
        // Copies the whole array, so the caller's buffer must be as large as the description's
        // name field; the last byte is then forced to a terminator.
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
        name[sizeof(m_Description.name) - 1] = '\0';
    }
    if (version)
        *version = m_Description.version;
    if (channels)
        *channels = m_Description.channels;
    if (configWidth)
        *configWidth = m_Description.configWidth;
    if (configHeight)
        *configHeight = m_Description.configHeight;
    return kKitOK;
}

KitResult KitDSP::SetUserData(void* userData)
{
    m_UserData = userData;
    return kKitOK;
}

KitResult KitDSP::GetUserData(void** userData) const
{
    if (!userData)
        return kKitErrInvalidParam;
    *userData = m_UserData;
    return kKitOK;
}

KitResult KitDSP::Reset()
{
    // The callback is optional, and a unit without one reports success.
    return m_Description.reset ? m_Description.reset(&m_State) : kKitOK;
}

KitResult KitDSP::SetPosition(uint32_t position)
{
    return m_Description.setPosition ? m_Description.setPosition(&m_State, position) : kKitOK;
}

KitResult KitDSP::SetParameter(int32_t index, float value)
{
    // Recorded before the checks, so a call with a bad index or value can appear in a record too.
    if (const KitResult recorded = RecordKitCallIfRecording("DSP.SetParameter", [&] {
            return NameOf(this) + " " + std::to_string(index) + " " + KitCallNumber(value);
        }))
        return recorded;
    if (index < 0 || index >= m_Description.numParameters)
        return kKitErrInvalidParam;
    // Keeps NaN and infinities out of the unit, where they could spread through the samples it
    // makes.
    if (!std::isfinite(value))
        return kKitErrInvalidFloat;
    // The unit's read callback takes its parameters on the mixer's side.
    KitGraphGuard guard(m_System->GraphLock());
    return m_Description.setParameter ? m_Description.setParameter(&m_State, index, value) : kKitOK;
}

KitResult KitDSP::GetParameter(int32_t index, float* value, char* valueText, int32_t)
{
    if (index < 0 || index >= m_Description.numParameters)
        return kKitErrInvalidParam;
    KitGraphGuard guard(m_System->GraphLock());
    return m_Description.getParameter ? m_Description.getParameter(&m_State, index, value, valueText) : kKitOK;
}

void KitDSP::EnsureBuffers(size_t samples)
{
    // The two buffers are resized together, so the size of one speaks for both. They never shrink,
    // and smaller blocks use their front part.
    if (m_InBuffer.size() < samples)
    {
        m_InBuffer.resize(samples);
        m_OutBuffer.resize(samples);
    }
}

const float* KitDSP::Render(uint64_t block, uint32_t frames, int32_t channels)
{
    // A unit feeding several others is rendered for the first and hands the same samples to the
    // rest; a second run would move voices on twice in one block. This needs a new block number
    // for each block, and the starting value of all ones must not be used as one.
    if (m_RenderedBlock == block)
        return m_Rendered;
    m_RenderedBlock = block;
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    EnsureBuffers(samples);
    float* in = m_InBuffer.data();
    std::fill(in, in + samples, 0.0f);
    // An inactive unit is silent, and what feeds only it is not rendered at all.
    if (!m_Active)
        return m_Rendered = in;
    for (KitDSPConnection* link : m_Inputs)
    {
        // The result lies in the input unit's own buffers, so it stays intact while it is added
        // here.
        const float* source = link->m_Input->Render(block, frames, channels);
        const float mix = link->m_Mix;
        for (size_t i = 0; i < samples; ++i)
            in[i] += source[i] * mix;
    }
    // The group's volume comes before the bypass test, so a bypassed fader still applies it.
    if (m_Fader)
    {
        const float gain = m_Fader->GetFaderGain();
        for (size_t i = 0; i < samples; ++i)
            in[i] *= gain;
    }
    if (m_Bypass || !m_Description.read)
        return m_Rendered = in;
    float* out = m_OutBuffer.data();
    // When the callback fails, whatever it wrote is replaced by the mixed input, as if the unit
    // were bypassed.
    if (m_Description.read(&m_State, in, out, frames, channels, channels) != kKitOK)
        std::memcpy(out, in, samples * sizeof(float));
    return m_Rendered = out;
}
