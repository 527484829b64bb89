// Sample providers: ids skip 0 and live providers after the wrap; one
// second fits and the rest is reported; a flush skips the queue with a
// fade; starving gives silence or nothing; speeds scale the material's
// frequency; the producer hears of free space; a producer and a consumer
// on two threads hand over every frame in order.
#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "tests/Support/LogCapture.h"

namespace AudioSampleProviderTestSupport
{
// Removes the providers a test made.
struct ProviderScope
{
    // Kept apart from the held references, because a test may create a provider without ever
    // acquiring it.
    std::vector<uint32_t> ids;
    uint32_t Make(uint16_t channels, uint32_t rate)
    {
        ids.push_back(AudioSampleProvider::Create(channels, rate));
        return ids.back();
    }
    // Takes one reference that the destructor gives back. A test that releases the provider itself
    // has to clear held, or the reference would be dropped twice. A failed Acquire leaves a null
    // in the list, which the destructor skips.
    AudioSampleProvider* Get(uint32_t id)
    {
        AudioSampleProvider* provider = nullptr;
        AudioSampleProvider::Acquire(id, &provider);
        held.push_back(provider);
        return provider;
    }
    // References are dropped before the ids are removed, so a provider is no longer held by the
    // test when it leaves the registry.
    ~ProviderScope()
    {
        for (AudioSampleProvider* provider : held)
            if (provider)
                provider->Release();
        for (uint32_t id : ids)
            AudioSampleProvider::Remove(id);
    }
    std::vector<AudioSampleProvider*> held;
};

// Meant for mono providers, where one float is one frame.
std::vector<float> Constant(uint32_t frames, float value)
{
    return std::vector<float>(frames, value);
}

// Rising zero crossings per second of a mono signal.
double MeasuredFrequency(const std::vector<float>& samples, uint32_t rate)
{
    int crossings = 0;
    // A tone rises through zero once per period. Counting zero itself as the upper side keeps a
    // sample that lands exactly on it from being counted twice. For 93 crossings in 1872 samples
    // at 8000 Hz the result is about 397 Hz.
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(samples.size());
}
} // namespace AudioSampleProviderTestSupport

using namespace AudioSampleProviderTestSupport;

TEST(AudioSampleProvider, IdsSkipZeroAndLiveProvidersAfterTheWrap)
{
    ProviderScope scope;
    // Ids continue from the last one given, so this seed makes the next id 1.
    AudioSampleProvider::SetLastIdForTests(0);
    EXPECT_EQ(scope.Make(1, 100), 1u);
    // One id is left before the 32-bit counter wraps. The Create after it would reach 0, which is
    // skipped because 0 stands for failure.
    AudioSampleProvider::SetLastIdForTests(0xFFFFFFFE);
    EXPECT_EQ(scope.Make(1, 100), 0xFFFFFFFFu);
    // 1 is still live: the wrap goes on to 2.
    EXPECT_EQ(scope.Make(1, 100), 2u);
    EXPECT_TRUE(AudioSampleProvider::Exists(2));
    // Zero channels are refused with id 0, and nothing was registered under 3, the id that would
    // have come next.
    EXPECT_EQ(AudioSampleProvider::Create(0, 100), 0u);
    EXPECT_FALSE(AudioSampleProvider::Exists(3));
    EXPECT_FALSE(AudioSampleProvider::Remove(3));
}

TEST(AudioSampleProvider, OneSecondFitsAndTheOverflowIsReported)
{
    ProviderScope scope;
    // One second at rate 1000 is 1000 frames, or 2000 floats in stereo. Queueing 1500 frames
    // therefore fills the provider and leaves 500 to report.
    AudioSampleProvider* provider = scope.Get(scope.Make(2, 1000));
    uint32_t reported = 0;
    // The lambda captures nothing, so the result travels through the data pointer handed over with
    // it.
    provider->SetOverflowHandler([](void* data, uint32_t, uint32_t frames) { *static_cast<uint32_t*>(data) = frames; }, &reported);
    ScopedLogCapture capture;
    const std::vector<float> samples(1500 * 2, 0.5f);
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 1500), 1000u);
    EXPECT_EQ(reported, 500u);
    EXPECT_EQ(capture.CountContaining("AudioSampleProvider buffer overflow. 500 sample frames discarded."), 1u);
    EXPECT_EQ(provider->FreeFrames(), 0u);
    EXPECT_EQ(provider->QueueSampleFrames(nullptr, 10), 0u);
    provider->SetEnabled(false);
    // The test gives back its reference here, so held must be emptied or the scope would release
    // it again. The id stays in the scope's list and is still removed.
    provider->Release();
    scope.held.clear();
}

