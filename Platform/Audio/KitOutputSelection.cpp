/*
 * Keeps the run's output choice in two globals and turns it into an output type on request. A
 * window wins over a WAV path.
 */
#include "Platform/Audio/KitOutputSelection.h"
#include <string>
#include "Platform/Audio/KitTypes.h"

namespace KitOutputSelectionState
{
bool gWindow = false;
std::string gWavPath;
} // namespace KitOutputSelectionState

void SetKitAutomaticOutput(bool window, const char* wavPath)
{
    KitOutputSelectionState::gWindow = window;
    KitOutputSelectionState::gWavPath = wavPath ? wavPath : "";
}

int32_t ResolveKitAutomaticOutput()
{
    if (KitOutputSelectionState::gWindow)
        return kKitOutputSdl;
    if (!KitOutputSelectionState::gWavPath.empty())
        return kKitOutputWavWriter;
    return kKitOutputNoSound;
}

const char* GetKitWavOutputPath()
{
    // The pointer is into gWavPath, so the next SetKitAutomaticOutput may end its life.
    return KitOutputSelectionState::gWavPath.empty() ? nullptr : KitOutputSelectionState::gWavPath.c_str();
}
