#pragma once
// Cameras grouped into stacks that render into one target, and the state of
// the stack being rendered. Every camera forms a stack of its own until the
// render loops stack cameras that share a target.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Camera;

class CameraStackRenderingState
{
public:
    void BeginStack(bool firstStack) { m_IsFirstStack = firstStack; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    bool IsFirstStack() const { return m_IsFirstStack; }
    void EndStack() { m_CurrentCamera = nullptr; }

private:
    Camera* m_CurrentCamera = nullptr;
    bool m_IsFirstStack = false;
};

// Stacks of camera instance ids in render order: stack i holds
// cameras[stackStarts[i] .. stackStarts[i + 1]) (the last one up to the end).
struct CameraStackList
{
    dynamic_array<int32_t> cameras{kMemRenderer};
    dynamic_array<uint32_t> stackStarts{kMemRenderer};

    uint64_t GetStackCount() const { return stackStarts.size(); }
    uint32_t GetStackEnd(uint64_t stack) const
    {
        return stack + 1 < stackStarts.size() ? stackStarts[stack + 1] : static_cast<uint32_t>(cameras.size());
    }
};
// Keeps enabled cameras only.
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, CameraStackList& stacks);
