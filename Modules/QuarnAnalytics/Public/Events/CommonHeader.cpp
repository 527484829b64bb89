/*
 * Writes the identity header as JSON and hashes the session tags for their set. CommonHeaderToJson
 * gives the header a writer and a text of its own, while WriteCommonHeader can also add the
 * members to an object another caller has begun.
 */
#include "Modules/QuarnAnalytics/Public/Events/CommonHeader.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Utilities/CityHash.h"

namespace QuarnEngine
{
namespace Analytics
{
// Folds the 64-bit hash to 32 bits by XOR of its halves, so the upper half still counts:
// 0x0000000100000002 gives 1 ^ 2 = 3.
uint32_t SessionTagHash::operator()(const core::string& tag) const
{
    const uint64_t hash = CityHash64(tag.c_str(), tag.size());
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The application, user and session ids, the SDK version and both platform members are written
// even when empty or zero; the other members depend on a test.
void WriteCommonHeader(CommonHeader& header, JSONWrite& writer)
{
    writer.TransferString(header.appId, "appid");
    writer.TransferString(header.userId, "userid");
    writer.TransferUInt64(header.sessionId, "sessionid");
    if (header.sessionCount != 0)
        writer.TransferUInt64(header.sessionCount, "session_count");
    writer.TransferString(header.sdkVersion, "sdk_ver");
    if (header.debugDevice)
        writer.TransferBool(header.debugDevice, "debug_device");
    writer.TransferString(header.platform, "platform");
    writer.TransferUInt32(header.platformId, "platformid");
    WriteStringIfNotEmpty(writer, header.cloudUserId, "clouduserid");
    WriteStringIfNotEmpty(writer, header.cloudProjectId, "cloudprojectid");
    WriteStringIfNotEmpty(writer, header.organizationId, "organizationid");
    WriteStringIfNotEmpty(writer, header.localProjectId, "localprojectid");
    WriteStringIfNotEmpty(writer, header.buildGuid, "build_guid");
    WriteStringIfNotEmpty(writer, header.machineId, "machineid");
    WriteStringIfNotEmpty(writer, header.deviceId, "deviceid");
    WriteStringIfNotEmpty(writer, header.hubSessionGuid, "hub_session_guid");
    if (header.serviceDisabled)
        writer.TransferBool(header.serviceDisabled, "service_disabled");
    // The tags come last and this return skips them, so a new header member has to go above it.
    if (header.sessionTags.empty())
        return;
    JSONValue* parent = writer.BeginField("session_tags", 0);
    writer.SetCurrentArray(header.sessionTags.size());
    for (const core::string& tag : header.sessionTags)
    {
        // Elements of the set are const, but the writer takes a string it may modify, hence the
        // copy. The tags follow the set's iteration order, which is not the order they were added
        // in.
        core::string text = tag;
        writer.TransferString(text, "data");
    }
    writer.EndField(parent);
}

void CommonHeaderToJson(CommonHeader& header, core::string& out)
{
    JSONWrite writer;
    WriteCommonHeader(header, writer);
    out.clear();
    writer.OutputToString(out);
}
} // namespace Analytics
} // namespace QuarnEngine
