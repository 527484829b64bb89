// On Mesa's software rasteriser, into a 256 x 256 target: a frame of 1,000
// draws of a two-triangle quad, a material switch every 10 draws, through
// Material::SetPass and the device's DrawBuffers, against a loop issuing the
// same glUseProgram, glUniform4fv, glBindVertexArray and glDrawElements
// calls itself (goal: at most 1.5x the CPU time). glFinish runs outside the
// timed part. The counters give each path's GL calls per frame (goal: the
// device at most 1.2x the loop's).
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstring>
#include <malloc.h>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "bench/Support/GLESBenchDevice.h"
#include "bench/Runtime/GfxDevice/opengles/GLESBenchMaterial.h"
#include "bench/Runtime/GfxDevice/opengles/GLESBenchObjectModel.h"

namespace
{
constexpr int32_t kDrawBenchTarget = 256;
constexpr int32_t kDrawBenchDraws = 1000;
// 1,000 draws in runs of 10 make 100 material switches a frame. The last run, draws 990 to 999, is
// run 99, which is odd and so uses the second material; DrewTheLastMaterial relies on this.
constexpr int32_t kDrawBenchRun = 10;

// Each matrix arrives as four column vectors, so a product is the sum of columns times components.
// LinkDrawBenchBaseline keeps the text from "#ifdef VERTEX" onwards, so a line put between the
// version line and that block would be lost to the baseline.
const char kDrawBenchProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];
in highp vec4 in_POSITION0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +
        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = _Color; }
#endif
)";
// With identity matrices these are clip-space positions: the quad covers the middle half of the
// target on each axis, pixels 64 to 191 of 256, and so the centre pixel that is read back.
const float kDrawBenchQuad[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f};
const uint16_t kDrawBenchIndices[] = {0, 1, 2, 0, 2, 3};

// Counts every call the device makes through its entry table.
uint64_t gDeviceGLCalls = 0;
// Gives each entry point a number of its own. Many entries share a function type, and without the
// number they would share one CountedCall and overwrite each other's original pointer.
enum DrawBenchSlot : size_t
{
#define QUARN_DRAW_BENCH_SLOT(name, type) kDrawBenchSlot_##name,
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_DRAW_BENCH_SLOT) QUARN_GL_EXTRA_ENTRY_POINTS(QUARN_DRAW_BENCH_SLOT)
#undef QUARN_DRAW_BENCH_SLOT
};
// Declared but not defined, so an entry whose type is not a plain function pointer fails to
// compile.
template <typename Fn, size_t Slot>
struct CountedCall;
template <typename R, typename... A, size_t Slot>
struct CountedCall<R (*)(A...), Slot>
{
    static inline R (*original)(A...) = nullptr;
    // Has the same signature as the entry it replaces, so its address fits in the table. The
    // return statement also works where R is void.
    static R Call(A... arguments)
    {
        ++gDeviceGLCalls;
        return original(arguments...);
    }
};

void CountDeviceGLCalls(GLEntryPoints& gl)
{
// Entries that are null stay null. The second test keeps a repeated call from storing Call as its
// own original, which would recurse without end.
#define QUARN_DRAW_BENCH_COUNT(name, type)                                            \
    if (gl.name && gl.name != &CountedCall<type, kDrawBenchSlot_##name>::Call)         \
    {                                                                                 \
        CountedCall<type, kDrawBenchSlot_##name>::original = gl.name;                 \
        gl.name = &CountedCall<type, kDrawBenchSlot_##name>::Call;                    \
    }
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_DRAW_BENCH_COUNT) QUARN_GL_EXTRA_ENTRY_POINTS(QUARN_DRAW_BENCH_COUNT)
#undef QUARN_DRAW_BENCH_COUNT
}

// The matrix names leave out the hlslcc_mtx4x4 prefix that the GLSL uniforms carry; _Color is
// spelt the same in both.
void AddDrawBenchParameters(SerializedSubProgram& sub)
{
    sub.AddMatrixParam("quarn_ObjectToWorld", 0, 0, 0, 4);
    sub.AddMatrixParam("quarn_MatrixVP", 4, 0, 0, 4);
    sub.AddVectorParam("_Color", 8, 0, 0, 4);
}

// The state both benchmarks share. A null device means the set-up failed part of the way and the
// other members may be unset, so callers test it before they use anything else.
struct DrawBenchWorld
{
    GfxDeviceGLES* device = nullptr;
    Material* materials[2] = {};
    ShaderPassContext context;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;

