/*
 * Walks the loader's list of ELF images ahead of time and keeps address range, name and build id
 * in static tables. RefreshCrashImages resets the unpublished table, lets CaptureImage fill it
 * through dl_iterate_phdr, then swaps it in through gPublished. The two getters just load that
 * pointer, so they take no lock and allocate nothing. Before the first refresh the pointer is
 * null, and they answer zero and null.
 */
#include "Platform/CrashReporter/CrashImages.h"
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace
{
constexpr size_t kMaxImages = 512;
constexpr size_t kNamePoolSize = 64 * 1024;
constexpr size_t kUuidSize = 41; // 20 bytes of SHA-1 build id in hex and a NUL

struct ImageTable
{
    CrashImage images[kMaxImages];
    char uuids[kMaxImages][kUuidSize];
    char names[kNamePoolSize];
    size_t namesUsed;
    size_t count;
};

// Two tables: the handler reads the published one while the next is filled.
ImageTable gTables[2];
std::atomic<ImageTable*> gPublished{nullptr};

// Copies the text into the table's pool, since the loader's string can vanish with its library and
// the executable's path lives on the stack of RefreshCrashImages. A name that no longer fits
// becomes an empty literal, so the result is never null.
const char* KeepName(ImageTable& table, const char* name)
{
    const size_t length = strlen(name);
    if (table.namesUsed + length + 1 > kNamePoolSize)
        return "";
    char* kept = table.names + table.namesUsed;
    memcpy(kept, name, length + 1);
    table.namesUsed += length + 1;
    return kept;
}

void ReadBuildId(const dl_phdr_info& info, char* uuid)
{
    uuid[0] = '\0';
    for (int i = 0; i < info.dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const uint8_t* note = reinterpret_cast<const uint8_t*>(info.dlpi_addr + header.p_vaddr);
        const uint8_t* end = note + header.p_memsz;
        while (note + sizeof(ElfW(Nhdr)) <= end)
        {
            const ElfW(Nhdr)* entry = reinterpret_cast<const ElfW(Nhdr)*>(note);
            const uint8_t* name = note + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to four bytes: a size of 5 takes 8, a size of 4
            // stays 4.
            const uint8_t* desc = name + ((entry->n_namesz + 3) & ~3u);
            const uint8_t* next = desc + ((entry->n_descsz + 3) & ~3u);
            if (next > end)
                break;
            if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 && memcmp(name, "GNU", 4) == 0)
            {
                // At most 20 bytes are kept, giving 40 digits; each snprintf also writes a NUL
                // that the next pair overwrites.
                const size_t bytes = entry->n_descsz < (kUuidSize - 1) / 2 ? entry->n_descsz : (kUuidSize - 1) / 2;
                for (size_t b = 0; b < bytes; ++b)
                    snprintf(uuid + b * 2, 3, "%02x", desc[b]);
                return;
            }
            note = next;
        }
    }
}

struct CaptureState
{
    ImageTable* table;
    const char* executablePath;
};

int CaptureImage(dl_phdr_info* info, size_t, void* data)
{
    CaptureState& state = *static_cast<CaptureState*>(data);
    ImageTable& table = *state.table;
    // A nonzero answer ends the walk, so images past the 512th are left out.
    if (table.count == kMaxImages)
        return 1;
    // The span runs from the lowest to the highest loaded address, gaps included: segments at 0x0
    // to 0x1000 and 0x2000 to 0x2800 give a size of 0x2800.
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = header.p_vaddr < low ? header.p_vaddr : low;
        high = header.p_vaddr + header.p_memsz > high ? header.p_vaddr + header.p_memsz : high;
    }
    const bool isExecutable = table.count == 0;
    const char* name = isExecutable ? state.executablePath : info->dlpi_name;
    // The kernel's virtual object has no file and no place in a report.
    if (high <= low || !name || !name[0])
        return 0;
    const size_t index = table.count;
    ReadBuildId(*info, table.uuids[index]);
    table.images[index] = {info->dlpi_addr + low, high - low, KeepName(table, name), table.uuids[index]};
    table.count = index + 1;
    return 0;
}
} // namespace

void RefreshCrashImages()
{
    ImageTable* table = gPublished.load() == &gTables[0] ? &gTables[1] : &gTables[0];
    table->count = 0;
    table->namesUsed = 0;
    char executable[PATH_MAX];
    // readlink adds no NUL, hence the byte held back for one; a failure leaves an empty path.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    executable[length > 0 ? length : 0] = '\0';
    CaptureState state{table, executable};
    // The loader lists the executable first.
    dl_iterate_phdr(&CaptureImage, &state);
    // Published last, so the getters switch to this table only once it is filled.
    gPublished.store(table);
}

size_t GetCrashImageCount()
{
    const ImageTable* table = gPublished.load();
    return table ? table->count : 0;
}

const CrashImage* GetCrashImage(size_t index)
{
    const ImageTable* table = gPublished.load();
    return table && index < table->count ? &table->images[index] : nullptr;
}