TEST(AudioSampleProvider, AFlushSkipsTheQueueWithAFadeOutAndAFadeIn)
{
    ProviderScope scope;
    AudioSampleProvider* provider = scope.Get(scope.Make(1, 1000));
    const std::vector<float> old = Constant(200, 1.0f);
    const std::vector<float> fresh = Constant(200, 0.5f);
    // The odd start value makes samples that a read did not write stand out.
    std::vector<float> out(150, -9.0f);
    provider->QueueSampleFrames(old.data(), 200);
    // The first consume fades in after the silent start.
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 100), 100u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[63], 0.0f);
    EXPECT_LT(out[64], 0.01f);
    EXPECT_GT(out[99], 0.99f);
    // Flush does not cut the sound off: the next read still takes 64 old frames for the fade-out
    // and skips the other 100.
    provider->Flush();
    provider->QueueSampleFrames(fresh.data(), 200);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 150), 150u);
    EXPECT_FLOAT_EQ(out[0], 1.0f);      // the old material fades out over 64 frames
    EXPECT_LT(out[63], 0.01f);
    EXPECT_LT(out[64], 0.01f);          // then the new one fades in
    EXPECT_NEAR(out[96], 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(out[149], 0.5f);
    // Of the 150 frames read, 64 were the old fade-out, so 86 came from the fresh 200 and 114
    // remain.
    EXPECT_EQ(provider->AvailableFrames(), 200u - 86u);
}

TEST(AudioSampleProvider, StarvingGivesSilenceOnlyWhenPaddingAndSpeedZeroConsumesNothing)
{
    ProviderScope scope;
    AudioSampleProvider* provider = scope.Get(scope.Make(2, 1000));
    std::vector<float> out(64, -1.0f);
    // The length passed in counts floats while the result counts frames. In stereo, 64 floats hold
    // 32 frames and a single float holds none.
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 64), 0u);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), 1), 0u); // less than a frame
    provider->SetPadWithSilence(true);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 64), 32u);
    for (float sample : out)
        EXPECT_EQ(sample, 0.0f);

    const std::vector<float> queued(400, 0.5f);
    provider->QueueSampleFrames(queued.data(), 200);
    // At speed zero the read position stands still, so a read leaves the 200 queued frames where
    // they are.
    provider->SetSpeed(0.0f);
    provider->ConsumeSampleFrames(out.data(), 64);
    EXPECT_EQ(provider->AvailableFrames(), 200u);
}

TEST(AudioSampleProvider, SpeedsScaleTheMeasuredFrequency)
{
    constexpr uint32_t kRate = 8000;
    constexpr double kTone = 200.0;
    for (const float speed : {2.0f, 0.5f})
    {
        ProviderScope scope;
        AudioSampleProvider* provider = scope.Get(scope.Make(1, kRate));
        std::vector<float> tone(kRate);
        for (uint32_t i = 0; i < kRate; ++i)
            tone[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979 * kTone * i / kRate));
        ASSERT_EQ(provider->QueueSampleFrames(tone.data(), kRate), kRate);
        provider->SetSpeed(speed);
        // A quarter of a second of output is 2000 frames. At speed 2 that uses up nearly half of
        // the queued second, so the read is not starved.
        std::vector<float> out(kRate / 4);
        ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), static_cast<uint32_t>(out.size())), out.size());
        out.erase(out.begin(), out.begin() + 2 * AudioSampleProvider::kFadeFrames); // past the silent start and the fade
        EXPECT_NEAR(MeasuredFrequency(out, kRate), kTone * speed, kTone * speed * 0.05) << speed;
        // The silent start takes nothing from the queue, so only 2000 - 64 output frames count. At
        // speed 2 they use 3872 frames and leave 4128; at speed 0.5 they use 968 and leave 7032.
        EXPECT_NEAR(provider->AvailableFrames(), kRate - (kRate / 4 - AudioSampleProvider::kFadeFrames) * speed, 2.0) << speed;
    }
}

