// Reads arbitrary bytes into the physics manager, through the binary reader
// or the tolerant reader as any stored version: the layer matrix must keep
// 32 rows, a scene built from whatever was read must stay within its region
// bound, and everything accepted must write back out.
// Byte 0: 0 the binary reader, else the tolerant reader with the stored root
// as version (byte 0 % 13) + 1; the rest is the object's data.
#include <cstddef>
#include <cstdint>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    PhysicsManager* manager = NewRegisteredObject<PhysicsManager>();
    if (!manager)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = mode % PhysicsManager::kSerializedVersion + 1;
    ReadFuzzedBytes(mode == 0 ? nullptr : &RunningTypeTreeAsVersion<PhysicsManager>(version), mode != 0, 0, data + 1, size - 1,
                    [manager](auto& transfer) { manager->VirtualTransfer(transfer); });
    SetManagerAtIndex(kManagerPhysicsManager, manager);
    manager->AwakeFromLoad(0);
    for (int32_t layer = 0; layer < PhysicsManager::kLayerCount; ++layer)
        manager->GetIgnoreCollision(layer, PhysicsManager::kLayerCount - 1 - layer);
    manager->IgnoreCollision(3, 30, true);
    PhysicsManager::DestroyPhysicsScene(PhysicsManager::CreatePhysicsScene());
    dynamic_array<uint8_t> out(kMemTempAlloc);
    BinaryWriteTransfer writer(0, out);
    manager->VirtualTransfer(writer);
    writer.CompleteWriting();
    SetManagerAtIndex(kManagerPhysicsManager, nullptr);
    DestroySingleObject(manager);
    return 0;
}