    DrawBenchWorld()
    {
        // llvmpipe allocates and frees some 32 KiB per draw; where that block
        // ends up at the top of the heap, glibc gives the memory back and
        // takes it again at every draw, a cost of tens of microseconds that
        // falls on whichever path the heap's layout happens to pick. Both
        // paths keep the heap's top.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        // Both values are in bytes: the heap's top is trimmed only above 256 MiB free, and each
        // growth of the heap takes 16 MiB more than was asked for.
        mallopt(M_TOP_PAD, 16 << 20);
        device = GetGLESBenchDevice();
        if (!device)
            return;
        if (!StartGLESBenchObjectModel())
        {
            device = nullptr;
            return;
        }
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        const GLESBenchTarget target = MakeGLESBenchTarget(*device, kDrawBenchTarget);
        framebuffer = target.framebuffer;
        renderbuffer = target.renderbuffer;

        for (int32_t i = 0; i < 2; ++i)
        {
            // Each material gets a shader of its own from the same text, to match the two programs
            // that the baseline links.
            materials[i] = MakeGLESBenchMaterial(i == 0 ? "Bench/DrawA" : "Bench/DrawB", kDrawBenchProgram, &AddDrawBenchParameters);
            if (!materials[i])
            {
                device = nullptr;
                return;
            }
            // Only red differs, 0 for the first material and 1 for the second, so one pixel tells
            // which was drawn last. The values must match the baseline's palette.
            materials[i]->SetVector(ShaderPropertyID{PropertyNameFromString("_Color")}, Vector4f(static_cast<float>(i), 0.5f, 0.25f, 1.0f));
        }
        GfxBufferDesc desc;
        desc.size = sizeof(kDrawBenchQuad);
        desc.target = kGfxBufferTargetVertex;
        desc.stride = 12;
        vertices = device->CreateBuffer(desc);
        device->UpdateBuffer(vertices, kDrawBenchQuad, 0);
        desc.size = sizeof(kDrawBenchIndices);
        desc.target = kGfxBufferTargetIndex;
        desc.stride = 2;
        indices = device->CreateBuffer(desc);
        device->UpdateBuffer(indices, kDrawBenchIndices, 0);
        VertexChannelsInfo channels;
        channels.channels[0].dimension = 3;
        declaration = device->GetVertexDeclaration(channels);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetWorldMatrix(identity);
        device->SetViewport(RectInt(0, 0, kDrawBenchTarget, kDrawBenchTarget));
    }

    void DeviceFrame()
    {
        DrawBuffersRange range;
        range.indexCount = 6;
        const int32_t stride = 12;
        for (int32_t draw = 0; draw < kDrawBenchDraws; ++draw)
        {
            // Draw 0 sets material 0, draw 10 material 1, draw 20 material 0 again; the nine draws
            // after each switch run on the pass already set.
            if (draw % kDrawBenchRun == 0)
                materials[(draw / kDrawBenchRun) % 2]->SetPass(0, context, 0);
            device->DrawBuffers(indices, 0, &vertices, &stride, 1, &range, 1, declaration);
        }
    }
};

