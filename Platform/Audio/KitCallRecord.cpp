/*
 * Keeps the installed recorder and turns each reported kit call into a text line, which is checked
 * against the scripted failures, stored, and later counted or fetched by prefix.
 */
#include "Platform/Audio/KitCallRecord.h"
#include <cstdio>

namespace KitCallRecordDetail
{
KitCallRecorder* gRecorder = nullptr;

bool StartsWith(const std::string& line, const std::string& prefix)
{
    // A line shorter than the prefix compares unequal, and an empty prefix matches every line.
    return line.compare(0, prefix.size(), prefix) == 0;
}
} // namespace KitCallRecordDetail

size_t KitCallRecorder::Count(const std::string& prefix) const
{
    size_t count = 0;
    for (const std::string& line : calls)
        count += KitCallRecordDetail::StartsWith(line, prefix) ? 1 : 0;
    return count;
}

std::vector<std::string> KitCallRecorder::Matching(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : calls)
        if (KitCallRecordDetail::StartsWith(line, prefix))
            lines.push_back(line);
    return lines;
}

void SetKitCallRecorder(KitCallRecorder* recorder)
{
    // Only the pointer is kept, so the recorder must stay alive while installed; null ends
    // recording.
    KitCallRecordDetail::gRecorder = recorder;
}

KitCallRecorder* GetKitCallRecorder()
{
    return KitCallRecordDetail::gRecorder;
}

KitResult RecordKitCall(KitCallRecorder& recorder, const char* call, std::string detail)
{
    std::string line = call;
    if (!detail.empty())
        line += " " + detail;
    KitResult result = kKitOK;
    // Entries are not used up, so one can fail many calls; a failed call is still recorded below.
    for (const auto& [prefix, failure] : recorder.failures)
        if (KitCallRecordDetail::StartsWith(line, prefix))
        {
            result = failure;
            break;
        }
    recorder.calls.push_back(std::move(line));
    return result;
}

std::string KitCallNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
