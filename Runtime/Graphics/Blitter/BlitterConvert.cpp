// The cells of the conversion table: every pair with a direct conversion, its
// per-pixel routine and, for the busy pairs, its group routine.
#include "Runtime/Graphics/Blitter/BlitterConvertGroups.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace BlitterPixels
{
namespace
{
// Writes conversion cells into a table it only refers to, so the table must outlive it. Each cell
// is found by source row and destination column, and holds a per-pixel routine plus an optional
// group routine with its two numbers.
class CellFiller
{
public:
    explicit CellFiller(RemapEntry (&table)[25][25]) : m_Table(table) {}

    // The reader belongs to src and the writer to dst, but nothing checks that the types and the
    // format numbers agree; a mismatch compiles and fills the wrong cell. Without the optional
    // arguments the cell has only its per-pixel routine. Adding a pair twice keeps the later
    // entry.
    template <class Reader, class Writer>
    void Add(int32_t src, int32_t dst, BlitRowFunc vector = nullptr, uint8_t group = 0, uint8_t slack = 0)
    {
        // BlitFormatIndex gives 1-24 for known formats, hence the - 1. A format it does not know
        // gives 0 and would index before the table, so only blitter formats may be passed.
        RemapEntry& cell = m_Table[BlitFormatIndex(src) - 1][BlitFormatIndex(dst) - 1];
        cell = RemapEntry{ConvertRow<Reader, Writer>, vector, group, slack};
    }
    template <class Reader, class Writer, uint8_t Group, uint8_t Slack = 0>
    void AddGrouped(int32_t src, int32_t dst)
    {
        // Group is used both to build the routine and as the stored number, so the two cannot
        // drift apart as they could with a plain Add.
        Add<Reader, Writer>(src, dst, ConvertGroups<Reader, Writer, Group>, Group, Slack);
    }
    template <class Reader, class Writer>
    void AddReorder(int32_t src, int32_t dst)
    {
        // The group size is fixed at 4 and the slack stays 0. The pairs added this way are all
        // between 32-bit formats that differ in channel order.
        Add<Reader, Writer>(src, dst, ReorderGroups<Reader, Writer>, 4);
    }

private:
    RemapEntry (&m_Table)[25][25];
};

// Gives ARGB32 a cell for each of the other 23 formats. As each of those also gets a cell back to
// ARGB32 in the functions below, a pair without its own cell still has a two-step path: Alpha8 to
// RGB24 has none, but Alpha8 to ARGB32 and ARGB32 to RGB24 both exist.
void FillFromARGB32(CellFiller& c)
{
    const int32_t s = kTexFormatARGB32;
    c.Add<ARGB32, Luminance8>(s, kTexFormatLuminance8);
    c.AddGrouped<ARGB32, Alpha8, 4>(s, kTexFormatAlpha8);
    c.Add<ARGB32, RGB565>(s, kTexFormatRGB565);
    c.AddGrouped<ARGB32, RGB24, 4, 4>(s, kTexFormatRGB24);
    c.Add<ARGB32, ARGB1555>(s, kTexFormatARGB1555);
    c.Add<ARGB32, ARGB4444>(s, kTexFormatARGB4444);
    c.AddGrouped<ARGB32, BGR24, 4, 4>(s, kTexFormatBGR24);
    c.AddReorder<ARGB32, ABGR32>(s, kTexFormatABGR32);
    c.Add<ARGB32, RGBA4444>(s, kTexFormatRGBA4444);
    c.AddReorder<ARGB32, BGRA32>(s, kTexFormatBGRA32);
    c.AddReorder<ARGB32, RGBA32>(s, kTexFormatRGBA32);
    c.AddGrouped<ARGB32, R8, 4>(s, kTexFormatR8);
    c.Add<ARGB32, RG16>(s, kTexFormatRG16);
    c.Add<ARGB32, R16>(s, kTexFormatR16);
    c.Add<ARGB32, RFloat>(s, kTexFormatRFloat);
    c.Add<ARGB32, RGFloat>(s, kTexFormatRGFloat);
    c.Add<ARGB32, RGBFloat>(s, kTexFormatRGBFloat);
    c.AddGrouped<ARGB32, RGBAFloat, 4>(s, kTexFormatRGBAFloat);
    c.AddGrouped<ARGB32, ARGBFloat, 4>(s, kTexFormatARGBFloat);
    c.Add<ARGB32, RHalf>(s, kTexFormatRHalf);
    c.Add<ARGB32, RGHalf>(s, kTexFormatRGHalf);
    c.Add<ARGB32, RGBAHalf>(s, kTexFormatRGBAHalf);
    // Read through ARGB32Divided, unlike the other targets here. The cell is still the ARGB32 one,
    // because its place comes from the format numbers and not from the reader type.
    c.Add<ARGB32Divided, RGB9e5Float>(s, kTexFormatRGB9e5Float);
}

// Besides ARGB32, these sources get only selected targets. Adding a pair here gives it a direct
// routine; the table is not symmetric, so the way back needs its own line. For example, BGRA32 to
// RGBA32 is listed while RGBA32 to BGRA32 is not.
void FillIntegerSources(CellFiller& c)
{
    c.AddGrouped<Luminance8, ARGB32, 4>(kTexFormatLuminance8, kTexFormatARGB32);
    c.Add<Luminance8, RGB565>(kTexFormatLuminance8, kTexFormatRGB565);
    c.AddGrouped<Luminance8, RGB24, 4, 4>(kTexFormatLuminance8, kTexFormatRGB24);
    c.Add<Luminance8, ARGB4444>(kTexFormatLuminance8, kTexFormatARGB4444);
    c.Add<Alpha8, ARGB32>(kTexFormatAlpha8, kTexFormatARGB32);
    c.Add<RGB565, ARGB32>(kTexFormatRGB565, kTexFormatARGB32);
    c.Add<RGB565, Luminance8>(kTexFormatRGB565, kTexFormatLuminance8);
    c.Add<RGB565, RGB24>(kTexFormatRGB565, kTexFormatRGB24);
    c.Add<RGB565, ARGB4444>(kTexFormatRGB565, kTexFormatARGB4444);
    c.Add<RGB565, BGR24>(kTexFormatRGB565, kTexFormatBGR24);
    // Uses a group routine of its own, so the 4 and 4 are typed by hand and must be kept in step
    // with that routine, which AddGrouped would otherwise do for the group size.
    c.Add<RGB24, ARGB32>(kTexFormatRGB24, kTexFormatARGB32, RGB24ToARGB32Groups, 4, 4);
    c.Add<RGB24, Luminance8>(kTexFormatRGB24, kTexFormatLuminance8);
    c.Add<RGB24, RGB565>(kTexFormatRGB24, kTexFormatRGB565);
    c.Add<RGB24, ARGB4444>(kTexFormatRGB24, kTexFormatARGB4444);
    c.Add<ARGB1555, ARGB32>(kTexFormatARGB1555, kTexFormatARGB32);
    c.Add<ARGB1555, RGBA32>(kTexFormatARGB1555, kTexFormatRGBA32);
    c.Add<ARGB4444, ARGB32>(kTexFormatARGB4444, kTexFormatARGB32);
    c.Add<ARGB4444, Luminance8>(kTexFormatARGB4444, kTexFormatLuminance8);
    c.Add<ARGB4444, RGB565>(kTexFormatARGB4444, kTexFormatRGB565);
    c.Add<ARGB4444, RGB24>(kTexFormatARGB4444, kTexFormatRGB24);
    c.Add<ARGB4444, ABGR32>(kTexFormatARGB4444, kTexFormatABGR32);
    c.AddGrouped<BGR24, ARGB32, 4, 4>(kTexFormatBGR24, kTexFormatARGB32);
    c.AddReorder<ABGR32, ARGB32>(kTexFormatABGR32, kTexFormatARGB32);
    c.Add<RGBA4444, ARGB32>(kTexFormatRGBA4444, kTexFormatARGB32);
    c.Add<RGBA4444, ABGR32>(kTexFormatRGBA4444, kTexFormatABGR32);
    c.AddReorder<BGRA32, ARGB32>(kTexFormatBGRA32, kTexFormatARGB32);
    c.AddReorder<BGRA32, ABGR32>(kTexFormatBGRA32, kTexFormatABGR32);
    c.AddReorder<BGRA32, RGBA32>(kTexFormatBGRA32, kTexFormatRGBA32);
    c.AddReorder<RGBA32, ARGB32>(kTexFormatRGBA32, kTexFormatARGB32);
    c.Add<RGBA32, ARGB1555>(kTexFormatRGBA32, kTexFormatARGB1555);
    c.AddReorder<RGBA32, ABGR32>(kTexFormatRGBA32, kTexFormatABGR32);
    c.AddGrouped<R8, ARGB32, 4>(kTexFormatR8, kTexFormatARGB32);
    // The group sizes here follow the source pixel: 16 pixels of one byte for R8, and 8 pixels of
    // two bytes for RG16 below, are both 16 source bytes.
    c.AddGrouped<R8, RFloat, 16>(kTexFormatR8, kTexFormatRFloat);
    c.Add<RG16, ARGB32>(kTexFormatRG16, kTexFormatARGB32);
    c.AddGrouped<RG16, RGFloat, 8>(kTexFormatRG16, kTexFormatRGFloat);
    c.Add<R16, ARGB32>(kTexFormatR16, kTexFormatARGB32);
    // R16 is read by R16Divided for this float target but by plain R16 for ARGB32 above, so the
    // two lines are not interchangeable.
    c.Add<R16Divided, ARGBFloat>(kTexFormatR16, kTexFormatARGBFloat);
}

// A floating-point source to the float, half and shared-exponent formats
// listed (its own format excluded by the caller's list).
template <class Reader>
void FillFloatTargets(CellFiller& c, int32_t src, std::initializer_list<int32_t> targets)
{
    for (int32_t dst : targets)
    {
        // Writer is a template argument, so a format known only at run time has to be mapped to
        // its type here. Each case adds a per-pixel routine without a group routine. A format with
        // no case, such as ARGB32 or R8, is skipped silently, which is why those targets are added
        // separately by the caller.
        switch (dst)
        {
            case kTexFormatRFloat: c.Add<Reader, RFloat>(src, dst); break;
            case kTexFormatRGFloat: c.Add<Reader, RGFloat>(src, dst); break;
            case kTexFormatRGBFloat: c.Add<Reader, RGBFloat>(src, dst); break;
            case kTexFormatRGBAFloat: c.Add<Reader, RGBAFloat>(src, dst); break;
            case kTexFormatARGBFloat: c.Add<Reader, ARGBFloat>(src, dst); break;
            case kTexFormatRHalf: c.Add<Reader, RHalf>(src, dst); break;
            case kTexFormatRGHalf: c.Add<Reader, RGHalf>(src, dst); break;
            case kTexFormatRGBAHalf: c.Add<Reader, RGBAHalf>(src, dst); break;
            case kTexFormatRGB9e5Float: c.Add<Reader, RGB9e5Float>(src, dst); break;
            default: break;
        }
    }
}

// Each source adds its integer targets by hand, then passes its floating-point ones as a list. A
// list must leave out the source's own format, since FillFloatTargets does not check for it and
// would add a cell from the format to itself.
void FillFloatSources(CellFiller& c)
{
    c.AddGrouped<RFloat, ARGB32, 4>(kTexFormatRFloat, kTexFormatARGB32);
    // Group routine and size are again given separately: RFloatToR8Groups goes with 16 pixels, and
    // changing one means changing the other.
    c.Add<RFloat, R8>(kTexFormatRFloat, kTexFormatR8, RFloatToR8Groups, 16);
    FillFloatTargets<RFloat>(c, kTexFormatRFloat,
                             {kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat, kTexFormatARGBFloat,
                              kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf});
    c.AddGrouped<RGFloat, ARGB32, 4, 8>(kTexFormatRGFloat, kTexFormatARGB32);
    FillFloatTargets<RGFloat>(c, kTexFormatRGFloat,
                              {kTexFormatRFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat, kTexFormatARGBFloat,
                               kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf});
    c.AddGrouped<RGBFloat, ARGB32, 4, 4>(kTexFormatRGBFloat, kTexFormatARGB32);
    FillFloatTargets<RGBFloat>(c, kTexFormatRGBFloat,
                               {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBAFloat, kTexFormatARGBFloat,
                                kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf});
    c.Add<RGBAFloat, ARGB32>(kTexFormatRGBAFloat, kTexFormatARGB32, RGBAFloatToARGB32Groups, 4);
    // The only floating-point source with RGB9e5Float among its targets; the one other cell that
    // writes that format comes from ARGB32.
    FillFloatTargets<RGBAFloat>(c, kTexFormatRGBAFloat,
                                {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatARGBFloat,
                                 kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf, kTexFormatRGB9e5Float});
    c.Add<ARGBFloat, ARGB32>(kTexFormatARGBFloat, kTexFormatARGB32);
    // The writer type differs from the name of the format, but the cell is the ordinary R16
    // column.
    c.Add<ARGBFloat, R16FromFirstFloat>(kTexFormatARGBFloat, kTexFormatR16);
    FillFloatTargets<ARGBFloat>(c, kTexFormatARGBFloat,
                                {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
                                 kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf});
    // Shared by the three half sources, none of which is in it, so it can be passed whole. The
    // array behind the list lives as long as this variable, and passing the list by value does not
    // copy the elements.
    const std::initializer_list<int32_t> kFloats = {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
                          kTexFormatARGBFloat};
    c.Add<RHalf, ARGB32>(kTexFormatRHalf, kTexFormatARGB32);
    FillFloatTargets<RHalf>(c, kTexFormatRHalf, kFloats);
    // Only the other two half formats, leaving out RHalf itself; with the shared list that makes
    // seven floating-point targets, as for RGHalf and RGBAHalf below.
    FillFloatTargets<RHalf>(c, kTexFormatRHalf, {kTexFormatRGHalf, kTexFormatRGBAHalf});
    c.Add<RGHalf, ARGB32>(kTexFormatRGHalf, kTexFormatARGB32);
    FillFloatTargets<RGHalf>(c, kTexFormatRGHalf, kFloats);
    FillFloatTargets<RGHalf>(c, kTexFormatRGHalf, {kTexFormatRHalf, kTexFormatRGBAHalf});
    c.Add<RGBAHalf, ARGB32>(kTexFormatRGBAHalf, kTexFormatARGB32);
    FillFloatTargets<RGBAHalf>(c, kTexFormatRGBAHalf, kFloats);
    FillFloatTargets<RGBAHalf>(c, kTexFormatRGBAHalf, {kTexFormatRHalf, kTexFormatRGHalf});
    c.Add<RGB9e5Float, ARGB32>(kTexFormatRGB9e5Float, kTexFormatARGB32);
    // The only target besides ARGB32, so other conversions from RGB9e5Float have no direct cell.
    c.Add<RGB9e5Float, RGBAFloat>(kTexFormatRGB9e5Float, kTexFormatRGBAFloat);
}
} // namespace
} // namespace BlitterPixels

// Writes only the listed pairs and leaves every other cell as the caller passed it, so a lookup
// that must recognise a missing pair depends on how the table was initialised. The three steps
// fill different source rows and could run in any order.
void FillRemapCells(RemapEntry (&table)[25][25])
{
    BlitterPixels::CellFiller cells(table);
    BlitterPixels::FillFromARGB32(cells);
    BlitterPixels::FillIntegerSources(cells);
    BlitterPixels::FillFloatSources(cells);
}
