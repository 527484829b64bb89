// The uniform cache on the recording GL: values are compared and stamped
// when they change, and only entries stamped since a variant's last upload
// reach GL.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"

namespace
{
using gles_fake_device::GfxDeviceGLESFakeTest;

// Drives a UniformCacheGLES with three parameters, a float vector, an int and an array of 3x3
// matrices, and checks which of them reach the recording GL. Build lays out the entries and fills
// the locations, Write stores values under a stamp, and Upload sends the entries whose stamp is at
// or above the one it is given. Build must come first, and the same parameter list goes to all
// three.
class UniformCacheGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        using P = GpuProgramParameters;
        // The second number of each parameter is the location seen in the expected calls: 5, 6 and
        // 7.
        m_Values.push_back(GpuValueParameter{1, 5, 0, P::kValueFloat, 1, 4, 0});
        m_Values.push_back(GpuValueParameter{2, 6, 0, P::kValueInt, 1, 1, 0});
        m_Values.push_back(GpuValueParameter{3, 7, 2, P::kValueFloat, 3, 3, P::kValueFlagMatrix});
        m_Cache.Build(m_Values, m_Locations);
        float matrices[32];
        for (int i = 0; i < 32; ++i)
            matrices[i] = static_cast<float>(i);
        std::memcpy(m_Matrices, matrices, sizeof(matrices));
    }

    // Values arrive as raw bytes, and the int parameter is also given a float, which the cache
    // converts. The matrix entry gets two elements.
    void WriteAll(uint32_t stamp, float intValue)
    {
        const float vector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        m_Cache.Write(0, m_Values[0], reinterpret_cast<const uint8_t*>(vector), 1, stamp);
        m_Cache.Write(1, m_Values[1], reinterpret_cast<const uint8_t*>(&intValue), 1, stamp);
        m_Cache.Write(2, m_Values[2], m_Matrices, 2, stamp);
    }

    dynamic_array<GpuValueParameter> m_Values{kMemTempAlloc};
    dynamic_array<int32_t> m_Locations{kMemTempAlloc};
    UniformCacheGLES m_Cache;
    // Two 4x4 float matrices: 2 * 16 * 4 bytes.
    uint8_t m_Matrices[128];
};

TEST_F(UniformCacheGLESTest, FirstValuesStampEveryEntryAndEqualValuesLaterNone)
{
    EXPECT_EQ(m_Locations.size(), 3u);
    EXPECT_EQ(m_Locations[2], 7);
    WriteAll(1, 2.7f);
    for (size_t i = 0; i < m_Cache.GetEntryCount(); ++i)
        EXPECT_EQ(m_Cache.GetEntry(i).stamp, 1u) << "the fresh NaN pattern differs from every value";
    EXPECT_EQ(static_cast<int32_t>(m_Cache.GetWords(1)[0]), 2) << "an int given 2.7 stores 2";

    m_Fake.ClearCalls();
    m_Cache.Upload(m_Device->GetApi(), m_Values, m_Locations, 0);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glUniform4fv(5, 1, &)", "glUniform1iv(6, 1, &)", "glUniformMatrix3fv(7, 2, 0, &)"}));

    // The second 2.7 converts to 2 again and matches the stored word. The matrices take 2 * 9 = 18
    // words, over the comparing limit, so they are stamped although unchanged.
    WriteAll(2, 2.7f);
    EXPECT_EQ(m_Cache.GetEntry(0).stamp, 1u) << "equal values stamp nothing";
    EXPECT_EQ(m_Cache.GetEntry(1).stamp, 1u);
    EXPECT_EQ(m_Cache.GetEntry(2).stamp, 2u) << "runs of more than 16 words are copied without comparing";
    m_Fake.ClearCalls();
    m_Cache.Upload(m_Device->GetApi(), m_Values, m_Locations, 2);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glUniformMatrix3fv(7, 2, 0, &)"})) << "the compared values send nothing";

    WriteAll(3, 9.0f);
    m_Fake.ClearCalls();
    m_Cache.Upload(m_Device->GetApi(), m_Values, m_Locations, 3);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glUniform1iv(6, 1, &)", "glUniformMatrix3fv(7, 2, 0, &)"}));
    m_Fake.ClearCalls();
    // The bound is inclusive: the vector still carries stamp 1 and is sent along with the two
    // entries stamped 3.
    m_Cache.Upload(m_Device->GetApi(), m_Values, m_Locations, 1);
    EXPECT_EQ(m_Fake.Calls().size(), 3u) << "a variant that last drew at stamp 1 receives everything changed since";
}

TEST_F(UniformCacheGLESTest, A3x3MatrixTakesTheUpperLeftOfEach4x4Element)
{
    WriteAll(1, 0.0f);
    const uint32_t* words = m_Cache.GetWords(2);
    std::vector<float> stored(18);
    std::memcpy(stored.data(), words, 18 * sizeof(float));
    // Words 0 to 2, 4 to 6 and 8 to 10 of each element are kept; the second element starts at word
    // 16.
    EXPECT_EQ(stored, (std::vector<float>{0, 1, 2, 4, 5, 6, 8, 9, 10, 16, 17, 18, 20, 21, 22, 24, 25, 26}));
}

TEST_F(UniformCacheGLESTest, IntegerValuesSaturateAndNaNBecomesZero)
{
    struct Case
    {
        float given;
        int32_t stored;
    };
    // Conversion truncates toward zero, so -2.7 gives -2 and not -3; 3.0e9 lies above INT32_MAX,
    // 2147483647, and is clamped to it.
    const Case cases[] = {{-2.7f, -2}, {3.0e9f, INT32_MAX}, {-3.0e9f, INT32_MIN}, {__builtin_nanf(""), 0}};
    uint32_t stamp = 1;
    for (const Case& c : cases)
    {
        m_Cache.Write(1, m_Values[1], reinterpret_cast<const uint8_t*>(&c.given), 1, stamp++);
        EXPECT_EQ(static_cast<int32_t>(m_Cache.GetWords(1)[0]), c.stored) << c.given;
    }
}
} // namespace
