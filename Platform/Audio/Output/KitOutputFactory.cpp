/*
 * Turns an output type number into a new back end that the caller owns.
 */
#include "Platform/Audio/Output/KitOutput.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/Output/Null/NullOutput.h"
#include "Platform/Audio/Output/Sdl/SdlOutput.h"
#include "Platform/Audio/Output/Wav/WavOutput.h"

std::unique_ptr<KitOutput> CreateKitOutput(int32_t outputType)
{
    switch (outputType)
    {
    case kKitOutputNoSound:
        return std::make_unique<KitNullOutput>();
    case kKitOutputWavWriter:
        // The path is asked for when the back end is made, not when it starts.
        return std::make_unique<KitWavOutput>(GetKitWavOutputPath());
    case kKitOutputSdl:
        return std::make_unique<KitSdlOutput>();
    default:
        return nullptr;
    }
}
