/*
 * Builds a temporary scene, runs the player over it in this process and gives the caller's work
 * control from within the player's second present. The device swapped in for the player mirrors
 * each state change it overrides at every call, but keeps draws, clears, passes and buffer writes
 * only between StartRecording and StopRecording. Draws refer to passes and writes by index, so
 * those lists belong together and are emptied together. Every override also calls the base device,
 * so recording leaves rendering in place. A mutex guards the write bookkeeping, since buffer
 * writes may come from worker threads.
 */
#include "bench/Runtime/Camera/LitScene/LitSceneBenchPlayer.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include "Classes/ProcessEntry.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "tests/Support/GLESBackBufferReadback.h"
#include "tests/Support/LitSceneContent.h"

// POSIX leaves this declaration to the program. Spawn passes it on, so the child sees the
// variables set earlier in this process.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

// What the player's device runs on its second present.
const std::function<void(LitSceneBenchDevice&)>* gBetweenFrames = nullptr;
bool gRanBetweenFrames = false;

// Blocks until the child has ended. True only for a normal exit with code 0: a failed start or a
// death by signal gives false. The first element must be a path, as posix_spawn does not search
// PATH.
bool Spawn(const std::vector<std::string>& command, const std::string& log)
{
    // The pointers borrow the strings in command, and the array must end in a null pointer.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: output 1 must already be the log when 2 is made a copy
    // of it, else errors would go to the parent's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The start is tested first: with child still 0, waitpid would wait for any child of this
    // process group.
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The scene's Data folder under the root, built by the content builder
// beside the benchmark's folder; the error, empty when built.
std::string BuildScene(const std::string& root, int32_t cubes)
{
    const fs::path content = fs::path(root) / "content";
    std::string written;
    if (!WriteLitSceneContent(content.string(), MakeLitSceneGrid(cubes), written))
        return written;
    std::error_code error;
    // Two parents up from the executable: /out/bench/app looks for /out/quarn-content.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const std::string builder = (program.parent_path().parent_path() / "quarn-content").string();
    const std::string data = root + "/bundle/Data";
    const std::string log = root + "/build.txt";
    if (!Spawn({builder, content.string(), data, "--compression", "none"}, log))
    {
        std::ifstream logFile(log);
        const std::string said{std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()};
        // Keeps the log's last 400 characters: from 1000 characters it takes those from 600 on,
        // and a shorter log is kept whole.
        return "the content builder did not build the scene: " + said.substr(said.size() > 400 ? said.size() - 400 : 0);
    }
    // Every frame straight on the device, on the player's thread.
    std::ofstream(data + "/boot.config", std::ios::app) << "\nforce-gfx-direct=1\n";
    return {};
}
} // namespace

void LitSceneBenchDevice::PresentFrame()
{
    // The first frame has loaded and drawn the scene.
    if (++m_Presents == 2 && gBetweenFrames)
    {
        // Set before the work starts. A present made by the work itself counts as the third or
        // later, so the work is not entered again.
        gRanBetweenFrames = true;
        (*gBetweenFrames)(*this);
    }
    GfxDeviceGLES::PresentFrame();
}

void LitSceneBenchDevice::DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                      int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    // Only the newest kept pass is compared, so going from pass A to B and back to A stores three
    // entries. Values are compared by content, so setting equal values again adds none.
    if (m_Recording)
    {
        // A pass set since the last draw is kept; draws under one pass share it.
        if (m_Passes.empty() || m_Passes.back().programs != m_Pass.programs || m_Passes.back().params != m_Pass.params ||
            m_Passes.back().values != m_Pass.values)
            m_Passes.push_back(m_Pass);
        // Each range becomes a draw of its own: one call with three ranges records three draws
        // that share pass, states and buffers, and each can be replayed alone.
        for (int32_t r = 0; r < rangeCount; ++r)
        {
            LitBenchDraw& draw = m_Draws.emplace_back();
            draw.target = m_Target;
            draw.invertProjection = m_Invert;
            draw.world = GetWorldMatrix();
            draw.view = GetViewMatrix();
            draw.projection = GetProjectionMatrix();
            draw.pass = m_Passes.size() - 1;
            draw.states = m_States;
            draw.indices = indices;
            draw.indexSize = indexSize;
            for (int32_t i = 0; i < streamCount && i < kMaxVertexStreams; ++i)
            {
                draw.streams[i] = vertexStreams[i];
                draw.strides[i] = strides[i];
            }
            draw.streamCount = std::min(streamCount, kMaxVertexStreams);
            draw.range = ranges[r];
            draw.declaration = declaration;
            // m_LastWrite may be changed by a worker ending a write, so the lookups hold the lock.
            // A buffer with no write since recording began adds no index; one used twice adds its
            // index twice.
            const std::lock_guard<std::mutex> lock(m_WriteMutex);
            auto drawnWrite = [&](GfxBuffer* buffer) {
                const auto last = m_LastWrite.find(buffer);
                if (buffer && last != m_LastWrite.end())
                    draw.writes.push_back(last->second);
            };
            drawnWrite(indices);
            for (int32_t i = 0; i < draw.streamCount; ++i)
                drawnWrite(draw.streams[i]);
        }
    }
    GfxDeviceGLES::DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
}

