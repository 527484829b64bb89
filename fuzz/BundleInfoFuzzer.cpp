// The bundle's Info.json reader on arbitrary bytes (the first NUL ends the
// text, as it ends the file's text for the reader).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string text(reinterpret_cast<const char*>(data), size);
    BundleInfoValues values;
    core::string error;
    const bool read = ReadBundleInfoText(text.c_str(), values, error);
    // A failed read leaves every key absent and says why.
    if (!read && (values.hasBundleIdentifier || values.hasBuildVersion || values.hasShortVersion || error.empty()))
        abort();
    return 0;
}
