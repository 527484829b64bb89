// The audio settings' stored form (five transfers over one field list), the
// repair of out-of-range values, the version upgrade, and what applying the
// settings after load does.
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioManagerSettingsTests
{
// Drives the settings of an AudioManager through the serializer and through load, and checks the
// exact results. Write gives the stored bytes, BuildTree the type tree that describes them, and
// ReadTolerant needs both, because it finds fields by the tree rather than by fixed position. The
// version test therefore changes only the tree and keeps the bytes. The later tests leave the
// stored form aside: they set fields directly, call CheckConsistency or Awake, and read the result
// back from the manager or from the running kit.
dynamic_array<uint8_t> Write(AudioManager& manager)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    manager.VirtualTransfer(writer);
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

void BuildTree(AudioManager& manager, TypeTree& tree)
{
    // The builder gets the live object and its size as well as the tree, and VirtualTransfer then
    // runs the same field list as the writer, so tree and bytes describe the same layout.
    TypeTreeBuildTransfer builder(tree, 0, &manager, manager.GetType()->GetSize());
    manager.VirtualTransfer(builder);
}

void ReadTolerant(AudioManager& manager, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    // The reader works through a pointer to this source, so the source is declared first and
    // outlives it.
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    manager.VirtualTransfer(reader);
    // A tree that does not fit the bytes would send the reader past their end, so this guards the
    // values that the callers compare afterwards.
    EXPECT_FALSE(reader.IsOutOfBounds());
}

class AudioSettingsTest : public AudioManagerTest
{
};

TEST_F(AudioSettingsTest, TheDefaultsAreWrittenInFieldOrderWithTheStringsAndBoolsPadded)
{
    EXPECT_EQ(GetManagerFromIndex(kManagerAudioManager), m_Manager);
    EXPECT_EQ(AudioManager::GetClassType()->GetPersistentTypeID(), 11);
    // A two-character name makes the string padding visible: a length of 2, the two characters,
    // then two zero bytes to reach the next multiple of four.
    Manager().SetSpatializerPlugin("Sp");
    const dynamic_array<uint8_t> bytes = Write(Manager());
    // The expected bytes as a plain struct: eight 4-byte numbers (32), a length and padded name
    // (8), a length of zero with no characters after it (4), two bools with two padding bytes (4)
    // and the last integer (4), 52 in total.
    struct Golden
    {
        float volume = 1.0f, rolloff = 1.0f, doppler = 1.0f;
        int32_t speakerMode = 2, sampleRate = 0, dspBufferSize = 0, virtualVoices = 512, realVoices = 32;
        int32_t spatializerLength = 2;
        char spatializer[4] = {'S', 'p', 0, 0};
        int32_t ambisonicLength = 0;
        uint8_t disable = 0, virtualize = 1, padding[2] = {0, 0};
        int32_t requested = 0;
    } golden;
    // Holds the compiler to a layout without hidden padding. Otherwise memcmp would compare bytes
    // that no member sets.
    static_assert(sizeof(Golden) == 52);
    // Asserted rather than expected, since the memcmp below reads sizeof(golden) bytes and must
    // not run past a shorter array.
    ASSERT_EQ(bytes.size(), sizeof(golden));
    EXPECT_EQ(std::memcmp(bytes.data(), &golden, sizeof(golden)), 0);

    // The binary read takes the same bytes back.
    AudioManager* read = NewRegisteredObject<AudioManager>(kMemManager);
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Ending exactly at the size shows that the read side consumes the same fields and padding as
    // the write side; a skipped alignment would leave the two apart.
    EXPECT_EQ(reader.End(), bytes.size());
    EXPECT_EQ(read->GetSpatializerPlugin(), "Sp");
    EXPECT_EQ(read->GetVirtualVoiceCount(), 512);
    // The remap visits the fields and changes nothing.
    PPtrRemapTransfer remap(0, false);
    read->VirtualTransfer(remap);
    EXPECT_EQ(read->GetRealVoiceCount(), 32);
    DestroySingleObject(read);
}

TEST_F(AudioSettingsTest, TheTypeTreeNamesEachFieldWithItsTypeAndAlignsAfterTheBools)
{
    TypeTree tree(kMemTempAlloc);
    BuildTree(Manager(), tree);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "AudioManager");
    std::vector<std::pair<std::string, std::string>> fields;
    // Stays false if the field is never found, so a renamed field fails the last check too.
    bool virtualizeAligns = false;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        fields.emplace_back(child.Name(), child.Type());
        // The alignment flag belongs on the second of two adjacent bools. They share one 4-byte
        // group, and the padding comes after the pair, not between them.
        if (std::string(child.Name()) == "m_VirtualizeEffects")
            virtualizeAligns = (child.GetNode().m_MetaFlag & kAlignAfterFieldFlag) != 0;
        if (std::string(child.Type()) == "string")
        {
            // A string is not a leaf in the tree: its characters hang below it in an array node.
            // The loop visits direct children only, so that node does not appear in the field
            // list.
            const TypeTreeIterator array = child.Children();
            ASSERT_FALSE(array.IsNull());
            EXPECT_STREQ(array.Name(), "Array");
        }
    }
    // The vectors are compared whole, so order and number count as well as names and types. The
    // names with spaces are the stored ones and must stay as they are for existing data to match.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_Volume", "float"},          {"Rolloff Scale", "float"},          {"Doppler Factor", "float"},
        {"Default Speaker Mode", "int"}, {"m_SampleRate", "int"},            {"m_DSPBufferSize", "int"},
        {"m_VirtualVoiceCount", "int"},  {"m_RealVoiceCount", "int"},        {"m_SpatializerPlugin", "string"},
        {"m_AmbisonicDecoderPlugin", "string"}, {"m_DisableAudio", "bool"}, {"m_VirtualizeEffects", "bool"},
        {"m_RequestedDSPBufferSize", "int"},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_TRUE(virtualizeAligns);
}

