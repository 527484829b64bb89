#pragma once
// Loading assets and stepping players in the media layer's tests.
#include <gtest/gtest.h>
#include <future>
#include <string>
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaPlayer.h"
#include "tests/Support/MediaFixtures.h"

// An asset over the file with its keys loaded.
inline MediaRef<MediaAsset> LoadTestAsset(const MediaURL& url)
{
    MediaRef<MediaAsset> asset = MediaRef<MediaAsset>::Adopt(new MediaAsset(url));
    std::promise<void> loaded;
    asset->LoadValuesAsynchronously({"tracks", "playable", "duration"}, [&loaded] { loaded.set_value(); });
    loaded.get_future().wait();
    return asset;
}

// Advances the clock in steps, letting the decoding catch up after each.
inline void PlayFor(MediaPlayer& player, double seconds, double step = 0.05)
{
    for (double done = 0.0; done < seconds - 1e-9; done += step)
    {
        player.AdvanceClock(std::min(step, seconds - done));
        ASSERT_TRUE(player.WaitUntilCaughtUp(10.0));
    }
}

// The frame number a picture's first pixel carries.
inline int32_t FrameOfPicture(const MediaPixelBuffer* picture)
{
    return picture ? TestMovieFrameOfGrey(picture->GetBaseAddress()[1]) : -1;
}
