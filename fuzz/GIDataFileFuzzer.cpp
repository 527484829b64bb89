// Reads arbitrary bytes as one GI data file kind through the paged GI stream
// and checks that whatever a reader accepts fits the bytes it was given.
//
// Byte 0: the kind (modulo 8); the file bytes follow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/QuarnGeoStream.h"

namespace GIDataFileFuzz
{
// Presents the input after its first byte as an in-memory file, wraps it in a QuarnGeoStream and
// gives that to the reader its kind selects. Kinds 0 to 3 pass the result straight to release, so
// they exercise only reading and freeing. Kinds 4 to 7 also compare the size of an accepted object
// with the file length, then free it.
class MemoryFile : public GIStreamFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // A read past the end succeeds with a short count: 8 bytes at offset 6 of a 10-byte file give
    // 4. Testing the offset first keeps the subtraction from wrapping.
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        *bytesRead = offset < m_Size ? std::min<uint64_t>(size, m_Size - offset) : 0;
        if (*bytesRead)
            std::memcpy(buffer, m_Data + offset, *bytesRead);
        return true;
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    uint64_t Size() override { return m_Size; }

private:
    // Borrowed, so the input must outlive the file and its stream.
    const uint8_t* m_Data;
    size_t m_Size;
};

// Aborts explicitly, so the check also works in builds that define NDEBUG.
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace GIDataFileFuzz;
    if (size == 0)
        return 0;
    const int kind = data[0] % 8;
    MemoryFile file(data + 1, size - 1);
    QuarnGeoStream stream(file);
    const uint64_t length = size - 1;
    switch (kind)
    {
        case 0: ReleaseGIDataObject(ReadGIInputWorkspace(stream)); break;
        case 1: ReleaseGIDataObject(ReadGIRadSystemCore(stream)); break;
        case 2: ReleaseGIDataObject(ReadGIMaterialData(stream)); break;
        case 3: ReleaseGIDataObject(ReadGIRadProbeSetCore(stream)); break;
        case 4:
            if (GIVisibilityData* visibility = ReadGIVisibilityData(stream))
            {
                Check(visibility->bytes.size() + 4 <= length);
                ReleaseGIVisibilityData(visibility);
            }
            break;
        case 5:
            if (GIRGBXTexture* texture = ReadGIRGBXTexture(stream))
            {
                // Widened before multiplying so that large dimensions do not overflow 32 bits. A 3
                // by 2 texture needs 3 * 2 * 4 + 8 = 32 bytes.
                Check(uint64_t(texture->GetWidth()) * uint64_t(texture->GetHeight()) * 4 + 8 <= length);
                ReleaseGIRGBXTexture(texture);
            }
            break;
        case 6:
        {
            // This reader fills an existing mask, so an empty one is created first and destroyed
            // whether or not the read succeeds.
            ChartMask* mask = ChartMask::Create(0, 0);
            if (mask && ChartMask::Read(*mask, stream))
                Check(mask->width >= 0 && mask->height >= 0 && uint64_t(mask->width) * uint64_t(mask->height) * 4 + 8 <= length);
            // Signs are tested before the casts above, since a negative size would turn into a
            // huge unsigned one.
            ChartMask::Destroy(mask);
            break;
        }
        default:
            if (ProbeSetPositions* positions = ProbeSetPositions::Read(stream))
            {
                // Two positions need at least 2 * 16 + 4 = 36 bytes.
                Check(positions->positions.size() * 16 + 4 <= length);
                ProbeSetPositions::Release(positions);
            }
            break;
    }
    return 0;
}
