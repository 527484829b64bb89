// The quality settings' stored form: the list of levels and the manager's
// fields come back from binary data, from a type tree with the tolerant
// reader and through the pointer remap; the record's layout (alignments,
// the Vector3f split, the meta flag of softVegetation) is as stored; older
// data (one named record per level, renamed fields) reads into the list.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace QualitySettingsStoredFormTests
{
// A level record of older data: the fields that moved, under either name.
// The tree of an array is built from a default element, so the shape of
// new records (version, field names) is set for all of them at once.
struct StoredOlderLevel
{
    static const char* GetTypeString() { return "QualitySetting"; }
    // These statics seed the members of a record when it is constructed, so a test sets the shape
    // of the list's elements by changing them before it builds any record. They outlive the test,
    // so whoever changes them must put the defaults back.
    static inline int16_t sVersion = 2;
    static inline const char* sWeightsName = "skinWeights";
    static inline int32_t sSyncToVBL = -1;

    int16_t version = sVersion;
    // A single record such as named[1] may leave its name out, because it has its own node in the
    // tree. An element of the list must keep it: the list's tree comes from a default element,
    // where this is true, and bytes without the name would not match that tree.
    bool withName = true;
    core::string name;
    int32_t pixelLightCount = 7;
    int32_t shadowProjection = 1;
    const char* weightsName = sWeightsName;
    int32_t weights = 4;
    int32_t syncToVBL = sSyncToVBL; // -1: no "syncToVBL" field, 0/1 its value
    int32_t vSyncCount = 3;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (withName)
            transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(weights, weightsName);
        if (syncToVBL >= 0)
        {
            bool sync = syncToVBL == 1;
            transfer.Transfer(sync, "syncToVBL");
            // The bool takes one byte, so the alignment brings the stream back to a four-byte
            // boundary before whatever follows.
            transfer.Align();
        }
        // A version 1 record stores no vSyncCount, so the reader can take the count only from
        // syncToVBL. The value 3 therefore shows up after a read of version 2 and not of version
        // 1.
        if (version > 1)
            transfer.Transfer(vSyncCount, "vSyncCount");
    }
};
} // namespace QualitySettingsStoredFormTests

// A specialization has to stand in a namespace that encloses the template, which is why the test
// namespace is closed and opened again around it. It also has to come before anything instantiates
// the trait for this type, so it precedes the dynamic_array member of StoredOlderSettings.
template <>
struct IsTriviallyRelocatable<QualitySettingsStoredFormTests::StoredOlderLevel> : std::true_type
{
};

