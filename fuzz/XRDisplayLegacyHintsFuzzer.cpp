// Frame hints on arbitrary bytes through the older display interfaces'
// conversions: the current hints into the version 3 form and that into the
// form of versions 1 and 2, checking that what each older form carries is
// what its newer one holds and that no mask bit an older version cannot know
// passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/XR/Subsystems/Display/XRDisplayLegacy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XRFrameHints hints;
    std::memset(&hints, 0, sizeof(hints));
    std::memcpy(&hints, data, size < sizeof(hints) ? size : sizeof(hints));
    const XRFrameHintsLegacy v3 = ToXRFrameHintsLegacy(hints);
    if ((v3.changedMask & ~uint64_t(0x7)) != 0 || v3.singlePassAllowed != hints.singlePassAllowed)
        std::abort();
    const uint8_t* reserved = reinterpret_cast<const uint8_t*>(&v3) + 36;
    for (size_t i = 0; i < 1548; ++i)
        if (reserved[i] != 0)
            std::abort();
    const XRFrameHintsLegacyOld old = ToXRFrameHintsLegacyOld(v3);
    if (old.bit3 != 0 || old.value1 != 0 || old.value2 != 0 || std::memcmp(&old.viewport, &v3.viewport, sizeof(old.viewport)) != 0)
        std::abort();
    return 0;
}
