/*
 * Holds the process-wide pointer to the fault record and describes the one headless driver that
 * the no-sound output lists.
 */
#include "Platform/Audio/Output/Null/NullOutput.h"
#include <cstdio>
#include "Platform/Audio/Output/Null/NullOutputFaults.h"

namespace KitNullOutputState
{
// Borrowed, never freed here; null until a record is set.
const KitOutputFaults* gFaults = nullptr;
} // namespace KitNullOutputState

void SetKitOutputFaults(const KitOutputFaults* faults)
{
    KitNullOutputState::gFaults = faults;
}

const KitOutputFaults* GetKitOutputFaults()
{
    return KitNullOutputState::gFaults;
}

void FillKitHeadlessDriver(KitOutputDriver& out)
{
    std::snprintf(out.name, sizeof(out.name), "%s", "Headless Output");
    out.guid = kKitHeadlessDriverGUID;
    out.rate = 48000;
    out.speakerMode = kKitSpeakerModeStereo;
}

bool KitNullOutput::GetDriver(int32_t index, KitOutputDriver& out) const
{
    // Any other index leaves the caller's record untouched.
    if (index != 0)
        return false;
    FillKitHeadlessDriver(out);
    return true;
}
