// The quality level's stored form: the shadow fields cameras and shadow maps
// read (hard or soft shadows, their resolution, cascade count and distance)
// come back from binary data, and a stored resolution outside 0 to 3 reads
// as the nearest of them.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace QualitySettingsStoredFormTests
{
class QualitySettingsStoredFormTest : public ObjectModelTest
{
protected:
    // A stored level with these shadow values, read into a fresh manager and checked.
    QualitySettings* RoundTrip(int32_t shadows, int32_t resolution, int32_t cascades, float distance)
    {
        QualitySettings* written = NewRegisteredObject<QualitySettings>();
        QualityLevel& level = written->GetCurrentForChange();
        level.shadows = shadows;
        level.shadowResolution = resolution;
        level.shadowCascades = cascades;
        level.shadowDistance = distance;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        written->VirtualTransfer(writer);
        writer.CompleteWriting();

        QualitySettings* read = NewRegisteredObject<QualitySettings>();
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        read->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        read->CheckConsistency();
        return read;
    }
};

TEST_F(QualitySettingsStoredFormTest, TheShadowFieldsComeBackFromBinaryData)
{
    const QualityLevel& level = RoundTrip(1, 0, 1, 20.0f)->GetCurrent();
    EXPECT_EQ(level.shadows, 1);
    EXPECT_EQ(level.shadowResolution, 0);
    EXPECT_EQ(level.shadowCascades, 1);
    EXPECT_EQ(level.shadowDistance, 20.0f);
    // The fields before them keep their places.
    EXPECT_EQ(level.resolutionScalingFixedDPIFactor, 1.0f);
}

TEST_F(QualitySettingsStoredFormTest, AStoredShadowResolutionOutsideZeroToThreeReadsAsTheNearest)
{
    const struct
    {
        int32_t stored;
        int32_t read;
    } cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {4, 3}, {2147483647, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(RoundTrip(2, c.stored, 4, 150.0f)->GetCurrent().shadowResolution, c.read);
    }
}
} // namespace QualitySettingsStoredFormTests
