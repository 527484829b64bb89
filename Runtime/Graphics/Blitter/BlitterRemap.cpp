/*
 * Finds the routine that converts one pixel format to another and runs it over the rows of an
 * image. A lazily built table holds one entry for each source and destination pair, and an entry
 * is wrapped as an invoker, a function plus a context pointer. FormatRemapper uses the direct
 * routine if there is one and otherwise chains two through an intermediate format and a scratch
 * row. Blitter::Remap checks that the remapper is usable before it runs any row.
 */
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Blitter/BlitterRows.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kBlitterRemapFile = "Runtime/Graphics/Blitter/BlitterRemap";

struct LuminanceWeights
{
    // What each channel value adds to the luminance, so that Luminance needs three lookups and two
    // additions.
    uint8_t red[256], green[256], blue[256];
};

// Each weight product in single precision, toward zero.
constexpr LuminanceWeights BuildLuminanceTable()
{
    LuminanceWeights table{};
    for (int32_t v = 0; v < 256; ++v)
    {
        // The products are truncated one by one: 255 gives 76, 149 and 29, so white sums to 254
        // and no sum can overflow a byte.
        table.red[v] = uint8_t(float(v) * 0.299f);
        table.green[v] = uint8_t(float(v) * 0.587f);
        table.blue[v] = uint8_t(float(v) * 0.114f);
    }
    return table;
}
constexpr LuminanceWeights kLuminance = BuildLuminanceTable();

struct RemapTable
{
    RemapEntry cells[25][25];
};

// Built once, on first use; any thread may race to it.
const RemapTable& GetRemapTable()
{
    // A function-local static is initialised under the language's own lock. Invokers keep pointers
    // to these cells, which the static lifetime keeps valid.
    static const RemapTable table = [] {
        RemapTable t;
        FillRemapCells(t.cells);
        return t;
    }();
    return table;
}

void CallRowFunc(const BlitRowJob& job, const void* context)
{
    // Undoes the cast in MakeRowInvoker: here the context is the scalar routine itself, not an
    // entry.
    reinterpret_cast<BlitRowFunc>(const_cast<void*>(context))(job);
}

void CallVectorThenScalar(const BlitRowJob& job, const void* context)
{
    RunVectorThenScalar(job, *static_cast<const RemapEntry*>(context));
}

size_t PixelsCovering(size_t bytes, size_t bytesPerPixel)
{
    // Rounds up: 4 bytes at 3 bytes per pixel cover 2 pixels.
    return (bytes + bytesPerPixel - 1) / bytesPerPixel;
}
} // namespace

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b)
{
    return uint8_t(kLuminance.red[r] + kLuminance.green[g] + kLuminance.blue[b]);
}

const RemapEntry& GetRemapEntry(int32_t srcFormat, int32_t dstFormat)
{
    static const RemapEntry kEmpty;
    // Indices start at 1, so an unknown format's 0 turns into -1 and gets the empty entry.
    const int32_t i = BlitFormatIndex(srcFormat) - 1, j = BlitFormatIndex(dstFormat) - 1;
    if (i < 0 || j < 0 || i >= 25 || j >= 25)
        return kEmpty;
    return GetRemapTable().cells[i][j];
}

BlitRowInvoker MakeRowInvoker(const RemapEntry& entry)
{
    // The scalar routine is required even beside a vector one, since it handles short rows and
    // tails.
    if (entry.scalar == nullptr)
        return {};
    // The invoker stores the entry's address, so the entry must outlive it.
    if (entry.vector != nullptr)
        return {CallVectorThenScalar, &entry};
    return {CallRowFunc, reinterpret_cast<const void*>(entry.scalar)};
}

BlitRowInvoker GetRemapInvoker(int32_t srcFormat, int32_t dstFormat)
{
    return MakeRowInvoker(GetRemapEntry(srcFormat, dstFormat));
}

BlitRowInvoker GetRowInvoker(int32_t srcFormat, int32_t dstFormat, int32_t kind)
{
    // The scalers are chosen by source format alone; dstFormat matters only for kind 0.
    switch (kind)
    {
        case 0: return GetRemapInvoker(srcFormat, dstFormat);
        case 1: return GetPointScaler(srcFormat);
        case 2: return GetBilinearScaler(srcFormat);
        default: return {};
    }
}

