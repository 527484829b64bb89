/*
 * Walks the player settings' gamuts in order and stores the first usable one with its frame
 * number, so later calls in that frame return it without asking the judge again.
 */
#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
struct GamutAnswer
{
    bool valid = false;
    int32_t frame = 0;
    int32_t gamut = 0;
};
GamutAnswer gAnswer;
} // namespace

int32_t PickColorGamut(ColorGamutUsableFunction usable)
{
    if (!usable)
        usable = &EngineIsColorGamutSupported;
    const TimeManager* time = GetTimeManagerPtr();
    const int32_t frame = time ? time->GetFrameCount() : -1;
    // The valid flag keeps the zero-initialised frame from passing for a real answer in frame 0.
    // The judge is no part of the match.
    if (gAnswer.valid && gAnswer.frame == frame)
        return gAnswer.gamut;
    int32_t gamut = 0;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        for (int32_t candidate : settings->m_ColorGamuts)
        {
            if (usable(candidate))
            {
                gamut = candidate;
                break;
            }
        }
    }
    gAnswer = {true, frame, gamut};
    return gamut;
}

void ResetColorGamutForTests()
{
    gAnswer = GamutAnswer();
}
