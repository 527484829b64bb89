#include "Runtime/Serialize/ConstantImageText.h"
#include <cstdint>
#include <link.h>

namespace
{
// The read-only segments of at most two images (the executable and the one
// holding this code; the same image when the engine is linked in). Empty
// until measured, which only makes every answer false.
constexpr int kMaxConstantRanges = 8;
struct ConstantRange
{
    uintptr_t low;
    uintptr_t size;
};
ConstantRange gConstantRanges[kMaxConstantRanges];
int gConstantRangeCount = 0;

bool HoldsAddress(const dl_phdr_info& info, uintptr_t address)
{
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type == PT_LOAD && address - (info.dlpi_addr + header.p_vaddr) < header.p_memsz)
            return true;
    }
    return false;
}

int MeasureImage(dl_phdr_info* info, size_t, void* visited)
{
    int& index = *static_cast<int*>(visited);
    // The loader lists the executable first.
    const bool isExecutable = index++ == 0;
    if (!isExecutable && !HoldsAddress(*info, reinterpret_cast<uintptr_t>(&IsConstantImageText)))
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && gConstantRangeCount < kMaxConstantRanges; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W) == 0 && header.p_memsz > 0)
            gConstantRanges[gConstantRangeCount++] = {info->dlpi_addr + header.p_vaddr, header.p_memsz};
    }
    return 0;
}

[[maybe_unused]] const bool gConstantImageMeasured = [] {
    int visited = 0;
    dl_iterate_phdr(&MeasureImage, &visited);
    return true;
}();
} // namespace

bool IsConstantImageText(const void* text)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    for (int i = 0; i < gConstantRangeCount; ++i)
    {
        if (address - gConstantRanges[i].low < gConstantRanges[i].size)
            return true;
    }
    return false;
}
