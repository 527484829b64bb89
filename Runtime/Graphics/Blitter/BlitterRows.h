#pragma once
// Inside the blitter: row routines, the conversion table, the converters that
// run one row through one or two table cells, and the row scalers.
#include <cstdint>
#include "Runtime/Graphics/Blitter/Blitter.h"

// A row routine with its context; empty when invoke is null.
struct BlitRowInvoker
{
    void (*invoke)(const BlitRowJob& job, const void* context) = nullptr;
    const void* context = nullptr;

    explicit operator bool() const { return invoke != nullptr; }
    void operator()(const BlitRowJob& job) const { invoke(job, context); }
};

// One cell of the conversion table. vector, when present, converts a multiple
// of vectorGroup pixels and may touch vectorSlack bytes past the pixels it handles.
struct RemapEntry
{
    BlitRowFunc scalar = nullptr;
    BlitRowFunc vector = nullptr;
    uint8_t vectorGroup = 0;
    uint8_t vectorSlack = 0;
};

// The cell of a pair (an empty one for pairs without a direct conversion).
const RemapEntry& GetRemapEntry(int32_t srcFormat, int32_t dstFormat);
BlitRowInvoker MakeRowInvoker(const RemapEntry& entry);
BlitRowInvoker GetRemapInvoker(int32_t srcFormat, int32_t dstFormat);
// Groups for the bulk of the row, pixel by pixel for the rest.
void RunVectorThenScalar(const BlitRowJob& job, const RemapEntry& entry);
// kind 0 conversion, 1 point scaler, 2 bilinear scaler of srcFormat.
BlitRowInvoker GetRowInvoker(int32_t srcFormat, int32_t dstFormat, int32_t kind);
BlitRowInvoker GetPointScaler(int32_t format);
BlitRowInvoker GetBilinearScaler(int32_t format);

// 0 … 254; white gives 254.
uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b);

// Fills the cells of every direct conversion (the table is 25 × 25, by
// BlitFormatIndex − 1).
void FillRemapCells(RemapEntry (&table)[25][25]);

// Converts rows of one format pair, through ARGB32 (RGBAFloat between two
// floating-point formats) when the pair has no cell. Owns its scratch row.
class FormatRemapper
{
public:
    FormatRemapper(int32_t srcFormat, int32_t dstFormat);
    ~FormatRemapper();
    FormatRemapper(const FormatRemapper&) = delete;
    FormatRemapper& operator=(const FormatRemapper&) = delete;

    bool IsUsable() const { return m_First && (!m_TwoStep || m_Second); }
    bool IsTwoStep() const { return m_TwoStep; }
    int32_t GetIntermediateBytesPerPixel() const { return m_IntermediateBytesPerPixel; }
    int32_t GetScratchCapacity() const { return m_ScratchCapacity; }
    void Run(const BlitRowJob& job);

private:
    void EnsureScratch(size_t count);

    bool m_TwoStep = false;
    BlitRowInvoker m_First;
    BlitRowInvoker m_Second;
    uint8_t* m_Scratch = nullptr;
    int32_t m_ScratchCapacity = 0;
    int32_t m_IntermediateBytesPerPixel = 0;
};

// 16.16 start and step along one axis. Bilinear shrinking samples pixel
// centres; bilinear growing maps the first and last pixels onto each other;
// point sampling takes the nearest source pixel of each destination centre.
struct ScaleAxis
{
    uint32_t start;
    uint32_t step;
};
ScaleAxis ComputeScaleAxis(int32_t sourceSize, int32_t destinationSize, bool bilinear);
// The format an integer scale works in: the common format; for point
// sampling the narrower side's; for bilinear the first preferred format on
// either side; ARGB32 when that one has no scaler of the kind.
int32_t ChooseScaleWorkingFormat(int32_t srcFormat, int32_t srcWidth, int32_t dstFormat, int32_t dstWidth, int32_t mode);
// The remap error of an unconvertible pair.
void LogRemapNotSupported(int32_t srcFormat, int32_t dstFormat);