TEST_F(AudioSettingsTest, ATolerantReadOfVersionOneTakesTheBufferSizeAsTheRequestedOne)
{
    // The two sizes are made different on purpose: with 512 and 0 stored, a requested size of 512
    // after a read can only come from the upgrade.
    Manager().SetDSPBufferSize(512);
    Manager().SetRequestedDSPBufferSize(0);
    TypeTree tree(kMemTempAlloc);
    BuildTree(Manager(), tree);
    const dynamic_array<uint8_t> bytes = Write(Manager());
    AudioManager* current = NewRegisteredObject<AudioManager>(kMemManager);
    ReadTolerant(*current, tree, bytes);
    EXPECT_EQ(current->GetRequestedDSPBufferSize(), 0) << "version 2 keeps the stored value";
    DestroySingleObject(current);

    // Marks the root as version 1 while the bytes stay the same. The reader takes the version from
    // the tree, so the stored 0 for the requested size is now replaced by the buffer size, 512.
    tree.GetData()->m_Nodes[0].m_Version = 1;
    AudioManager* old = NewRegisteredObject<AudioManager>(kMemManager);
    ReadTolerant(*old, tree, bytes);
    EXPECT_EQ(old->GetDSPBufferSize(), 512);
    EXPECT_EQ(old->GetRequestedDSPBufferSize(), 512);
    DestroySingleObject(old);
}

TEST_F(AudioSettingsTest, CheckConsistencyBringsEachFieldBackIntoItsRange)
{
    struct Case
    {
        const char* field;
        // Plain function pointers are enough here, because the lambdas below capture nothing and
        // convert to them.
        void (*set)(AudioManager&, int32_t);
        int32_t (*get)(const AudioManager&);
        int32_t stored;
        int32_t repaired;
    };
    const auto setReal = [](AudioManager& m, int32_t v) { m.SetRealVoiceCount(v); };
    const auto getReal = [](const AudioManager& m) { return m.GetRealVoiceCount(); };
    const auto setVirtual = [](AudioManager& m, int32_t v) { m.SetVirtualVoiceCount(v); };
    const auto getVirtual = [](const AudioManager& m) { return m.GetVirtualVoiceCount(); };
    const auto setMode = [](AudioManager& m, int32_t v) { m.SetSpeakerMode(v); };
    const auto getMode = [](const AudioManager& m) { return m.GetSpeakerMode(); };
    const auto setRate = [](AudioManager& m, int32_t v) { m.SetSampleRate(v); };
    const auto getRate = [](const AudioManager& m) { return m.GetSampleRate(); };
    const auto setBuffer = [](AudioManager& m, int32_t v) { m.SetDSPBufferSize(v); };
    const auto getBuffer = [](const AudioManager& m) { return m.GetDSPBufferSize(); };
    const auto setRequested = [](AudioManager& m, int32_t v) { m.SetRequestedDSPBufferSize(v); };
    const auto getRequested = [](const AudioManager& m) { return m.GetRequestedDSPBufferSize(); };
    // The rows sit just outside or far outside a limit, with some valid values that must survive.
    // They fix these ranges: real voices 1 to 255, virtual voices 1 to 4095, speaker mode 1 to 7,
    // sample rate 0 to 96000, buffer size 0 to 8192. Zero is thus valid for a rate or a buffer
    // size but not for a voice count.
    const Case cases[] = {
        {"real voices", setReal, getReal, 1000, 255},     {"real voices", setReal, getReal, 256, 255},
        {"real voices", setReal, getReal, 0, 1},          {"virtual voices", setVirtual, getVirtual, 0, 1},
        {"virtual voices", setVirtual, getVirtual, 4096, 4095}, {"speaker mode", setMode, getMode, 0, 1},
        {"speaker mode", setMode, getMode, 9, 7},         {"speaker mode", setMode, getMode, 5, 5},
        {"sample rate", setRate, getRate, -1, 0},         {"sample rate", setRate, getRate, 100000, 96000},
        {"sample rate", setRate, getRate, 44100, 44100},  {"buffer size", setBuffer, getBuffer, 9000, 8192},
        {"buffer size", setBuffer, getBuffer, -5, 0},     {"requested size", setRequested, getRequested, 9000, 8192},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        // The cases share one manager, so it is reset to keep the value of one row out of the
        // next.
        Manager().Reset();
        c.set(Manager(), c.stored);
        Manager().CheckConsistency();
        EXPECT_EQ(c.get(Manager()), c.repaired);
    }
    Manager().SetVolume(3.0f);
    Manager().CheckConsistency();
    EXPECT_EQ(Manager().GetVolume(), 1.0f);
}