void RunVectorThenScalar(const BlitRowJob& job, const RemapEntry& entry)
{
    const size_t group = entry.vectorGroup;
    size_t n = job.count;
    // Fewer than two whole groups go to the scalar routine entirely. vectorGroup must not be 0.
    if (n / group <= 1)
        return entry.scalar(job);
    if (entry.vectorSlack > 0)
    {
        // Keep the group routine's whole-block loads and stores inside both rows.
        const size_t reserve = std::max(PixelsCovering(entry.vectorSlack, job.srcBytesPerPixel),
                                        PixelsCovering(entry.vectorSlack, job.dstBytesPerPixel));
        // Avoids unsigned wrap-around on short rows. With RGB24 to ARGB32, group 4 and slack 4,
        // the reserve is 2 pixels: a count of 10 leaves 8, two groups, while 9 leaves 7 and goes
        // scalar.
        n = n > reserve ? n - reserve : 0;
        if (n / group <= 1)
            return entry.scalar(job);
    }
    const size_t grouped = n / group * group;
    BlitRowJob groups = job;
    groups.count = grouped;
    entry.vector(groups);
    BlitRowJob rest = job;
    rest.src += grouped * job.srcBytesPerPixel;
    rest.dst += grouped * job.dstBytesPerPixel;
    // Includes the reserved pixels, and may be 0 when there is no slack, so scalar routines must
    // accept an empty row.
    rest.count = job.count - grouped;
    entry.scalar(rest);
}

FormatRemapper::FormatRemapper(int32_t srcFormat, int32_t dstFormat)
{
    // Equal formats are copied, never remapped.
    if (srcFormat == dstFormat)
        return;
    m_First = GetRemapInvoker(srcFormat, dstFormat);
    if (m_First)
        return;
    // Two float formats meet in RGBAFloat to keep range and precision; any other pair is reduced
    // to 8 bits per channel.
    const int32_t middle =
        IsFloatBlitFormat(srcFormat) && IsFloatBlitFormat(dstFormat) ? kTexFormatRGBAFloat : kTexFormatARGB32;
    m_TwoStep = true;
    // Either lookup may come back empty, hence the IsUsable check before Run.
    m_First = GetRemapInvoker(srcFormat, middle);
    m_Second = GetRemapInvoker(middle, dstFormat);
    m_IntermediateBytesPerPixel = int32_t(GetBlitFormatDesc(middle).bytesPerPixel);
}

FormatRemapper::~FormatRemapper()
{
    if (m_Scratch != nullptr)
        FreeMemory(m_Scratch, kMemTempAlloc);
}

void FormatRemapper::EnsureScratch(size_t count)
{
    // Capacity is counted in pixels of the intermediate format, not bytes. The buffer only grows,
    // and old contents are dropped because each run refills it.
    if (size_t(m_ScratchCapacity) >= count)
        return;
    if (m_Scratch != nullptr)
        FreeMemory(m_Scratch, kMemTempAlloc);
    m_Scratch = static_cast<uint8_t*>(
        AllocateMemory(count * size_t(m_IntermediateBytesPerPixel), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    m_ScratchCapacity = int32_t(count);
}

void FormatRemapper::Run(const BlitRowJob& job)
{
    if (!m_TwoStep)
        return m_First(job);
    EnsureScratch(job.count);
    // Both the pointer and the pixel size must change in each copy, as RunVectorThenScalar
    // computes its tail offsets from them. The scratch row belongs to the object, so threads must
    // not share a two-step remapper.
    BlitRowJob first = job;
    first.dst = m_Scratch;
    first.dstBytesPerPixel = uint8_t(m_IntermediateBytesPerPixel);
    m_First(first);
    BlitRowJob second = job;
    second.src = m_Scratch;
    second.srcBytesPerPixel = uint8_t(m_IntermediateBytesPerPixel);
    m_Second(second);
}

void LogRemapNotSupported(int32_t srcFormat, int32_t dstFormat)
{
    const core::string message = Format("Remapping between formats %d -> %d is not supported", srcFormat, dstFormat);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kBlitterRemapFile, __LINE__));
}

namespace Blitter
{
void Remap(const ImageReference& src, const ImageReference& dst)
{
    // One remapper serves all rows, so a scratch row is allocated at most once per call.
    FormatRemapper remapper(src.GetFormat(), dst.GetFormat());
    if (!remapper.IsUsable())
        return LogRemapNotSupported(src.GetFormat(), dst.GetFormat());
    if (src.GetPixels() == nullptr || dst.GetPixels() == nullptr)
        return;
    BlitRowJob job{};
    job.srcBytesPerPixel = uint8_t(GetBytesPerPixel(src.GetFormat()));
    job.dstBytesPerPixel = uint8_t(GetBytesPerPixel(dst.GetFormat()));
    // Only the area common to both images is converted, from the first row and column; nothing is
    // scaled.
    job.count = size_t(std::min(src.GetWidth(), dst.GetWidth()));
    job.srcWidth = size_t(src.GetWidth());
    const int32_t rows = std::min(src.GetHeight(), dst.GetHeight());
    for (int32_t i = 0; i < rows; ++i)
    {
        // The 64-bit product keeps large images in range: row 40000 at 65536 bytes per row is past
        // the 32-bit signed limit.
        job.src = src.GetPixels() + int64_t(i) * src.GetRowBytes();
        job.dst = dst.GetPixels() + int64_t(i) * dst.GetRowBytes();
        remapper.Run(job);
    }
}
} // namespace Blitter
