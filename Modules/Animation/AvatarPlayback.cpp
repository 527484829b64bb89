/*
 * Keeps deep copies of evaluated frames in a ring of slots and finds them again by time.
 * SetupRecording creates every slot up front, RecordFrame fills the slot after the cursor, and
 * PlayFrame walks from the start index to the stop index. The cursor is shared: playing moves it,
 * and the next recording continues behind the frame last played. An index of -1 means that nothing
 * is recorded, and a frame count of -1 that recording is off.
 */
#include "Modules/Animation/AvatarPlayback.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPlaybackSourceFile[] = "Modules/Animation/AvatarPlayback.cpp";

void Warn(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kPlaybackSourceFile, line));
}
} // namespace

AvatarPlayback::AvatarPlayback(MemLabelId label) : m_Frames(label), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    // Clear has to run while m_Allocator is alive, because the frames hold raw pointers that the
    // array would not free by itself.
    Clear();
    m_Frames.clear_dealloc();
}

void AvatarPlayback::SetupRecording(int32_t frameCount)
{
    Clear();
    m_FrameCount = -1;
    if (frameCount <= 0)
        return;
    if (frameCount > kMaxFrameCount)
    {
        const core::string message =
            Format("Animator recording is limited to %d frames; %d frames were asked for.", kMaxFrameCount, frameCount);
        Warn(message.c_str(), __LINE__);
        frameCount = kMaxFrameCount;
    }
    m_FrameCount = frameCount;
    // Every slot exists from here on, so RecordFrame can index any ring position before it has
    // been written.
    m_Frames.resize_filled(uint64_t(frameCount), AvatarFrame());
}

int32_t AvatarPlayback::Next(int32_t index) const
{
    // With 3 frames, 2 is followed by 0. The unset index -1 also leads to 0, which is how the
    // first recording finds its slot.
    return m_FrameCount > 0 ? (index + 1) % m_FrameCount : index + 1;
}

void AvatarPlayback::FreeFrame(AvatarFrame& frame)
{
    kinora::DestroyAvatarOutput(frame.m_AvatarOutput, m_Allocator);
    m_Allocator.Deallocate(frame.m_ControllerMemory);
    // The reset drops the freed pointers, so freeing the same slot again does not release its
    // blocks twice.
    frame = AvatarFrame();
}

void AvatarPlayback::RecordFrame(const kinora::AvatarOutput& output, const kinora::ControllerMemory* memory, float dt)
{
    if (m_FrameCount == -1)
    {
        Warn("Could not record Animator. Frame allocation has failed.", __LINE__);
        return;
    }
    AvatarFrame frame;
    // Read before the cursor moves: the new time builds on the frame at the old cursor position.
    frame.m_Time = m_StartIndex == -1 ? 0.0f : m_Frames[uint64_t(m_CursorIndex)].m_Time + dt;
    // Cloned before the target slot is freed, since the source may be a block that PlayFrame
    // handed out from that very slot.
    frame.m_AvatarOutput = kinora::CloneAvatarOutput(output, m_Allocator);
    if (memory)
    {
        size_t size = 0;
        frame.m_ControllerMemory = kinora::CloneValueSet(*memory, m_Allocator, size);
    }
    const int32_t next = Next(m_CursorIndex);
    m_CursorIndex = next;
    // Overwriting the oldest frame pushes the start on by one. In a full ring of 3 with start 0
    // and cursor 2, next is 0, so the start becomes 1 and the stop 0.
    if (next == m_StartIndex || m_StartIndex == -1)
        m_StartIndex = Next(m_StartIndex);
    m_StopIndex = next;
    if (m_FrameCount > 0)
    {
        FreeFrame(m_Frames[uint64_t(next)]);
        m_Frames[uint64_t(next)] = frame;
    }
    else
        m_Frames.push_back(frame);
}

float AvatarPlayback::PlayFrame(float time, kinora::AvatarOutput*& output, kinora::ControllerMemory*& memory)
{
    if (m_StartIndex == -1 || m_Frames.empty())
        return 0.0f;
    int32_t chosen = m_StopIndex;
    int32_t previous = -1;
    // Looks for the last frame not later than the time. With frames at 0, 0.1 and 0.2, a time of
    // 0.15 stops at 0.2 and takes the previous one, 0.1.
    for (int32_t index = m_StartIndex;; index = Next(index))
    {
        if (m_Frames[uint64_t(index)].m_Time > time)
        {
            chosen = previous >= 0 ? previous : index;
            break;
        }
        if (index == m_StopIndex)
            break;
        previous = index;
    }
    m_CursorIndex = chosen;
    AvatarFrame& frame = m_Frames[uint64_t(chosen)];
    // The blocks still belong to the slot: the pointers hold until it is recorded over or cleared.
    output = frame.m_AvatarOutput;
    memory = frame.m_ControllerMemory;
    if (memory)
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            memory->m_StateMachineMemory[i]->m_RebindMotions = true;
    return frame.m_Time;
}

float AvatarPlayback::GetCursorTime() const
{
    return m_CursorIndex == -1 ? -1.0f : m_Frames[uint64_t(m_CursorIndex)].m_Time;
}

float AvatarPlayback::GetStopTime() const
{
    // Testing the cursor is enough, as RecordFrame sets both indices together and Clear resets
    // both.
    return m_CursorIndex == -1 ? -1.0f : m_Frames[uint64_t(m_StopIndex)].m_Time;
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
    // Nothing is left to play, and a ring without its frames cannot record.
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
    if (m_FrameCount > 0)
        m_FrameCount = -1;
}