TEST_F(AudioSettingsTest, AwakeTwiceInitialisesOnceAndThenReappliesOnlyVolumeAnd3DSettings)
{
    // Set before the first Awake, so the volume has to reach the channel groups as part of the
    // start.
    Manager().SetVolume(0.25f);
    Awake();
    ASSERT_NE(Manager().GetKitSystem(), nullptr);
    EXPECT_EQ(Manager().GetKitInitializationCount(), 1);
    KitSystem* system = Manager().GetKitSystem();
    float volume = 0.0f;
    Manager().GetChannelGroup_FX_UseVolume()->GetVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    // Of the two effect groups only the one that uses the volume follows the setting; this one
    // stays at full level.
    Manager().GetChannelGroup_FX_IgnoreVolume()->GetVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
    // Minus one is none of the expected results, so a call that leaves an output unwritten is
    // noticed.
    float doppler = -1.0f, distance = -1.0f, rolloff = -1.0f;
    system->Get3DSettings(&doppler, &distance, &rolloff);
    // The kit is expected to hold 0 here although the default doppler factor in the settings is 1,
    // so the setting is not passed on unchanged.
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 1.0f);

    // The same pointer after the second Awake shows that the group was kept and only its volume
    // changed, from 0.25 to 0.5.
    KitChannelGroup* groupBefore = Manager().GetChannelGroup_NoFX_UseVolume();
    Manager().SetVolume(0.5f);
    Awake();
    EXPECT_EQ(Manager().GetKitInitializationCount(), 1);
    EXPECT_EQ(Manager().GetChannelGroup_NoFX_UseVolume(), groupBefore);
    Manager().GetChannelGroup_NoFX_UseVolume()->GetVolume(&volume);
    EXPECT_EQ(volume, 0.5f);

    // The requested buffer size alone starts the audio system again.
    Manager().SetRequestedDSPBufferSize(256);
    Awake();
    // One start from the first Awake and one from the changed buffer size; the Awake in between
    // added none.
    EXPECT_EQ(Manager().GetKitInitializationCount(), 2);
    EXPECT_EQ(Manager().GetDSPBufferLength(), 256);
}

TEST_F(AudioSettingsTest, DisabledAudioMakesNoKitSystemAndEveryQueryAnswersNothing)
{
    Manager().SetDisableAudio(true);
    Awake();
    // Asking for the kit directly must fail as well, so the switch does not depend on the path
    // through Awake.
    EXPECT_FALSE(Manager().InitKit(0));
    EXPECT_EQ(Manager().GetKitSystem(), nullptr);
    EXPECT_EQ(Manager().GetDSPClock(), 0u);
    EXPECT_EQ(Manager().GetOutputSampleRate(), 0);
    EXPECT_EQ(Manager().GetNumOutputDrivers(), 0);
    EXPECT_EQ(Manager().GetDSPBufferLength(), 0);
    EXPECT_EQ(Manager().CreateKitSoundFromCallbacks(nullptr, 0, 0, 44100, 2, false, false, nullptr), nullptr);
    EXPECT_EQ(Manager().CreateKitSoundFromMovie(nullptr), nullptr);
    // Starts at -1 so that the 0 below proves the call writes the count even when it returns null.
    int32_t count = -1;
    EXPECT_EQ(AudioEffectInternal::GetRegisteredEffects(&count), nullptr);
    EXPECT_EQ(count, 0);
}
} // namespace AudioManagerSettingsTests
