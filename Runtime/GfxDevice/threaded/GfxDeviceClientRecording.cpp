// The client's display-list recording: serializing operations write into a
// growable stream of their own between BeginThreadedRecording and
// EndThreadedRecording, and the bytes become a ThreadedDisplayList.
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxClientStreamContext.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// Moves the client onto its second stream context while a display list is recorded, then builds
// the list from that context's bytes and runs it once. Context 0 is the normal one and context 1
// the recording one. m_CurrentContext and m_CurrentStream have to change together, because the
// helpers find their state through the first and commands are written through the second. Work
// that cannot be replayed marks the context, and EndThreadedRecording then keeps the list from the
// caller.
const char* const kRecordingSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceClientRecording";
// A program of this type feeds stages 1 and 2 besides its own.
constexpr int32_t kGpuProgramTypeFeedingHullAndDomain = 6;
} // namespace

bool GfxDeviceClient::BeginThreadedRecording()
{
    // Two contexts: one recording at a time.
    if (m_RecordingDepth > 0)
        return false;
    ++m_RecordingDepth;
    GfxClientStreamContext& recording = *m_Contexts[1];
    // Copied while m_CurrentContext still names the old context, so the recording starts out
    // knowing which stages have programs. The stage state itself is marked invalid, since the list
    // cannot rely on what was set before it.
    std::memcpy(recording.stageHasProgram, m_Contexts[m_CurrentContext]->stageHasProgram, sizeof(recording.stageHasProgram));
    recording.stageStateValid = false;
    recording.stencilRef = 0;
    recording.stencilRefSet = false;
    m_CurrentContext = 1;
    m_CurrentStream = recording.stream;
    return true;
}

bool GfxDeviceClient::EndThreadedRecording(ThreadedDisplayList** outList)
{
    // Cleared before the first early return, so the caller never reads a stale list after a
    // failure.
    if (outList)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    GfxClientStreamContext& recording = *m_Contexts[1];
    {
        GfxCommandWriter writer(*recording.stream);
        writer.WriteCommand(kGfxCmd_EndThreadedRecording);
    }
    ThreadedDisplayList* list = nullptr;
    if (void* memory = AllocateMemory(sizeof(ThreadedDisplayList), alignof(ThreadedDisplayList), GetMemoryLabel(), 0, kRecordingSourceFile,
                                      __LINE__))
        list = new (memory) ThreadedDisplayList(*this, recording.stream->GetBuffer(), recording.stream->GetCurrentSize(), recording);
    // Read before Clear, which resets the context for the next recording. The list is built
    // earlier still, as it needs the stream's bytes and the context's contents.
    const bool unrecordable = recording.unrecordable;
    recording.Clear();
    recording.stream->ResetWriting();
    --m_RecordingDepth;
    // Back on context 0 before the list is called, so anything the call records lands in the
    // normal stream and not in the one just reset.
    m_CurrentContext = 0;
    m_CurrentStream = m_Contexts[0]->stream;
    if (!list)
        return false;
    // The recorded work is also done now.
    list->Call(nullptr);
    // A false result here does not mean the work was skipped: it has already run above, and only
    // the reusable list is withheld.
    if (unrecordable || !outList)
    {
        list->Release();
        return false;
    }
    *outList = list;
    return true;
}

void GfxDeviceClient::SetCurrentStageFlags(const uint8_t flags[6])
{
    std::memcpy(m_Contexts[m_CurrentContext]->stageHasProgram, flags, GfxClientStreamContext::kStageCount);
}

void GfxDeviceClient::RunDisplayListNow(ThreadedDisplayList& list)
{
    // The worker is made on first use and kept for later lists. If its memory cannot be had, the
    // list is not run.
    if (!m_ListWorker)
    {
        void* memory = AllocateMemory(sizeof(GfxDeviceWorker), alignof(GfxDeviceWorker), kMemGfxThread, 0, kRecordingSourceFile, __LINE__);
        if (!memory)
            return;
        m_ListWorker = new (memory) GfxDeviceWorker(m_Recording, *m_Real);
    }
    m_ListWorker->RunDisplayList(list);
}

void GfxDeviceClient::NoteUnrecordable()
{
    // Outside a recording this does nothing, so callers need not check first.
    if (m_RecordingDepth > 0)
        m_Contexts[m_CurrentContext]->unrecordable = true;
}

void GfxDeviceClient::NoteStagePrograms(GpuProgram* const* programs)
{
    GfxClientStreamContext& context = *m_Contexts[m_CurrentContext];
    for (int stage = 0; stage < GfxClientStreamContext::kStageCount; ++stage)
        context.stageHasProgram[stage] = programs[stage] ? 1 : 0;
    // Needs its own pass after the flags are set: in a single loop, a feeding program at stage 0
    // would mark hull and domain, and their own empty slots would then reset them to 0.
    for (int stage = 0; stage < GfxClientStreamContext::kStageCount; ++stage)
    {
        if (programs[stage] && programs[stage]->GetProgramType() == kGpuProgramTypeFeedingHullAndDomain)
            context.stageHasProgram[kShaderHull] = context.stageHasProgram[kShaderDomain] = 1;
    }
    context.stageStateValid = true;
}

void GfxDeviceClient::PrepareRecordedStageParameters(dynamic_array<uint8_t>& values, GpuProgram** programs, const GpuProgramParameters** params,
                                                     size_t* offsets, size_t* sizes, SubProgram* const* stages,
                                                     const ShaderPropertySheet* material, const ShaderPropertySheet* context,
                                                     GpuProgramPatchRecorder* stagePatches)
{
    // All stages append to one array and are kept as offsets, which stay valid when it grows. If
    // it holds 16 bytes and a stage adds 64, that stage gets offset 16 and size 64, and the next
    // starts at 80. A stage without parameters gets size 0.
    for (int stage = 0; stage < GraphicsHelper::kStageCount; ++stage)
    {
        const SubProgram* variant = stages ? stages[stage] : nullptr;
        programs[stage] = variant ? variant->GetGpuProgram() : nullptr;
        params[stage] = variant ? variant->GetParameters() : nullptr;
        offsets[stage] = values.size();
        bool missingTexture = false;
        if (params[stage])
            params[stage]->PrepareValues(material, context, values, 0, &stagePatches[stage], &missingTexture);
        sizes[stage] = values.size() - offsets[stage];
        // A texture that fell back to the default cannot be refreshed by name.
        if (missingTexture)
            NoteUnrecordable();
    }
}

void GfxDeviceClient::KeepRecordedPatches(GpuProgramPatchRecorder& stagePatches, uint32_t position)
{
    GpuProgramPatchRecorder& patches = m_Contexts[m_CurrentContext]->patches;
    for (int32_t kind = 0; kind < kGpuPatchKindCount; ++kind)
    {
        for (GpuProgramValuePatch patch : stagePatches.tables[kind])
        {
            // Works on a copy, so stagePatches keeps its own positions. With position 200, a patch
            // at 12 is stored at 212.
            patch.position += position;
            patches.tables[kind].push_back(patch);
        }
        patches.elementCounts[kind] += stagePatches.elementCounts[kind];
    }
}
