#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"

void BuildCameraStacks(const dynamic_array<int32_t>& cameras, CameraStackList& stacks)
{
    stacks.cameras.clear();
    stacks.stackStarts.clear();
    for (int32_t id : cameras)
    {
        const Camera* camera = PPtr<Camera>::FromInstanceID(id).Resolve();
        if (!camera || !camera->GetEnabled())
            continue;
        stacks.stackStarts.push_back(static_cast<uint32_t>(stacks.cameras.size()));
        stacks.cameras.push_back(id);
    }
}
