// A host's intake on arbitrary datagrams: byte 0 and 1 give the host's
// highest connection index, the rest is the datagram. A packet routed to a
// connection must name one the table holds, and nothing may be read outside
// the datagram.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/PYLN/PYLNIntake.h"
#include "Runtime/Utilities/LogAssert.h"
#include "fuzz/Support/ExactSizeBuffer.h"
#include "fuzz/Support/SilentConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || !SilenceConsole())
        return 0;
    const uint16_t highest = uint16_t(data[0] << 8 | data[1]);
    const ExactSizeBuffer packet(size - 2, data + 2);
    const PYLNIntakeDecision decision = PYLNClassifyIntake(packet.Data(), packet.Size(), highest);
    switch (decision.route)
    {
        case PYLNIntakeRoute::kUserPacket:
        case PYLNIntakeRoute::kConnectionSystemPacket:
        case PYLNIntakeRoute::kRelayConnectionAnswer:
            if (decision.connectionId == 0 || decision.connectionId > highest)
                abort();
            break;
        default:
            if (decision.connectionId != 0)
                abort();
            break;
    }
    return 0;
}
