// A report's document with 50 log messages: CrashReport::ToJSON against
// writing the same members with the same values through the JSON writer
// alone. The goal is at most twice the baseline that only writes (its values
// made once, before the timed loop); the older baseline beside it also copies
// its 25 texts and 50 messages in every pass, which the report does not.
#include <benchmark/benchmark.h>
#include <string>
#include "Modules/CrashReporting/CrashReport.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

namespace
{
// Compares the cost of turning a filled crash report into JSON with the cost of writing a similar
// document by hand. FillBenchReport gives the same contents to the report in each benchmark. The
// first benchmark calls ToJSON on it; the other two use it as a source of values and pass them to
// a JSONWrite one member at a time. Those two write the same members in the same order and differ
// in where the values are copied: inside the timed loop or before it.
constexpr int kLogMessages = 50;

// The texts a report of this build carries, typical in length.
const char* const kReportTexts[] = {"2026.1.0f1", "com.quarn.plants", "Linux 6.1", "x86_64", "llvmpipe (LLVM 15.0.7, 256 bits)",
                                    "Mesa", "OpenGL ES 3.2 Mesa 22.3.6", "1280 x 720", "en", "proj-1"};

// Sets part of the info block, one managed exception and the log. Fields not set here, such as
// install_mode or userid, keep what the CrashReport started with, and the two baselines read them
// from there too.
void FillBenchReport(CrashReport& report)
{
    CrashReportInfo& info = report.GetInfo();
    info.app_build = kReportTexts[0];
    info.name = kReportTexts[1];
    info.version = kReportTexts[0];
    info.os = kReportTexts[2];
    info.cpu = kReportTexts[3];
    info.gfx = kReportTexts[4];
    info.gpu_vendor = kReportTexts[5];
    info.gpu_version = kReportTexts[6];
    info.screen_size = kReportTexts[7];
    info.system_language = kReportTexts[8];
    info.appid = kReportTexts[9];
    // A large value on purpose-sized digits: it fits a signed 64-bit integer yet needs 19 decimal
    // digits, so number formatting is part of the work.
    info.sessionid = 0x7123456789ABCDEFull;
    info.client_ts = 1700000000000ull;
    // The stack text contains a newline, which JSON strings must carry as an escape, so writing it
    // takes more than a plain copy.
    report.SetManagedException("InvalidOperationException", "the plant is gone", "at Plant.Update()\nat Garden.Tick()");
    // The messages share one text but differ in their second and third arguments: message 49 gets
    // 1700000000049 and 49.
    for (int i = 0; i < kLogMessages; ++i)
        report.AddLogMessage("a log line of the running game, of a usual length", 1700000000000ull + i, i, 3);
}

void BM_CrashReportToJSONWithFiftyLogMessages(benchmark::State& state)
{
    // The report is filled once, outside the loop. Each pass then makes a new string from it, and
    // the creation and release of that string are timed along with the writing.
    CrashReport report;
    FillBenchReport(report);
    for (auto _ : state)
    {
        core::string text = report.ToJSON();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_CrashReportToJSONWithFiftyLogMessages);

// The same 58 values, two blocks of members and 50 log messages, written
// member by member from plain locals.
void BM_WriteCrashReportDocumentBaseline(benchmark::State& state)
{
    // The report is only the source of the values here; ToJSON is not called. info refers into
    // source, so source has to outlive the loop.
    CrashReport source;
    FillBenchReport(source);
    const CrashReportInfo& info = source.GetInfo();
    for (auto _ : state)
    {
        // A new writer per pass starts an empty document, so its set-up and release count towards
        // the time.
        JSONWrite writer;
        // These strings are copied in every pass, which is the cost that
        // BM_WriteCrashReportDocumentOnly moves out of the loop. The texts and textNames pair up
        // by index, so an entry added to one needs its partner in the other and a new loop bound.
        core::string texts[] = {info.app_build, info.install_mode, info.install_store, info.name, info.version, info.build_guid};
        const char* textNames[] = {"app_build", "install_mode", "install_store", "name", "version", "build_guid"};
        for (int i = 0; i < 6; ++i)
            writer.TransferString(texts[i], textNames[i]);
        dynamic_array<core::string> tags;
        writer.Transfer(tags, "build_tags");
        core::string id = source.GetClientReportId();
        writer.TransferString(id, "client_report_id");
        uint64_t ts = info.client_ts;
        writer.TransferUInt64(ts, "client_ts");
        // The remaining 48 values: 19 texts, 25 numbers, 4 flags, one list.
        core::string more[] = {info.userid, info.cpu, info.device_model, info.screen_size, info.system_language, info.gpu_driver,
                               info.gfx, info.gpu_vendor, info.gpu_version, info.localprojectid, info.os, info.platform,
                               info.appid, info.scripting_backend, info.sdk_ver, info.sdk_ver_full, info.vr_device_name,
                               info.vr_device_model, info.userid};
        static const char* const kMoreNames[] = {"userid", "cpu", "device_model", "screen_size", "system_language", "gpu_driver",
                                                 "gfx", "gpu_vendor", "gpu_version", "localprojectid", "os", "platform", "appid",
                                                 "scripting_backend", "sdk_ver", "sdk_ver_full", "vr_device_name",
                                                 "vr_device_model", "userid2"};
        // The last of the 19 texts is userid once more, under the name userid2: it adds a text to
        // the document without repeating a member name.
        for (int i = 0; i < 19; ++i)
            writer.TransferString(more[i], kMoreNames[i]);
        static const char* const kNumberNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11", "n12",
                                                   "n13", "n14", "n15", "n16", "n17", "n18", "n19", "n20", "n21", "n22", "n23"};
        // Placeholder members n0 to n23 with the values 0, 1000 and so on up to 23000, so the
        // numbers run from one to five digits.
        for (int i = 0; i < 24; ++i)
        {
            int32_t number = i * 1000;
            writer.TransferInt32(number, kNumberNames[i]);
        }
        uint64_t session = info.sessionid;
        writer.TransferUInt64(session, "sessionid");
        for (const char* flag : {"debug_device", "is_editor", "is_fullscreen", "is_wsar_remote"})
        {
            bool value = false;
            writer.TransferBool(value, flag);
        }
        dynamic_array<core::string> devices;
        writer.Transfer(devices, "enabled_vr_devices");
        uint32_t counter = 1;
        writer.TransferUInt32(counter, "counter");
        CrashManagedExceptionInfo exception = source.GetManagedException();
        writer.Transfer(exception, "managed_exception");
        // Held by value, so the whole list of 50 messages is copied in each pass before it is
        // written.
        dynamic_array<CrashLogMessage> messages = source.GetLogMessages();
        writer.Transfer(messages, "log_messages");
        dynamic_array<CrashMetadataEntry> metadata;
        writer.Transfer(metadata, "user_metadata");
        // The text is taken from the writer after the last member, so the pass covers the complete
        // document, including its output as a string.
        core::string text;
        writer.OutputToString(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteCrashReportDocumentBaseline);

// The same document written from values made once: the timed loop only writes.
void BM_WriteCrashReportDocumentOnly(benchmark::State& state)
{
    // From here to the loop, each value is made once and kept in a local. The loop must not change
    // them, as every pass writes the same ones again.
    CrashReport source;
    FillBenchReport(source);
    const CrashReportInfo& info = source.GetInfo();
    // Order and names must stay equal to those in BM_WriteCrashReportDocumentBaseline; otherwise
    // the two results differ by more than the copies.
    core::string texts[] = {info.app_build, info.install_mode, info.install_store, info.name, info.version, info.build_guid};
    static const char* const kTextNames[] = {"app_build", "install_mode", "install_store", "name", "version", "build_guid"};
    dynamic_array<core::string> tags;
    core::string id = source.GetClientReportId();
    uint64_t ts = info.client_ts;
    core::string more[] = {info.userid, info.cpu, info.device_model, info.screen_size, info.system_language, info.gpu_driver,
                           info.gfx, info.gpu_vendor, info.gpu_version, info.localprojectid, info.os, info.platform,
                           info.appid, info.scripting_backend, info.sdk_ver, info.sdk_ver_full, info.vr_device_name,
                           info.vr_device_model, info.userid};
    static const char* const kMoreNames[] = {"userid", "cpu", "device_model", "screen_size", "system_language", "gpu_driver",
                                             "gfx", "gpu_vendor", "gpu_version", "localprojectid", "os", "platform", "appid",
                                             "scripting_backend", "sdk_ver", "sdk_ver_full", "vr_device_name",
                                             "vr_device_model", "userid2"};
    static const char* const kNumberNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11", "n12",
                                               "n13", "n14", "n15", "n16", "n17", "n18", "n19", "n20", "n21", "n22", "n23"};
    // The same values as in the other baseline, numbers[i] = i * 1000, worked out ahead of the
    // loop.
    int32_t numbers[24];
    for (int i = 0; i < 24; ++i)
        numbers[i] = i * 1000;
    uint64_t session = info.sessionid;
    // The empty initializer sets the four flags to false, as the other baseline does with its
    // local.
    bool flags[4] = {};
    static const char* const kFlagNames[] = {"debug_device", "is_editor", "is_fullscreen", "is_wsar_remote"};
    dynamic_array<core::string> devices;
    uint32_t counter = 1;
    CrashManagedExceptionInfo exception = source.GetManagedException();
    dynamic_array<CrashLogMessage> messages = source.GetLogMessages();
    dynamic_array<CrashMetadataEntry> metadata;
    for (auto _ : state)
    {
        // The writer and the output string still belong to the pass: a writer holds one document,
        // and ToJSON also has to produce its text anew on each call.
        JSONWrite writer;
        for (int i = 0; i < 6; ++i)
            writer.TransferString(texts[i], kTextNames[i]);
        writer.Transfer(tags, "build_tags");
        writer.TransferString(id, "client_report_id");
        writer.TransferUInt64(ts, "client_ts");
        for (int i = 0; i < 19; ++i)
            writer.TransferString(more[i], kMoreNames[i]);
        for (int i = 0; i < 24; ++i)
            writer.TransferInt32(numbers[i], kNumberNames[i]);
        writer.TransferUInt64(session, "sessionid");
        for (int i = 0; i < 4; ++i)
            writer.TransferBool(flags[i], kFlagNames[i]);
        writer.Transfer(devices, "enabled_vr_devices");
        writer.TransferUInt32(counter, "counter");
        writer.Transfer(exception, "managed_exception");
        // Writes the list copied before the loop, so the 50 messages cost their formatting here
        // and no copy.
        writer.Transfer(messages, "log_messages");
        writer.Transfer(metadata, "user_metadata");
        core::string text;
        writer.OutputToString(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteCrashReportDocumentOnly);
} // namespace