void LitSceneBenchDevice::Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil)
{
    // The draw count so far places the clear: after five draws it is 5, meaning before the draw
    // with index 5. A null colour is kept as zeros, while the base device still gets the null.
    if (m_Recording)
        m_Clears.push_back(
            {m_Draws.size(), m_Target, m_Invert, m_States.scissor, clearFlags, color ? *color : ColorRGBAf(0, 0, 0, 0), depth, stencil});
    GfxDeviceGLES::Clear(clearFlags, color, depth, stencil);
}

void LitSceneBenchDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // Stored whether recording or not, as are the states below: a recorded draw may depend on a
    // target set before StartRecording.
    m_Target = setup;
    GfxDeviceGLES::SetRenderTargetsImpl(setup);
}

void LitSceneBenchDevice::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values)
{
    // Kept at every call: a recorded frame's first draw may use a pass set before it.
    // Each stage with parameters wrote its values after the previous stage's.
    const uint8_t* end = values;
    // The block carries no total length, so its end is found by walking the stages. A stage
    // without parameters takes no bytes.
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_Pass.programs[size_t(stage)] = programs ? programs[stage] : nullptr;
        m_Pass.params[size_t(stage)] = params ? params[stage] : nullptr;
        if (end && m_Pass.params[size_t(stage)])
            end = SkipProgramValues(*m_Pass.params[size_t(stage)], end);
    }
    // Copied, so a recorded pass does not depend on the caller's memory. With null values, end is
    // null too and the copy is empty.
    m_Pass.values.assign(values, end);
    GfxDeviceGLES::SetShadersThreadable(programs, params, values);
}

void LitSceneBenchDevice::SetInvertProjectionMatrix(bool invert)
{
    m_Invert = invert;
    GfxDeviceGLES::SetInvertProjectionMatrix(invert);
}

void LitSceneBenchDevice::SetBlendState(const CachedBlendState* state)
{
    m_States.blend = state;
    GfxDeviceGLES::SetBlendState(state);
}

void LitSceneBenchDevice::SetRasterState(const CachedRasterState* state)
{
    m_States.raster = state;
    GfxDeviceGLES::SetRasterState(state);
}

void LitSceneBenchDevice::SetDepthState(const CachedDepthState* state)
{
    m_States.depth = state;
    GfxDeviceGLES::SetDepthState(state);
}

void LitSceneBenchDevice::SetStencilState(const CachedStencilState* state, int32_t stencilRef)
{
    m_States.stencil = state;
    m_States.stencilRef = stencilRef;
    GfxDeviceGLES::SetStencilState(state, stencilRef);
}

void LitSceneBenchDevice::SetScissorRect(const RectInt& rect)
{
    m_States.scissor = {true, rect};
    GfxDeviceGLES::SetScissorRect(rect);
}

void LitSceneBenchDevice::DisableScissor()
{
    // Resets the rectangle as well as the flag. Scissors compare by both, so a stale rectangle
    // would make two disabled ones differ.
    m_States.scissor = {};
    GfxDeviceGLES::DisableScissor();
}

void* LitSceneBenchDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    void* mapped = GfxDeviceGLES::BeginBufferWrite(buffer, offset, size);
    if (!m_Recording || !mapped)
        return mapped;
    // The device's own reading of the size: 0 or past the end is the rest.
    const size_t whole = static_cast<size_t>(buffer->desc.size);
    // For a buffer of 1000 bytes and offset 600, a size of 0 or 500 becomes 400. The offset must
    // lie within the buffer.
    if (size == 0 || size > whole - offset)
        size = whole - offset;
    const std::lock_guard<std::mutex> lock(m_WriteMutex);
    // The returned pointer stays good when m_OpenWrites grows or loses another entry: moving an
    // OpenWrite moves its vector, which keeps its heap block.
    OpenWrite& open = m_OpenWrites.emplace_back(OpenWrite{buffer, mapped, offset, std::vector<uint8_t>(size)});
    return open.copy.data();
}

void LitSceneBenchDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    {
        const std::lock_guard<std::mutex> lock(m_WriteMutex);
        // Does not ask m_Recording: a write begun while recording has its bytes only in the copy,
        // so it must be finished even if recording has stopped since.
        const auto open = std::find_if(m_OpenWrites.begin(), m_OpenWrites.end(), [&](const OpenWrite& w) { return w.buffer == buffer; });
        if (open != m_OpenWrites.end())
        {
            bytesWritten = std::min(bytesWritten, open->copy.size());
            // The bytes must reach the mapped storage before the base device ends the write below.
            std::memcpy(open->mapped, open->copy.data(), bytesWritten);
            open->copy.resize(bytesWritten);
            // Taken before the push, the size is the index the new entry will get.
            m_LastWrite[buffer] = m_Writes.size();
            m_Writes.push_back({buffer, open->offset, std::move(open->copy)});
            m_OpenWrites.erase(open);
        }
    }
    GfxDeviceGLES::EndBufferWrite(buffer, bytesWritten);
}

void LitSceneBenchDevice::RecordWholeWrite(GfxBuffer* buffer, const void* data, size_t size)
{
    if (!m_Recording || !buffer || !data)
        return;
    const std::lock_guard<std::mutex> lock(m_WriteMutex);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_LastWrite[buffer] = m_Writes.size();
    // The false marks a write not made through a mapping, so a replay knows to hand it over whole.
    m_Writes.push_back({buffer, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}

void LitSceneBenchDevice::UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size)
{
    // The device uploads the whole buffer whatever the offset.
    RecordWholeWrite(buffer, data, size);
    GfxDeviceGLES::UpdateBufferData(buffer, data, offset, size);
}

void LitSceneBenchDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    // The call carries no length, so the buffer's own size is used, and data must hold that many
    // bytes.
    RecordWholeWrite(buffer, data, buffer ? static_cast<size_t>(buffer->desc.size) : 0);
    GfxDeviceGLES::UpdateBuffer(buffer, data, flags);
}

// Drops the previous recording, so copy its lists first if they are still needed. Target, states
// and pass stay, as the first draw may use them. m_LastWrite holds indices into m_Writes and must
// be cleared with it.
void LitSceneBenchDevice::StartRecording()
{
    m_Draws.clear();
    m_Clears.clear();
    m_Passes.clear();
    const std::lock_guard<std::mutex> lock(m_WriteMutex);
    m_Writes.clear();
    m_LastWrite.clear();
    m_Recording = true;
}

std::string PlayLitSceneForBenchmark(int32_t cubes, const std::function<void(LitSceneBenchDevice&)>& betweenFrames)
{
    // llvmpipe allocates and frees large blocks per draw; keeping the heap's
    // top spares every path glibc's trimming and re-growing of it.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    // The final 0 keeps a value already in the environment, so a caller can choose another driver.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    if (const char* reason = ShellGLUnavailableReason())
        return std::string("no OpenGL ES context: ") + reason;
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/quarn-lit-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return "no folder for the scene";
    const std::string root = pattern;
    std::string error = BuildScene(root, cubes);
    if (error.empty())
    {
        // Must be in place before the player starts and makes its device.
        SetGLESGfxDeviceFactoryForTests(&MakeGLESDeviceForTests<LitSceneBenchDevice>);
        gBetweenFrames = &betweenFrames;
        std::string data = root + "/bundle/Data";
        std::vector<char*> arguments = {const_cast<char*>("quarn-player"), const_cast<char*>("--frames"), const_cast<char*>("3"), data.data(),
                                        nullptr};
        // The closing null is not counted: five entries give an argument count of 4.
        const int status = QuarnPlayerMain(static_cast<int>(arguments.size()) - 1, arguments.data());
        // The pointer refers to the caller's function, so it is dropped before this call returns.
        gBetweenFrames = nullptr;
        if (!gRanBetweenFrames)
            error = "the player ended (status " + std::to_string(status) + ") before its second frame";
    }
    std::error_code removed;
    // Also runs after a failed build. The error_code form does not throw on a file system error,
    // and a failed removal leaves the result as it was.
    fs::remove_all(root, removed);
    return error;
}