namespace QualitySettingsStoredFormTests
{
// These are field names of the manager, one for each entry of named, and not the names of the
// levels. The record stored under "Fastest" can carry the name "Named" inside it.
constexpr const char* kOlderNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The manager as older versions stored it.
struct StoredOlderSettings
{
    // The version chooses the blocks that Transfer writes. Version 5 has neither older block,
    // version 4 adds the three default indices, and versions 3 and 2 add the six named records as
    // well.
    int16_t version = 4;
    // The stored numbers all differ: current 0, mobile 1, stripped 2, standalone 3, editor 4. A
    // wrong field picked by the reader therefore shows in the result, and a current index of 1
    // points to the mobile default.
    int32_t current = 0;
    dynamic_array<StoredOlderLevel> levels{kMemTempAlloc};
    int32_t defaultMobile = 1;
    int32_t editor = 4;
    StoredOlderLevel named[6];
    int32_t stripped = 2;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        if (version <= 4)
        {
            int32_t standalone = 3;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(defaultMobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
        }
        if (version <= 3)
        {
            for (int32_t i = 0; i < 6; ++i)
                transfer.Transfer(named[i], kOlderNames[i]);
        }
        // This field follows the optional blocks, so finding the 2 again after a read also shows
        // that the older fields before it did not upset the reader.
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

class QualitySettingsStoredFormTest : public ObjectModelTest
{
protected:
    static dynamic_array<uint8_t> Write(QualitySettings& settings) { return WriteStoredObject(settings); }
    // The bytes go into a new object, so a field that the read skips keeps its default and differs
    // from the written one.
    QualitySettings* ReadBinary(const dynamic_array<uint8_t>& bytes)
    {
        QualitySettings* read = NewRegisteredObject<QualitySettings>();
        ReadStoredObject(*read, bytes);
        return read;
    }
    // The tree has to describe the very layout that produced the bytes, since the reader finds the
    // fields through it.
    QualitySettings* ReadTolerant(const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
    {
        QualitySettings* read = NewRegisteredObject<QualitySettings>();
        ReadStoredObjectTolerant(*read, tree, bytes);
        return read;
    }
    // StoredOlderSettings has no GetTypeString, unlike its records, so the type name of the root
    // is passed by hand.
    QualitySettings* ReadOlder(StoredOlderSettings& stored)
    {
        QualitySettings* read = NewRegisteredObject<QualitySettings>();
        ReadStoredLayout(*read, stored, "QualitySettings");
        return read;
    }
    // Two levels unlike the defaults in every field.
    QualitySettings* MakeSample()
    {
        QualitySettings* settings = NewRegisteredObject<QualitySettings>();
        dynamic_array<QualityLevel>& levels = settings->GetLevelsForChange();
        levels.resize(2);
        // The first level differs from a default record in its name alone. Its three letters need
        // a byte of padding, which the size check relies on.
        levels[0].name = "Odd";
        // The reference is taken after the resize, because growing the array later could move the
        // records and leave it dangling.
        QualityLevel& level = levels[1];
        level.name = "Everything";
        int32_t next = 1;
        // One counter runs through both number lists, so no two fields share a value and a swap of
        // two fields is noticed. The integers become 101 to 118 and the floats 19.5 to 27.5. Many
        // of these lie outside the allowed ranges, such as 105 shadow cascades, so a comparison
        // must not run CheckConsistency on one side first.
        for (int32_t* field : {&level.pixelLightCount, &level.shadows, &level.shadowResolution, &level.shadowProjection, &level.shadowCascades,
                               &level.shadowmaskMode, &level.skinWeights, &level.textureQuality, &level.anisotropicTextures, &level.antiAliasing,
                               &level.vSyncCount, &level.maximumLODLevel, &level.particleRaycastBudget, &level.streamingMipmapsRenderersPerFrame,
                               &level.streamingMipmapsMaxLevelReduction, &level.streamingMipmapsMaxFileIORequests, &level.asyncUploadTimeSlice,
                               &level.asyncUploadBufferSize})
            *field = 100 + next++;
        for (float* field : {&level.shadowDistance, &level.shadowNearPlaneOffset, &level.shadowCascade2Split, &level.shadowCascade4Split[0],
                             &level.shadowCascade4Split[1], &level.shadowCascade4Split[2], &level.lodBias, &level.streamingMipmapsMemoryBudget,
                             &level.resolutionScalingFixedDPIFactor})
            *field = 0.5f + float(next++);
        // A bool can differ from its default in one way only: these five are false by default, the
        // two set below are true.
        for (bool* field : {&level.softParticles, &level.softVegetation, &level.realtimeReflectionProbes, &level.billboardsFaceCameraPosition,
                            &level.streamingMipmapsActive})
            *field = true;
        level.streamingMipmapsAddAllCameras = false;
        level.asyncUploadPersistentBuffer = false;
        settings->SetCurrentIndex(1);
        settings->SetStrippedMaximumLODLevel(3);
        return settings;
    }
};

TypeTreeIterator Child(const TypeTreeIterator& parent, const char* name)
{
    // The search covers direct children and takes the first match, so a deeper node is reached by
    // nesting calls, one for each step of the path.
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
    }
    return TypeTreeIterator();
}

// A field added to the record has to be added here and in MakeSample too, or the round trip will
// not notice its loss. Floats are compared exactly, which holds because storing copies their bits.
bool SameLevel(const QualityLevel& a, const QualityLevel& b)
{
    return a.name == b.name && a.pixelLightCount == b.pixelLightCount && a.shadows == b.shadows && a.shadowResolution == b.shadowResolution &&
           a.shadowProjection == b.shadowProjection && a.shadowCascades == b.shadowCascades && a.shadowDistance == b.shadowDistance &&
           a.shadowNearPlaneOffset == b.shadowNearPlaneOffset && a.shadowCascade2Split == b.shadowCascade2Split &&
           a.shadowCascade4Split[0] == b.shadowCascade4Split[0] && a.shadowCascade4Split[1] == b.shadowCascade4Split[1] &&
           a.shadowCascade4Split[2] == b.shadowCascade4Split[2] && a.shadowmaskMode == b.shadowmaskMode && a.skinWeights == b.skinWeights &&
           a.textureQuality == b.textureQuality && a.anisotropicTextures == b.anisotropicTextures && a.antiAliasing == b.antiAliasing &&
           a.vSyncCount == b.vSyncCount && a.softParticles == b.softParticles && a.softVegetation == b.softVegetation &&
           a.realtimeReflectionProbes == b.realtimeReflectionProbes && a.billboardsFaceCameraPosition == b.billboardsFaceCameraPosition &&
           a.lodBias == b.lodBias && a.maximumLODLevel == b.maximumLODLevel && a.particleRaycastBudget == b.particleRaycastBudget &&
           a.streamingMipmapsActive == b.streamingMipmapsActive && a.streamingMipmapsAddAllCameras == b.streamingMipmapsAddAllCameras &&
           a.streamingMipmapsMemoryBudget == b.streamingMipmapsMemoryBudget &&
           a.streamingMipmapsRenderersPerFrame == b.streamingMipmapsRenderersPerFrame &&
           a.streamingMipmapsMaxLevelReduction == b.streamingMipmapsMaxLevelReduction &&
           a.streamingMipmapsMaxFileIORequests == b.streamingMipmapsMaxFileIORequests && a.asyncUploadTimeSlice == b.asyncUploadTimeSlice &&
           a.asyncUploadBufferSize == b.asyncUploadBufferSize && a.asyncUploadPersistentBuffer == b.asyncUploadPersistentBuffer &&
           a.resolutionScalingFixedDPIFactor == b.resolutionScalingFixedDPIFactor;
}

void ExpectSameSettings(const QualitySettings& read, const QualitySettings& written)
{
    EXPECT_EQ(read.GetCurrentIndex(), written.GetCurrentIndex());
    EXPECT_EQ(read.GetStrippedMaximumLODLevel(), written.GetStrippedMaximumLODLevel());
    // The count must match before the loop indexes both lists. A failed ASSERT leaves this helper
    // but not the test that called it.
    ASSERT_EQ(read.GetLevelCount(), written.GetLevelCount());
    for (int32_t i = 0; i < read.GetLevelCount(); ++i)
        EXPECT_TRUE(SameLevel(read.GetLevels()[i], written.GetLevels()[i])) << "level " << i;
}

TEST_F(QualitySettingsStoredFormTest, TheLevelsRoundTripThroughBinaryTypeTreeAndRemap)
{
    QualitySettings* written = MakeSample();
    // A string is a four-byte length, its letters and padding: 4 + 3 + 1 = 8 for "Odd" and 4 + 10
    // + 2 = 16 for "Everything". Of the 120 bytes, 18 integers take 72 and 9 floats 36, which
    // leaves 12 for seven bools with their padding. The sum is 276.
    const dynamic_array<uint8_t> bytes = Write(*written);
    // Current index, count, two records (name "Odd" 8 bytes, "Everything" 16, then 120 bytes of fields each), stripped level.
    EXPECT_EQ(bytes.size(), 4u + 4u + (8u + 120u) + (16u + 120u) + 4u);
    ExpectSameSettings(*ReadBinary(bytes), *written);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    written->VirtualTransfer(builder);
    ExpectSameSettings(*ReadTolerant(tree, bytes), *written);

    // The remap visits the fields of the written object itself rather than a copy, so the name is
    // checked on that object afterwards.
    PPtrRemapTransfer remap(0);
    written->VirtualTransfer(remap);
    EXPECT_EQ(written->GetLevels()[1].name, "Everything");
}

TEST_F(QualitySettingsStoredFormTest, TheTypeTreeCarriesTheVersionsTheSplitTypeAndTheMetaFlag)
{
    QualitySettings* settings = MakeSample();
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    settings->VirtualTransfer(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(std::string(root.Type()), "QualitySettings");
    EXPECT_EQ(root.GetNode().m_Version, 5);
    // An array appears in the tree as a node "Array" whose child "data" describes one element, so
    // the record's layout sits three steps below the root.
    const TypeTreeIterator record = Child(Child(Child(root, "m_QualitySettings"), "Array"), "data");
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(std::string(record.Type()), "QualitySetting");
    EXPECT_EQ(record.GetNode().m_Version, 2);
    EXPECT_EQ(std::string(Child(record, "shadowCascade4Split").Type()), "Vector3f");
    // Masking with 1 tests the lowest flag alone, whatever other flags the node has. The
    // neighbouring bool without it shows that the flag belongs to this one field.
    EXPECT_EQ(Child(record, "softVegetation").GetNode().m_MetaFlag & 1u, 1u);
    EXPECT_EQ(Child(record, "softParticles").GetNode().m_MetaFlag & 1u, 0u);
}

TEST_F(QualitySettingsStoredFormTest, OlderDataReadsIntoTheList)
{
    struct Case
    {
        const char* what;
        int16_t version;
        int32_t storedLevels;
        int32_t expectedCurrent;
        const char* firstName;
        const char* secondName;
        int32_t firstPixelLights;
        int32_t projection;
    } cases[] = {
        // Six levels of version 4 take the built-in names; the current level is the mobile default.
        {"version 4, six levels", 4, 6, 1, "Very Low", "Low", 7, 1},
        {"version 4, two levels keep their names", 4, 2, 1, "stored 0", "stored 1", 7, 1},
        // Version 3: the named records over the built-in levels; a record without a name keeps the built-in one.
        {"version 3", 3, 0, 1, "Named", "Low", 9, 1},
        {"version 2 drops the projection", 2, 0, 1, "Named", "Low", 9, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the manager's version changes between the cases. The records keep version 2, since
        // the statics are left at their defaults.
        StoredOlderSettings stored;
        stored.version = c.version;
        for (int32_t i = 0; i < c.storedLevels; ++i)
        {
            StoredOlderLevel& level = stored.levels.emplace_back();
            level.withName = true;
            level.name = ("stored " + std::to_string(i)).c_str();
        }
        // The named records are prepared in all cases but written up to version 3, so for version
        // 4 these three lines have no effect and the pixel light count stays 7.
        stored.named[0].name = "Named";
        stored.named[1].withName = false;
        stored.named[0].pixelLightCount = 9;
        const QualitySettings* read = ReadOlder(stored);
        // Two stored levels stay two. An empty list ends up with six, because the named records
        // are read over the six built-in levels.
        ASSERT_EQ(read->GetLevelCount(), c.storedLevels == 2 ? 2 : 6);
        EXPECT_EQ(read->GetCurrentIndex(), c.expectedCurrent);
        EXPECT_EQ(read->GetLevels()[0].name, c.firstName);
        EXPECT_EQ(read->GetLevels()[1].name, c.secondName);
        EXPECT_EQ(read->GetLevels()[0].pixelLightCount, c.firstPixelLights);
        // The stored projection is 1 in all cases, so the 0 expected for version 2 shows that the
        // stored value is not taken over.
        EXPECT_EQ(read->GetLevels()[1].shadowProjection, c.projection);
        EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 2);
    }
}

TEST_F(QualitySettingsStoredFormTest, RenamedRecordFieldsAreRead)
{
    struct Case
    {
        const char* what;
        int16_t recordVersion;
        const char* weightsName;
        int32_t syncToVBL;
        int32_t expectedWeights;
        int32_t expectedVSync;
    } cases[] = {
        {"current names", 2, "skinWeights", -1, 4, 3},
        {"blendWeights stands for skinWeights", 2, "blendWeights", -1, 4, 3},
        {"version 1 syncToVBL true", 1, "skinWeights", 1, 4, 1},
        {"version 1 syncToVBL false", 1, "skinWeights", 0, 4, 0},
        {"version 1 without syncToVBL does not wait", 1, "skinWeights", -1, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredOlderLevel::sVersion = c.recordVersion;
        StoredOlderLevel::sWeightsName = c.weightsName;
        StoredOlderLevel::sSyncToVBL = c.syncToVBL;
        // This must come after the statics are set, because the records copy them at construction.
        // They must also stay set through ReadOlder, which builds the tree from a default element.
        StoredOlderSettings stored;
        stored.version = 5;
        stored.levels.emplace_back().name = "one";
        const QualitySettings* read = ReadOlder(stored);
        // The defaults return before the first ASSERT, which would leave the test on failure and
        // hand the changed shape to later tests.
        StoredOlderLevel::sVersion = 2;
        StoredOlderLevel::sWeightsName = "skinWeights";
        StoredOlderLevel::sSyncToVBL = -1;
        ASSERT_EQ(read->GetLevelCount(), 1);
        EXPECT_EQ(read->GetLevels()[0].skinWeights, c.expectedWeights);
        EXPECT_EQ(read->GetLevels()[0].vSyncCount, c.expectedVSync);
        EXPECT_EQ(read->GetCurrentIndex(), 0);
    }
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
        QualitySettings* written = NewRegisteredObject<QualitySettings>();
        // The written object is not checked, so the out-of-range number really reaches the bytes.
        written->GetCurrentForChange().shadowResolution = c.stored;
        QualitySettings* read = ReadBinary(Write(*written));
        // The expected value is what holds after both the read and the check: -5 becomes 0, and 4
        // as well as the largest int32_t become 3.
        read->CheckConsistency();
        EXPECT_EQ(read->GetCurrent().shadowResolution, c.read);
    }
}
} // namespace QualitySettingsStoredFormTests
