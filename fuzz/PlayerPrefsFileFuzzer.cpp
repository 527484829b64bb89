// The preference file's reader on arbitrary bytes; what it accepts is written
// out and read back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerPrefsEntries entries;
    core::string error;
    if (!ReadPlayerPrefsText(reinterpret_cast<const char*>(data), size, entries, error))
        return 0;
    const core::string text = WritePlayerPrefsText(entries);
    PlayerPrefsEntries again;
    if (!ReadPlayerPrefsText(text.c_str(), text.size(), again, error) || again.size() != entries.size())
        abort();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PlayerPrefsEntry& a = entries[i];
        const PlayerPrefsEntry& b = again[i];
        if (!(a.key == b.key) || a.kind != b.kind || a.integer != b.integer || !(a.text == b.text))
            abort();
        if (a.kind == PlayerPrefsKind::kReal && a.real != b.real)
            abort();
    }
    return 0;
}
