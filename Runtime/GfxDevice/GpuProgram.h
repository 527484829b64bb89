#pragma once
// A compiled GPU program of a back end, what the shader code passes to make
// one, and which program types the current device can run. Programs are
// allocated under the GfxDevice label and destroyed through
// DestroyGpuProgramObject.
#include <cstdint>

class GpuProgramParameters;

// Vertex input channels of the mesh vertex layout.
constexpr int32_t kGpuProgramChannelCount = 14;

// Program types of the shader data.
constexpr int32_t kGpuProgramTypeFirstGLES = 2;
constexpr int32_t kGpuProgramTypeLastGLES = 8;
// The one stored type of GLSL ES 3.00 programs.
constexpr int32_t kGpuProgramTypeGLES3 = 4;
constexpr int32_t kGpuProgramTypeMetalVS = 23;
constexpr int32_t kGpuProgramTypeMetalFS = 24;

// Creation flag: the program's text may ask for instancing variants of
// other array sizes, so the back end keeps what it needs to make them.
constexpr uint32_t kGpuProgramFlagInstancingVariants = 0x2000000;

// The head of the record the shader code passes with a program blob.
struct GpuProgramCreateArgs
{
    GpuProgramCreateArgs() = default;
    // Frees the parameters NewParameters made.
    ~GpuProgramCreateArgs();
    GpuProgramCreateArgs(const GpuProgramCreateArgs&) = delete;
    GpuProgramCreateArgs& operator=(const GpuProgramCreateArgs&) = delete;

    // Empty parameters for a back end that builds them from its program
    // (GfxDevice label), stored in `parameters`; the args own them (earlier
    // ones made here are freed).
    GpuProgramParameters* NewParameters();

    // The shader the program belongs to, for messages (null: unknown).
    const char* shaderName = nullptr;
    // kGpuProgramFlag* bits.
    uint32_t creationFlags = 0;
    // Null until a back end builds parameters of its own.
    GpuProgramParameters* parameters = nullptr;
    void* programInfo = nullptr;
    void* programOutputs = nullptr;
    // -1 while not known.
    uint32_t channelMask = 0xFFFFFFFFu;
    // The vertex attribute each channel is read from; -1 unused.
    int32_t channelToAttribute[kGpuProgramChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    GpuProgramParameters* m_OwnedParameters = nullptr;
};

// Frees parameters made under the GfxDevice label; null does nothing.
void DestroyGpuProgramParametersObject(GpuProgramParameters* params);

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return !m_NotSupported; }
    // The back end could not build the program.
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

    // The program type it was made for.
    int32_t GetProgramType() const { return m_ProgramType; }
    void SetProgramType(int32_t type) { m_ProgramType = type; }
    // -1 until a back end sets it.
    int32_t GetProgramKind() const { return m_ProgramKind; }
    void SetProgramKind(int32_t kind) { m_ProgramKind = kind; }

    // Bit i set when vertex input channel i is read; all ones until known.
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    int32_t GetChannelAttribute(int32_t channel) const;
    // Takes the args' channel mask and attribute slots.
    void CopyVertexInputs(const GpuProgramCreateArgs& args);

private:
    int32_t m_ProgramKind = -1;
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
    int32_t m_ProgramMode = 1;
    uint32_t m_ChannelMask = 0xFFFFFFFFu;
    int32_t m_ChannelToAttribute[kGpuProgramChannelCount];
    int32_t m_ProgramType = 0;
};

// Runs the program's destructor and frees it under the GfxDevice label; null does nothing.
void DestroyGpuProgramObject(GpuProgram* program);

// True for the types no device knows (0, 13, 14, 26 and above): creating one
// logs "GpuProgram creation error: shader program type is unrecognised. ..."
// and gives null.
bool IsGpuProgramTypeUnrecognised(int32_t programType);
void LogUnrecognisedGpuProgramType();
// 1 when the type is known but cannot run on the current device (the caller
// skips the variant silently), 0 when creation should be tried. Always 0 on
// the null device. The OpenGL ES types need an OpenGL ES device that lists
// them among its program types.
int32_t IsGpuProgramTypeUnsupported(int32_t programType);
