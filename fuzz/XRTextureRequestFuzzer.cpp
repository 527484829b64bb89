// Display providers' texture requests on arbitrary bytes: each 49-byte record
// is one XRTextureDesc (sizes kept small, shared ids taken from the earlier
// requests) and one action byte (create, destroy, query, process). Requests
// run through the texture manager's processing on a null device; every
// request must be refused or served, and nothing read outside the records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/XR/Subsystems/Display/XRTextureManager.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char folder[] = "/tmp/quarn-fuzz-xrtex-XXXXXX";
    static const bool started = StartFuzzObjectModel() && StartFuzzTextureDevice(folder);
    if (!started)
        return 0;
    constexpr size_t kRecord = sizeof(XRTextureDesc) + 1;
    XRTextureManager manager;
    std::vector<uint32_t> ids;
    for (size_t at = 0; at + kRecord <= size; at += kRecord)
    {
        XRTextureDesc desc;
        std::memcpy(&desc, data + at, sizeof(desc));
        desc.width %= 65;
        desc.height %= 65;
        desc.arrayLength %= 5;
        const uint8_t action = data[at + sizeof(desc)];
        if (!ids.empty())
        {
            // Shared buffers name earlier textures (or, now and then, none).
            if (desc.colorFormat == kXRColorFormatShared)
                desc.nativeColor = (desc.nativeColor & 1) ? ids[(desc.nativeColor >> 1) % ids.size()] : desc.nativeColor;
            if (desc.depthFormat == kXRDepthFormatShared)
                desc.nativeDepth = (desc.nativeDepth & 1) ? ids[(desc.nativeDepth >> 1) % ids.size()] : desc.nativeDepth;
        }
        uint32_t id = 0;
        XRTextureDesc out;
        switch (action % 4)
        {
        case 0:
            if (manager.RequestCreateTexture(desc, &id))
                ids.push_back(id);
            break;
        case 1:
            manager.RequestDestroyTexture(ids.empty() ? desc.width : ids[desc.height % ids.size()]);
            break;
        case 2:
            manager.QueryTextureDesc(ids.empty() ? 0 : ids[desc.width % ids.size()], &out);
            break;
        default:
            manager.ProcessRequests();
            break;
        }
    }
    manager.ProcessRequests();
    manager.DestroyAll();
    return 0;
}
