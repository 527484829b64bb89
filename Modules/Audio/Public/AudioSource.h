#pragma once
// The sound-making component. Until the sound system is in the build it keeps
// its settings and its play state only: Play, PlayOneShot and Stop change what
// IsPlaying answers, nothing is heard, and a sound plays until it is stopped.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"

// The base of the audio components.
class AudioBehaviour : public Behaviour
{
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
};

class AudioSource : public AudioBehaviour
{
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Starts the main sound; a disabled source warns and stays silent.
    void Play(double time);
    // One more sound over whatever plays; a disabled source warns and stays silent.
    void PlayOneShot(int32_t clipInstanceID, float volumeScale);
    // Stops the main sound, and the one-shots too when asked.
    void Stop(bool stopOneShots);
    // The main sound, a one-shot or a pending play-on-awake.
    bool IsPlaying() const;
    int32_t GetOneShotCount() const { return m_OneShotCount; }

    float GetVolume() const { return m_Volume; }
    // Clamped to [0, 1].
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    // Infinite, NaN and negative pitches are refused with a warning.
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    int32_t GetAudioClipInstanceID() const { return m_ClipInstanceID; }
    // Another clip stops the main sound; one-shots play on.
    void SetAudioClip(int32_t clipInstanceID);

    // The stored volume held in [0, 1], the pitch in [-3, 3].
    void CheckConsistency() override;

    DECLARE_OBJECT_TRANSFER();

protected:
    // Enabled in a playing world, a play-on-awake source starts; disabled, it stops everything.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void Warn(const char* message) const;

    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Playing;
    int32_t m_OneShotCount;
    int32_t m_ClipInstanceID;
};
