// Reads arbitrary bytes into the build settings through the binary transfer:
// counts, strings and class ids must be refused or accepted without reading
// past the data, and an old stored version must go through the exit hook.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
// Refused data is the expected outcome here, not the end of the run.
void IgnoreExit(int32_t) {}

bool StartObjectModel()
{
    if (!StartFuzzObjectModel())
        return false;
    SetProcessExitHook(&IgnoreExit);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartObjectModel();
    if (!sStarted)
        return 0;
    BuildSettings* settings = NewRegisteredObject<BuildSettings>();
    if (!settings)
        return 0;
    BinaryReadTransfer reader(0, data, size);
    settings->VirtualTransfer(reader);
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    settings->GetSceneBuildIndex("Scenes/Main");
    // Whatever was accepted must write back out.
    dynamic_array<uint8_t> out(kMemTempAlloc);
    BinaryWriteTransfer writer(0, out);
    settings->VirtualTransfer(writer);
    writer.CompleteWriting();
    DestroySingleObject(settings);
    return 0;
}