TEST(AudioSampleProvider, TheProducerHearsWhenFreeSpaceFallsToTheThreshold)
{
    ProviderScope scope;
    AudioSampleProvider* provider = scope.Get(scope.Make(1, 1000));
    std::vector<uint32_t> notified;
    // The provider holds 1000 frames, so the threshold is reached once 700 are queued. The first
    // 600 leave 400 free and must not trigger the call.
    provider->SetFreeFrameLowThreshold(300);
    provider->SetFramesAvailableHandler([](void* data, uint32_t, uint32_t frames) { static_cast<std::vector<uint32_t>*>(data)->push_back(frames); },
                                        &notified);
    const std::vector<float> samples(1000, 0.1f);
    provider->QueueSampleFrames(samples.data(), 600);
    EXPECT_TRUE(notified.empty());
    provider->QueueSampleFrames(samples.data(), 150); // free 250: crossed
    provider->QueueSampleFrames(samples.data(), 50);  // still below: no second call
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], 750u); // a fade-in is pending: all of it counts
}

TEST(AudioSampleProvider, AProducerAndAConsumerHandOverEveryFrameInOrder)
{
    ProviderScope scope;
    AudioSampleProvider* provider = scope.Get(scope.Make(1, 512));
    // Silence at the start would put frames into the output that were not queued, and received[i]
    // would no longer line up with the value i.
    provider->SetPadAtStart(false);
    // The ring of 512 frames is passed about 39 times. Each frame carries its own index, and a
    // float holds whole numbers of this size exactly.
    constexpr uint32_t kTotal = 20000;
    std::thread producer([provider] {
        uint32_t next = 0;
        // The producer's 97 and the consumer's 61 do not divide the ring's 512 frames, so blocks
        // meet its end at changing positions.
        std::vector<float> block(97);
        while (next < kTotal)
        {
            const uint32_t count = std::min<uint32_t>(97, kTotal - next);
            for (uint32_t i = 0; i < count; ++i)
                block[i] = static_cast<float>(next + i);
            // Asking for no more than the free frames avoids an overflow, which would discard
            // material. Only accepted frames advance next, so the rest of a block is built again
            // in the next round.
            next += provider->QueueSampleFrames(block.data(), std::min(count, provider->FreeFrames()));
        }
    });
    std::vector<float> received;
    std::vector<float> out(61);
    // The consumer never drains the ring before the end: a starved read
    // would fade the material around the gap.
    while (received.size() < kTotal)
    {
        const uint32_t available = provider->AvailableFrames();
        // True once the frames not yet received are all in the ring; only then may a read empty
        // it. Before that the loop waits for more than 61 frames, so at least one stays behind
        // after the read.
        const bool last = received.size() + available == kTotal;
        if (available <= 61 && !last)
            continue;
        const uint32_t got = provider->ConsumeSampleFrames(out.data(), std::min<uint32_t>(61, available));
        received.insert(received.end(), out.begin(), out.begin() + got);
    }
    // The loop ends only after the last frame was received, so the producer has nothing left to
    // queue and the join cannot wait forever.
    producer.join();
    // Past the first fade-in every frame arrives unchanged and in order.
    for (uint32_t i = AudioSampleProvider::kFadeFrames; i < kTotal; i += 37)
        ASSERT_EQ(received[i], static_cast<float>(i)) << i;
}

// Reading exactly what was queued empties the provider without counting as starving. Only a read
// that gets less than it asked for is faded.
TEST(AudioSampleProvider, AConsumerThatKeepsPaceReadsWithoutFadesAndAShortReadFadesItsTail)
{
    ProviderScope scope;
    AudioSampleProvider* provider = scope.Get(scope.Make(1, 1000));
    provider->SetPadAtStart(false);
    const std::vector<float> block = Constant(100, 1.0f);
    std::vector<float> out(100);
    provider->QueueSampleFrames(block.data(), 100);
    // This read uses up the fade-in, so the rounds below start at full level.
    provider->ConsumeSampleFrames(out.data(), 100); // the first read fades in
    for (int round = 0; round < 3; ++round)
    {
        provider->QueueSampleFrames(block.data(), 100);
        ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 100), 100u);
        EXPECT_EQ(out[0], 1.0f) << round;
        EXPECT_EQ(out[99], 1.0f) << round;
    }
    provider->QueueSampleFrames(block.data(), 80);
    // Only 80 of the 100 frames asked for exist. The fade takes the last 64 of them, indices 16 to
    // 79, so index 15 is the last one at full level.
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 100), 80u);
    EXPECT_EQ(out[15], 1.0f);
    EXPECT_LT(out[79], 0.05f);
}
