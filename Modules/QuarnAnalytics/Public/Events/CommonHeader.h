#pragma once
// The application, user, session and platform identity that heads every
// upload and every configuration request. Optional members are left out
// when empty, zero or false.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_set.h"

class JSONWrite;

namespace QuarnEngine
{
namespace Analytics
{
struct SessionTagHash
{
    uint32_t operator()(const core::string& tag) const;
};

struct CommonHeader
{
    core::string appId;
    core::string userId;
    uint64_t sessionId = 0;
    uint64_t sessionCount = 0;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string platform;
    uint32_t platformId = 0;
    core::string cloudUserId;
    core::string cloudProjectId;
    core::string organizationId;
    core::string localProjectId;
    core::string buildGuid;
    core::string machineId;
    core::string deviceId;
    core::string hubSessionGuid;
    bool serviceDisabled = false;
    core::hash_set<core::string, SessionTagHash> sessionTags;
};

// The header's members into the writer's current object, in key order.
void WriteCommonHeader(CommonHeader& header, JSONWrite& writer);
// The header as compact JSON text.
void CommonHeaderToJson(CommonHeader& header, core::string& out);
} // namespace Analytics
} // namespace QuarnEngine
