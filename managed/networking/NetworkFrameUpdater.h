#pragma once
// The hidden component that drives the high-level layer once per frame: its
// update runs the server core's update, every client's pump and the network
// manager's scene-load poll, in that order.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkFrameUpdater : KavexBehaviour
{
    // Added to the hide flags of the updater's game object: hidden, not
    // saved, not editable, kept when assets are unloaded.
    static constexpr int32_t kHideFlags = 0x3D;
    static constexpr const char* kObjectName = "NetworkFrameUpdater";

    void Update();
    // A new hidden game object carrying the updater.
    static NetworkFrameUpdater* Create();
};
} // namespace QuarnEngine::Networking