// The frame's last quad has the second material's colour at the target's centre.
bool DrewTheLastMaterial(const GLEntryPoints& gl)
{
    uint8_t pixel[4] = {};
    gl.glReadPixels(kDrawBenchTarget / 2, kDrawBenchTarget / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // In 8 bits, 0.5 becomes 127.5, rounded to 128, and 0.25 becomes 63.75, rounded to 64. Red at
    // 255 rules out both the first material and the cleared background.
    return pixel[0] == 255 && pixel[1] == 128 && pixel[2] == 64;
}

DrawBenchWorld& GetDrawBenchWorld()
{
    // Built on first use, inside whichever benchmark runs first, so no GL work happens during
    // static initialisation.
    static DrawBenchWorld world;
    return world;
}

void BM_DeviceDrawFrameOf1000Draws(benchmark::State& state)
{
    DrawBenchWorld& world = GetDrawBenchWorld();
    if (!world.device)
        return state.SkipWithError("no OpenGL ES driver");
    world.device->GetApi().gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Clears the picture an earlier run may have left, which could otherwise pass the check below.
    world.device->GetApi().gl.glClear(GL_COLOR_BUFFER_BIT);
    world.DeviceFrame();
    if (!DrewTheLastMaterial(world.device->GetApi().gl))
        return state.SkipWithError("the device drew nothing");
    // One frame counted through wrapped entries, the timed ones through the driver's.
    const GLEntryPoints original = world.device->GetApi().gl;
    // Counting starts after one whole frame has been drawn, so work done only on a first draw
    // stays out of the figure.
    CountDeviceGLCalls(world.device->GetApi().gl);
    // The library may call this function several times with growing iteration counts, so the count
    // starts from zero each time.
    gDeviceGLCalls = 0;
    world.DeviceFrame();
    world.device->GetApi().gl = original;
    state.counters["GLCalls"] = static_cast<double>(gDeviceGLCalls);
    for (auto _ : state)
    {
        world.DeviceFrame();
        state.PauseTiming();
        // Waits for the rendering still queued, so that it does not pile up and slow the next
        // timed frame.
        world.device->GetApi().gl.glFinish();
        state.ResumeTiming();
    }
}
// Process CPU time includes the rasteriser's worker threads, not just the thread that issues the
// calls.
BENCHMARK(BM_DeviceDrawFrameOf1000Draws)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The same text, each stage compiled with its block switched on.
GLuint LinkDrawBenchBaseline(const GLEntryPoints& gl)
{
    // Drops the text's own version line, because #version has to come before the #define that is
    // put in front of the body.
    const std::string body(std::strstr(kDrawBenchProgram, "#ifdef VERTEX"));
    const std::string sources[2] = {"#version 300 es\n#define VERTEX 1\n" + body, "#version 300 es\n#define FRAGMENT 1\n" + body};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = gl.glCreateProgram();
    for (int32_t i = 0; i < 2; ++i)
    {
        const GLuint shader = gl.glCreateShader(kinds[i]);
        const char* source = sources[i].c_str();
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
        // The shader is only marked for deletion while it is attached; it goes when its program is
        // deleted.
        gl.glDeleteShader(shader);
    }
    // A bound location takes effect at the next link, so this must come before glLinkProgram.
    // Location 0 is the one the vertex array below enables.
    gl.glBindAttribLocation(program, 0, "in_POSITION0");
    gl.glLinkProgram(program);
    return program;
}

void BM_GLDrawFrameOf1000DrawsBaseline(benchmark::State& state)
{
    DrawBenchWorld& world = GetDrawBenchWorld();
    if (!world.device)
        return state.SkipWithError("no OpenGL ES driver");
    const GLEntryPoints& gl = world.device->GetApi().gl;
    const GLuint programs[2] = {LinkDrawBenchBaseline(gl), LinkDrawBenchBaseline(gl)};
    GLint colors[2], worlds[2], viewProjections[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        // Locations belong to one program and may differ between the two, so each is looked up
        // separately, outside the timed part.
        colors[i] = gl.glGetUniformLocation(programs[i], "_Color");
        worlds[i] = gl.glGetUniformLocation(programs[i], "hlslcc_mtx4x4quarn_ObjectToWorld");
        viewProjections[i] = gl.glGetUniformLocation(programs[i], "hlslcc_mtx4x4quarn_MatrixVP");
    }
    GLuint arrays = 0, buffers[2] = {};
    gl.glGenVertexArrays(1, &arrays);
    gl.glBindVertexArray(arrays);
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(kDrawBenchQuad), kDrawBenchQuad, GL_STATIC_DRAW);
    // The index buffer binding is stored in the bound vertex array, so glBindVertexArray alone
    // brings it back in the frame loop.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kDrawBenchIndices), kDrawBenchIndices, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    // Records the buffer bound to GL_ARRAY_BUFFER at this moment as the source: three floats per
    // vertex, 12 bytes apart.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    gl.glBindVertexArray(0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, world.framebuffer);
    gl.glViewport(0, 0, kDrawBenchTarget, kDrawBenchTarget);
    // The states the device's pass sets: nothing culled, tested or blended.
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Passed as four vec4 columns. The identity is symmetric, so row or column order makes no
    // difference.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float palette[2][4] = {{0.0f, 0.5f, 0.25f, 1.0f}, {1.0f, 0.5f, 0.25f, 1.0f}};
    uint64_t calls = 0;
    auto frame = [&]() {
        for (int32_t draw = 0; draw < kDrawBenchDraws; ++draw)
        {
            if (draw % kDrawBenchRun == 0)
            {
                const int32_t which = (draw / kDrawBenchRun) % 2;
                gl.glUseProgram(programs[which]);
                gl.glUniform4fv(colors[which], 1, palette[which]);
                gl.glUniform4fv(worlds[which], 4, identity);
                gl.glUniform4fv(viewProjections[which], 4, identity);
                gl.glBindVertexArray(arrays);
                // Must equal the number of GL calls in this block. A frame then counts 100
                // switches x 5 + 1,000 draws = 1,500 calls.
                calls += 5;
            }
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            ++calls;
        }
    };
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    frame();
    if (!DrewTheLastMaterial(gl))
        return state.SkipWithError("the loop drew nothing");
    // Read after exactly one frame; the timed frames go on adding to calls, but the counter
    // already holds its copy.
    state.counters["GLCalls"] = static_cast<double>(calls);
    for (auto _ : state)
    {
        frame();
        state.PauseTiming();
        gl.glFinish();
        state.ResumeTiming();
    }
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &arrays);
    gl.glDeleteBuffers(2, buffers);
    gl.glDeleteProgram(programs[0]);
    gl.glDeleteProgram(programs[1]);
    // The loop changed GL behind the device's caches.
    world.device->InvalidateState();
}
BENCHMARK(BM_GLDrawFrameOf1000DrawsBaseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
