#pragma once
// A small engine class for serialized-file tests: a name, an int and a float,
// with counters of its resets and type-tree builds. Register it in a
// fixture's RegisterTestClasses with RegisterSerializedProbe.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"

class TypeTree;

inline constexpr int32_t kSerializedProbeClassID = 5401;

class SerializedProbe : public NamedObject
{
public:
    SerializedProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override;
    DECLARE_OBJECT_TRANSFER();

    void Reset() override;
    void AwakeFromLoad(int32_t mode) override;

    int32_t m_Level = 0;
    float m_Weight = 0.0f;
    // The instance id of another probe (stored as a reference).
    int32_t m_Other = 0;

    static int32_t sResets;
    static int32_t sTreeBuilds;
    // Instance ids in the order their AwakeFromLoad ran.
    static std::vector<int32_t> sAwoken;
    // The levels of the probes read, in reading order.
    static std::vector<int32_t> sReadLevels;
    // When set, every read asks the persistent manager to load this id.
    static int32_t sLoadDuringRead;
    static Object* sLoadedDuringRead;
    static void ResetCounters();
};

void RegisterSerializedProbe();

// The probe's stored bytes (little-endian) and its type tree.
std::vector<uint8_t> WriteProbeData(const char* name, int32_t level, float weight, int32_t otherFileID = 0, int64_t otherPathID = 0);
void BuildProbeTree(TypeTree& tree);

struct ProbeFileObject
{
    int64_t pathID = 0;
    std::vector<uint8_t> data;
    uint32_t typeIndex = 0;
};

// A file as the content builder writes it (version 20): one type entry per
// class id, each with the given tree, the objects in ascending pathIDs and
// the externals by name. Empty (with a test failure) when the writer refuses.
std::vector<uint8_t> WriteProbeFile(const TypeTree& tree, const std::vector<ProbeFileObject>& objects,
                                    const std::vector<std::string>& externals = {},
                                    const std::vector<int32_t>& classIDs = {kSerializedProbeClassID});
