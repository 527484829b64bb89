#pragma once
// The ear of the audio system: while enabled and active it gives its
// transform's position, velocity and orientation to the kit as listener 0,
// and routes the script filters on its game object into the effects group
// that ignores volume, so they process everything heard. Main thread only.
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Math/Matrix4x4.h"

class AudioListener : public AudioBehaviour, public AudioFrameClient
{
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();

    // Script filters of the game object move to the effects group, except
    // one an audio source of the same object already plays.
    void ApplyFilters();
    void ReleaseFilters();
    // The kit's listener takes the transform; the velocity is the move since
    // the last update times the inverse step.
    void DoUpdate(float deltaTime);

    const Vector3f& GetVelocity() const { return m_Velocity; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    void AudioFrameUpdate() override;
    void AudioFixedStepUpdate() override;
    const float* GetListenerMatrix() const override { return m_ListenerMatrix.m_Data; }
    bool GetListenerMotion(float* position, float* velocity) const override;
    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void ResolveVelocityUpdateMode();

    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    int32_t m_VelocityUpdateMode = AudioSource::kVelocityUpdateAuto;
    Matrix4x4f m_ListenerMatrix;
};
