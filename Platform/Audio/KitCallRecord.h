#pragma once
// A record of the calls that build and change the kit's mix tree, for tests
// of the kit's callers: while a recorder is installed, each such call appends
// one line ("ChannelGroup.AddDSP Master VUFader") before it does its work,
// and a call whose line starts with a scripted failure answers that result
// and does nothing. Main thread only; without a recorder nothing is built.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Audio/KitTypes.h"

struct KitCallRecorder
{
    std::vector<std::string> calls;
    // {line prefix, result}: the first that matches a call answers for it.
    std::vector<std::pair<std::string, KitResult>> failures;

    // Lines starting with the prefix.
    size_t Count(const std::string& prefix) const;
    // The lines starting with the prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;
};

void SetKitCallRecorder(KitCallRecorder* recorder);
KitCallRecorder* GetKitCallRecorder();

// The kit's side: records "call detail" and answers the scripted failure, else kKitOK.
KitResult RecordKitCall(KitCallRecorder& recorder, const char* call, std::string detail);

// Builds the detail only while a recorder is installed.
template <class Detail>
KitResult RecordKitCallIfRecording(const char* call, Detail&& detail)
{
    KitCallRecorder* recorder = GetKitCallRecorder();
    return recorder ? RecordKitCall(*recorder, call, std::forward<Detail>(detail)()) : kKitOK;
}

// Numbers as the lines show them ("%g").
std::string KitCallNumber(double value);
