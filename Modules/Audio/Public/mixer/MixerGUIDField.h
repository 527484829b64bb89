#pragma once
// A GUID as the mixer's assets store it: four words "data[0]".."data[3]".
#include "Runtime/Utilities/GUID.h"

namespace audio::mixer
{
struct MixerGUIDField
{
    GUID& guid;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};
} // namespace audio::mixer
