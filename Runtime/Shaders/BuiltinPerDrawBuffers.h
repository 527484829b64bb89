#pragma once
// Constant buffers the engine fills itself. The per-draw buffer
// "QuarnPerDraw" holds a renderer's built-in values in ten fixed groups; a
// sub-shader's layout of it is checked so that each present group can be
// uploaded straight to its offset. The stereo and draw-call buffers have a
// fixed size the engine writes.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GpuValueParameter;

constexpr int kPerDrawGroupCount = 10;

// Case-insensitive: true for any property of the ten groups.
bool IsBuiltinPerDrawPropertyName(const char* name);
// The group and the index in it of a built-in per-draw property; false for others.
bool FindBuiltinPerDrawEntry(FastPropertyName name, int32_t& group, int32_t& entry);

// Per-draw batching issues found in a sub-shader's buffer layout.
enum PerDrawLayoutIssue
{
    kPerDrawFewColumns = 3,
    kPerDrawFullMisaligned = 4,
    kPerDrawHalfMisaligned = 5,
    kPerDrawPastBufferEnd = 6,
    kPerDrawOverlap = 7,
    kPerDrawSizeMismatch = 8,
    kPerDrawBadType = 13,
    kPerDrawHalfNotAllowed = 17,
    kPerDrawMixedPrecision = 18,
};

struct PerDrawLayout
{
    uint32_t groupMask = 0;
    int32_t bufferSize = -1;
    int32_t groupOffset[kPerDrawGroupCount];
    int32_t groupSize[kPerDrawGroupCount];
    bool usesHalfPrecision = false;

    PerDrawLayout() { Reset(); }
    void Reset();
};

// The analysis of one sub-shader: every program variant gives its buffer
// size and values. The first issue sticks; later values are ignored.
class PerDrawLayoutBuilder
{
public:
    PerDrawLayoutBuilder();

    void SetBufferSize(int32_t size);
    void AddValue(const GpuValueParameter& value);
    void Finish();
    void CopyTo(PerDrawLayout& layout) const;
    // An issue found outside the builder replaces the current one.
    void SetIssue(int32_t code, const char* property) { SetError(code, property); }

    int32_t GetErrorCode() const { return m_ErrorCode; }
    const core::string& GetErrorProperty() const { return m_ErrorProperty; }

private:
    void SetError(int32_t code, const char* property);

    uint32_t m_GroupMask = 0;
    int32_t m_ErrorCode = 0;
    core::string m_ErrorProperty{kMemShader};
    int32_t m_BufferSize = 0;
    int32_t m_HalfCount = 0;
    int32_t m_FullCount = 0;
    // Two bytes per buffer byte: {group, entry}, 0xFF unused.
    dynamic_array<uint8_t> m_ByteMap{kMemTempJobAlloc};
    int32_t m_GroupOffset[kPerDrawGroupCount];
    int32_t m_GroupSize[kPerDrawGroupCount];
};

struct StereoConstantBufferName
{
    FastPropertyName name;
    int32_t size = 0;
};
constexpr int kStereoConstantBufferCount = 8;

// Interns the stereo and draw-call buffer names (at start-up).
void InitStereoConstantBufferNames();
const StereoConstantBufferName* GetStereoConstantBufferNames();
