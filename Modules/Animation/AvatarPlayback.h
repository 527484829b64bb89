#pragma once
// Records an Animator's evaluated state frame by frame (deep copies of its
// avatar output and controller memory) and plays it back by time. Recording
// needs a set-up: a ring of frames; without one, each recorded frame warns.
#include <cstdint>
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinora
{
struct AvatarOutput;
struct ControllerMemory;
} // namespace kinora

struct AvatarFrame
{
    kinora::AvatarOutput* m_AvatarOutput = nullptr;
    // Null when none was given.
    kinora::ControllerMemory* m_ControllerMemory = nullptr;
    float m_Time = 0.0f;
};

class AvatarPlayback
{
public:
    static constexpr int32_t kMaxFrameCount = 10000;

    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // A ring of that many empty frames (more than kMaxFrameCount are clamped,
    // with a warning) and nothing recorded; 0 or less turns recording off.
    void SetupRecording(int32_t frameCount);
    // dt: the time since the previous frame; the first frame is at 0.
    void RecordFrame(const kinora::AvatarOutput& output, const kinora::ControllerMemory* memory, float dt);
    // The frame at the time (the oldest before it, the newest after it): its
    // time, its blocks through the outputs, and its controller memory marked
    // for resynchronisation. 0 with the outputs untouched when nothing is recorded.
    float PlayFrame(float time, kinora::AvatarOutput*& output, kinora::ControllerMemory*& memory);
    // -1 while no frame was recorded or played.
    float GetCursorTime() const;
    float GetStopTime() const;
    // Frees every frame's blocks and empties the frames; a ring's recording
    // is off afterwards (set it up again to record).
    void Clear();

    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetStopIndex() const { return m_StopIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }
    const dynamic_array<AvatarFrame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t index) const;
    void FreeFrame(AvatarFrame& frame);

    dynamic_array<AvatarFrame> m_Frames;
    int32_t m_FrameCount = -1;
    int32_t m_StartIndex = -1;
    int32_t m_StopIndex = -1;
    int32_t m_CursorIndex = -1;
    kinora::memory::HeapAllocator m_Allocator;
};
