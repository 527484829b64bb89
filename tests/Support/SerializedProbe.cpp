#include "tests/Support/SerializedProbe.h"
#include <gtest/gtest.h>
#include <type_traits>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tools/ContentBuilder/SerializedFileWriter.h"

namespace
{
Type gSerializedProbeType;
}

int32_t SerializedProbe::sResets = 0;
int32_t SerializedProbe::sTreeBuilds = 0;
std::vector<int32_t> SerializedProbe::sAwoken;
std::vector<int32_t> SerializedProbe::sReadLevels;
int32_t SerializedProbe::sLoadDuringRead = 0;
Object* SerializedProbe::sLoadedDuringRead = nullptr;

const Type* SerializedProbe::GetClassType() { return &gSerializedProbeType; }
const Type* SerializedProbe::GetType() const { return &gSerializedProbeType; }

void SerializedProbe::Reset()
{
    ++sResets;
    m_Level = -1;
    m_Weight = -1.0f;
}

void SerializedProbe::AwakeFromLoad(int32_t)
{
    sAwoken.push_back(GetInstanceID());
}

void SerializedProbe::ResetCounters()
{
    sResets = 0;
    sTreeBuilds = 0;
    sAwoken.clear();
    sReadLevels.clear();
    sLoadDuringRead = 0;
    sLoadedDuringRead = nullptr;
}

template <class TransferFunction>
void SerializedProbe::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
        ++sTreeBuilds;
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_Weight, "m_Weight");
    if constexpr (TransferFunction::IsReading())
    {
        sReadLevels.push_back(m_Level);
        if (sLoadDuringRead != 0)
            sLoadedDuringRead = GetPersistentManager().LoadObject(sLoadDuringRead);
    }
    PPtr<Object> other = PPtr<Object>::FromInstanceID(m_Other);
    transfer.Transfer(other, "m_Other");
    m_Other = other.GetInstanceID();
}

IMPLEMENT_OBJECT_TRANSFER(SerializedProbe)

void RegisterSerializedProbe()
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gSerializedProbeType, NamedObject::GetClassType(), "SerializedProbe", "",
                                                     kSerializedProbeClassID, sizeof(SerializedProbe), false);
    desc.init.factory = &ProduceObjectOfClass<SerializedProbe>;
    RegisterRuntimeType(desc);
}

std::vector<uint8_t> WriteProbeData(const char* name, int32_t level, float weight, int32_t otherFileID, int64_t otherPathID)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    const std::string text(name);
    const int32_t length = static_cast<int32_t>(text.size());
    put(&length, 4);
    put(text.data(), text.size());
    while (bytes.size() % 4)
        bytes.push_back(0);
    put(&level, 4);
    put(&weight, 4);
    put(&otherFileID, 4);
    put(&otherPathID, 8);
    return bytes;
}

void BuildProbeTree(TypeTree& tree)
{
    SerializedProbe* probe = NewRegisteredObject<SerializedProbe>();
    TypeTreeBuildTransfer builder(tree, 0, probe, sizeof(SerializedProbe));
    probe->VirtualTransfer(builder);
    --SerializedProbe::sTreeBuilds;
    DestroySingleObject(probe);
}

std::vector<uint8_t> WriteProbeFile(const TypeTree& tree, const std::vector<ProbeFileObject>& objects,
                                    const std::vector<std::string>& externals, const std::vector<int32_t>& classIDs)
{
    SerializedFileSource source;
    source.engineVersion = kQuarnVersionText;
    for (int32_t classID : classIDs)
    {
        SerializedTypeSource& type = source.types.emplace_back();
        type.classID = classID;
        StoreTypeTree(tree, type);
    }
    for (const ProbeFileObject& object : objects)
        source.objects.push_back({object.pathID, object.typeIndex, object.data});
    for (const std::string& external : externals)
        source.externals.emplace_back().pathName = external;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteSerializedFile(source, bytes, error)) << error;
    return bytes;
}
