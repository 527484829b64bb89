#pragma once
// Mixer constants for tests: the stored bytes of a constant written field by
// field, a holder that transfers one through every kind, and a small mixer
// of two groups, two effects and two snapshots that keeps every rule.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace MixerConstantTestSupport
{
// Little-endian stored words; Align pads with zeros to a multiple of 4.
struct StoredBytes
{
    std::vector<uint8_t> bytes;
    StoredBytes& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    StoredBytes& Float(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return Word(word);
    }
    StoredBytes& Byte(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    StoredBytes& Chars(const std::string& text)
    {
        Word(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
};

struct ConstantHolder
{
    explicit ConstantHolder(MemLabelId label = kMemAudio) : allocator(label) {}
    ~ConstantHolder() { audio::mixer::ReleaseAudioMixerConstant(constant, allocator); }
    audio::memory::HeapAllocator allocator;
    audio::mixer::AudioMixerConstant* constant = nullptr;
    static const char* GetTypeString() { return "AudioMixer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        audio::mixer::TransferAudioMixerConstant(transfer, constant, allocator, "m_MixerConstant");
    }
};

inline std::vector<uint8_t> Write(ConstantHolder& holder)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(holder, "Base");
    EXPECT_TRUE(writer.CompleteWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void Read(ConstantHolder& holder, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(holder, "Base");
}

// Reads bytes laid out as the running holder writes them through the tolerant reader.
inline void ReadTolerant(ConstantHolder& holder, const std::vector<uint8_t>& stored)
{
    TypeTree tree(kMemTypeTree);
    ConstantHolder layout;
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(layout, "Base");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(stored.size());
    if (!stored.empty())
        std::memcpy(bytes.data(), stored.data(), stored.size());
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    reader.TransferRoot(holder, "Base");
    reader.GetCachedReader().End();
}

// Groups "Master" and "Music" (under Master); a send on Master and a
// receive on Music with parameters; snapshots "Snapshot" and "Quiet" of
// four parameters; one exposed parameter "MusicVolume" on parameter 2.
inline StoredBytes SampleMixerBytes(uint32_t groupGUIDCount = 2, int32_t firstEffectType = -3)
{
    StoredBytes out;
    out.Word(2);
    out.Word(0xFFFFFFFFu).Word(0).Word(1).Word(0).Byte(0).Byte(0).Byte(0).Align();
    out.Word(0).Word(2).Word(1).Word(0).Byte(1).Byte(0).Byte(1).Align();
    out.Word(groupGUIDCount);
    for (uint32_t i = 0; i < groupGUIDCount; ++i)
        out.Word(0x100 + i).Word(2).Word(3).Word(4);
    out.Word(2);
    out.Word(static_cast<uint32_t>(firstEffectType)).Word(0).Word(1).Word(3).Word(0xFFFFFFFFu).Byte(0).Align().Word(0);
    out.Word(static_cast<uint32_t>(-4)).Word(1).Word(0xFFFFFFFFu).Word(0xFFFFFFFFu).Word(0xFFFFFFFFu).Byte(1).Align().Word(2).Word(3).Word(0);
    out.Word(2).Word(0x200).Word(0).Word(0).Word(1).Word(0x201).Word(0).Word(0).Word(1);
    out.Word(1);
    out.Word(2);
    out.Word(audio::mixer::MixerNameHash("Snapshot")).Word(4).Float(0.0f).Float(1.0f).Float(-6.0f).Float(-80.0f).Word(1).Word(3).Word(1).Word(2);
    out.Word(audio::mixer::MixerNameHash("Quiet")).Word(4).Float(-10.0f).Float(1.0f).Float(-20.0f).Float(0.0f).Word(0).Word(0);
    out.Word(2).Word(0x300).Word(0).Word(0).Word(0).Word(0x301).Word(0).Word(0).Word(0);
    out.Chars(std::string("Master\0Music\0", 13));
    out.Chars(std::string("Snapshot\0Quiet\0", 15));
    out.Chars("");
    out.Word(1).Word(audio::mixer::MixerNameHash("MusicVolume"));
    out.Word(1).Word(2);
    return out;
}
} // namespace MixerConstantTestSupport
