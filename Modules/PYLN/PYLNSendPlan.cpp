#include "Modules/PYLN/PYLNSendPlan.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNLog.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNSendPlan";
constexpr uint32_t kPacketOverhead = 38;
constexpr uint32_t kMaxFragmentCount = 128;

PYLNSendPlan Refuse(NetworkError error)
{
    PYLNSendPlan plan;
    plan.error = error;
    plan.fragmentCount = 0;
    return plan;
}
} // namespace

PYLNSendPlan PYLNPlanSend(const PYLNSendChannel& channel, uint32_t length, uint32_t freePlaces)
{
    const uint32_t base = channel.packetSize > kPacketOverhead ? channel.packetSize - kPacketOverhead : 0;
    if (!(channel.qosFlags & kQosFragmented))
    {
        uint32_t limit = base;
        if (channel.inSharedOrderGroup)
            limit += (channel.qosFlags & kQosReliable) ? 1 : 3;
        if (length > limit || length >= 0x8000)
        {
            PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__,
                    "Channel {%d} for connection {%d} does not support fragmented messages; MTU: {%d}, message length: {%d}, max length {%d} ",
                    int32_t(channel.channelId), int32_t(channel.connectionId), int32_t(channel.packetSize), int32_t(length), int32_t(base));
            return Refuse(NetworkError::MessageTooLong);
        }
        if (freePlaces == 0)
            return Refuse(NetworkError::NoResources);
        PYLNSendPlan plan;
        plan.fragmentSize = plan.lastFragmentSize = length;
        return plan;
    }
    // The count is checked whole: one taken modulo 256 would cut the message.
    const uint32_t fragmentSize = channel.fragmentSize ? channel.fragmentSize : 1u;
    const uint32_t count = (length + fragmentSize - 1) / fragmentSize;
    if (count > channel.maxSentMessageQueueSize)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "Number of fragments {%d} is greater than maximum allowed {%d}", int32_t(count),
                int32_t(channel.maxSentMessageQueueSize));
        return Refuse(NetworkError::MessageTooLong);
    }
    if (freePlaces < count || count > kMaxFragmentCount)
    {
        PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "no free events for long message in the pool");
        return Refuse(NetworkError::NoResources);
    }
    PYLNSendPlan plan;
    plan.fragmentCount = count;
    plan.fragmentSize = fragmentSize;
    plan.lastFragmentSize = length - (count - 1) * fragmentSize;
    return plan;
}
