// The crash-reporting module's records: the report's limits and its JSON
// document, and the log ring's slots, resizing and lock-free reads.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <rapidjson/document.h>
#include "Modules/CrashReporting/CrashReport.h"

namespace
{
// Each test fills a CrashReport or a CrashLogBuffer through its public calls and then reads the
// result back. Reports are read through their getters, or written with ToJSON, parsed again by
// ParseReport and compared member by member, where kValueMembers supplies the expected order.
// Rings are mostly read by copying them into a fresh report, which puts the texts in age order.
// The last test reads slots directly from a second thread while the main thread resizes the ring.
TEST(CrashReport, ThreadsFramesAndTextsStopAtTheirLimits)
{
    CrashReport* report = CreateCrashReport();
    EXPECT_FALSE(report->HasNativeCrash());
    EXPECT_FALSE(report->HasManagedException());
    // Fills the list exactly to its limit, so the next AddThread is the first one refused. The
    // size check after it shows that a refusal leaves the list as it was.
    for (size_t i = 0; i < kCrashReportMaxThreads; ++i)
        ASSERT_TRUE(report->AddThread(CrashThreadInfo()));
    EXPECT_FALSE(report->AddThread(CrashThreadInfo()));
    EXPECT_EQ(report->GetNativeCrash().threads.size(), kCrashReportMaxThreads);
    DestroyCrashReport(report);

    CrashReport limits;
    CrashThreadInfo thread;
    // A thread with too many frames is still accepted: AddThread cuts its frame list to the limit
    // instead of refusing it.
    thread.frames.resize(kCrashReportMaxFrames + 5);
    ASSERT_TRUE(limits.AddThread(std::move(thread)));
    EXPECT_EQ(limits.GetNativeCrash().threads[0].frames.size(), kCrashReportMaxFrames);

    // Longer than both text limits, so one string exercises both cuts: the message ends at 1024
    // bytes and the stack trace at 65535.
    const std::string longText(70000, 'x');
    limits.SetManagedException("T", longText.c_str(), longText.c_str());
    EXPECT_EQ(limits.GetManagedException().message.size(), kCrashLogMessageMaxBytes);
    EXPECT_EQ(limits.GetManagedException().stack_trace.size(), kCrashStackTraceMaxBytes);
    limits.AddLogMessage(longText.c_str(), 1, 2, 3);
    // A null text still makes an entry, with an empty message, which is why two messages are
    // expected.
    limits.AddLogMessage(nullptr, 0, 0, 0);
    ASSERT_EQ(limits.GetLogMessages().size(), 2u);
    EXPECT_EQ(limits.GetLogMessages()[0].message.size(), kCrashLogMessageMaxBytes);
    EXPECT_TRUE(limits.GetLogMessages()[1].message.empty());
    limits.ClearLogMessages();
    EXPECT_TRUE(limits.GetLogMessages().empty());
}

TEST(CrashReport, TheLogRingWrapsAtItsLastSlot)
{
    CrashLogBuffer ring;
    EXPECT_EQ(ring.GetCapacity(), CrashLogBuffer::kInitialSlots);
    // With three slots, two adds leave the position at 2 and the ring unwrapped. The third add
    // fills the last slot, which returns the position to 0 and marks the ring wrapped although
    // nothing has been overwritten yet.
    CrashLogBuffer small(3);
    CrashLogMessage entry;
    for (int i = 0; i < 2; ++i)
        small.Add(entry);
    EXPECT_FALSE(small.IsWrapped());
    EXPECT_EQ(small.GetWritePosition(), 2);
    small.Add(entry);
    EXPECT_TRUE(small.IsWrapped());
    EXPECT_EQ(small.GetWritePosition(), 0);
    // With no slots there is nowhere to write, so Add has to drop the entry without moving the
    // position or marking a wrap.
    CrashLogBuffer none(0);
    none.Add(entry);
    EXPECT_FALSE(none.IsWrapped());
}

// The document's member names at the top level, in order.
std::vector<std::string> MemberNames(const rapidjson::Value& object)
{
    std::vector<std::string> names;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        names.push_back(member->name.GetString());
    return names;
}

// Parses by pointer and length. The parser copies strings into the document's own allocator, so
// the returned document outlives the local text. A parse error is recorded without stopping the
// test.
rapidjson::Document ParseReport(const CrashReport& report)
{
    const core::string text = report.ToJSON();
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    EXPECT_FALSE(document.HasParseError()) << text.c_str();
    return document;
}

// The order matters: tests compare this whole list with the parsed names, so adding, removing or
// moving a member in ToJSON means changing it here too.
const std::vector<std::string> kValueMembers = {
    "app_build", "install_mode", "install_store", "name", "version", "build_guid", "build_tags", "client_report_id",
    "client_ts", "userid", "debug_device", "cpu", "cpu_count", "cpu_freq", "device_info_flags", "device_model",
    "device_ram", "screen_size", "screen_dpi", "refresh_rate", "sensor_flags", "system_language", "device_type",
    "device_vram", "enabled_vr_devices", "gpu_api", "gpu_caps", "gpu_copy_texture_support", "gpu_device_id",
    "gpu_vendor_id", "gpu_driver", "gpu_max_cubemap_size", "gpu_max_texture_size", "gfx", "gpu_render_texture_support",
    "gpu_shader_caps", "gpu_supported_render_target_count", "gpu_texture_format_support", "gpu_vendor", "gpu_version",
    "is_editor", "is_fullscreen", "is_wsar_remote", "is_ar_app", "localprojectid", "os_family", "os", "platform",
    "platformid", "appid", "screen_orientation", "scripting_backend", "sessionid", "sdk_ver", "sdk_ver_full",
    "vr_device_name", "vr_device_model", "counter"};

TEST(CrashReport, ADocumentWithoutBlocksHasTheFiftyEightValuesAndBothListsCompact)
{
    CrashReport report;
    // The top bit is set and the low bits are too fine for a double of this size, so the exact
    // comparison fails if the number is written as signed or as floating point.
    report.GetInfo().sessionid = 0x8000000000000005ull;
    report.GetInfo().client_ts = 1700000000123ull;
    const core::string text = report.ToJSON();
    // Line breaks, tabs and a space after a member's colon are the marks of pretty printing; none
    // may appear.
    EXPECT_EQ(std::string(text.c_str()).find_first_of("\n\t"), std::string::npos) << "compact";
    EXPECT_EQ(std::string(text.c_str()).find("\": "), std::string::npos) << "compact";
    const rapidjson::Document document = ParseReport(report);
    // Only the two lists follow the values. The managed_exception and native_crash blocks are left
    // out altogether when the report has neither, not written as null.
    std::vector<std::string> expected = kValueMembers;
    expected.push_back("log_messages");
    expected.push_back("user_metadata");
    EXPECT_EQ(MemberNames(document), expected);
    for (const char* list : {"build_tags", "enabled_vr_devices", "log_messages", "user_metadata"})
    {
        ASSERT_TRUE(document[list].IsArray()) << list;
        EXPECT_EQ(document[list].Size(), 0u) << list;
    }
    ASSERT_TRUE(document["sessionid"].IsUint64());
    EXPECT_EQ(document["sessionid"].GetUint64(), 0x8000000000000005ull);
    EXPECT_EQ(document["client_ts"].GetUint64(), 1700000000123ull);
    EXPECT_EQ(document["counter"].GetUint(), 1u);
    // The id is expected as 32 lower-case hexadecimal digits without separators.
    const std::string id = document["client_report_id"].GetString();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_TRUE(document["is_editor"].IsBool());
    EXPECT_TRUE(document["cpu_count"].IsInt());
}

TEST(CrashReport, BlocksListsAndTheirLimitsKeepTheirOrder)
{
    CrashReport report;
    // Both texts exceed their limits, 5000 against 1024 and 70000 against 65535, so the document
    // shows the cut versions.
    report.SetManagedException("InvalidOperationException", std::string(5000, 'm').c_str(), std::string(70000, 's').c_str());
    report.SetNativeCrash(true);
    report.GetNativeCrash().signal_name = "SIGSEGV";
    report.GetNativeCrash().signal_address = 0xFFFFFFFFFFFFFF00ull;
    CrashThreadInfo deep;
    deep.number = 7;
    deep.crashed = true;
    // Above the frame limit; 2048 of the 3000 frames reach the document.
    deep.frames.resize(3000);
    // Above the signed 64-bit range, so it survives only as an unsigned number.
    deep.frames[0].absolute_pc = 0xFFFFFFFFFFFFFFF0ull;
    deep.frames[0].image_name = "quarn-player";
    ASSERT_TRUE(report.AddThread(std::move(deep)));
    // Starts at 1 because the deep thread already holds index 0. Of the 1500 threads offered, 1024
    // are kept; results go unchecked because the later calls are refused.
    for (int i = 1; i < 1500; ++i)
        report.AddThread(CrashThreadInfo());
    report.AddLogMessage("a line", 1700000000000ull, 42, 2);
    report.AddMetadata("zone", "b");
    report.GetInfo().build_tags.push_back(core::string("beta"));

    const rapidjson::Document document = ParseReport(report);
    std::vector<std::string> expected = kValueMembers;
    for (const char* name : {"managed_exception", "native_crash", "log_messages", "user_metadata"})
        expected.push_back(name);
    EXPECT_EQ(MemberNames(document), expected);
    EXPECT_EQ(MemberNames(document["managed_exception"]), (std::vector<std::string>{"type", "message", "stack_trace"}));
    // The limits are spelled out as numbers here, not taken from the constants, so changing a
    // constant also shows up as a change of the document.
    EXPECT_EQ(std::string(document["managed_exception"]["message"].GetString()), std::string(1024, 'm'));
    EXPECT_EQ(document["managed_exception"]["stack_trace"].GetStringLength(), 65535u);
    const rapidjson::Value& crash = document["native_crash"];
    EXPECT_EQ(MemberNames(crash), (std::vector<std::string>{"signal_name", "signal_code", "signal_address", "signal_pc", "threads"}));
    EXPECT_EQ(crash["signal_address"].GetUint64(), 0xFFFFFFFFFFFFFF00ull);
    ASSERT_EQ(crash["threads"].Size(), 1024u);
    const rapidjson::Value& thread = crash["threads"][0];
    EXPECT_EQ(MemberNames(thread), (std::vector<std::string>{"number", "name", "crashed", "frames"}));
    EXPECT_EQ(thread["number"].GetUint(), 7u);
    EXPECT_TRUE(thread["crashed"].GetBool());
    ASSERT_EQ(thread["frames"].Size(), 2048u);
    const rapidjson::Value& frame = thread["frames"][0];
    EXPECT_EQ(MemberNames(frame), (std::vector<std::string>{"image_uuid", "image_name", "image_base_address", "pdb_name", "is_user_image",
                                                           "absolute_pc", "relative_pc", "managed", "managed_frame_desc"}));
    ASSERT_TRUE(frame["absolute_pc"].IsUint64()) << "a number, never a text";
    EXPECT_EQ(frame["absolute_pc"].GetUint64(), 0xFFFFFFFFFFFFFFF0ull);
    EXPECT_STREQ(frame["image_name"].GetString(), "quarn-player");
    const rapidjson::Value& line = document["log_messages"][0];
    EXPECT_EQ(MemberNames(line), (std::vector<std::string>{"message", "ts", "frame", "type"}));
    EXPECT_EQ(line["ts"].GetUint64(), 1700000000000ull);
    EXPECT_EQ(line["frame"].GetInt(), 42);
    EXPECT_EQ(line["type"].GetInt(), 2);
    EXPECT_EQ(MemberNames(document["user_metadata"][0]), (std::vector<std::string>{"key", "value"}));
    EXPECT_STREQ(document["build_tags"][0].GetString(), "beta");
}

TEST(CrashReport, CopiesKeepTheReportIdAndANewReportGetsANewOne)
{
    CrashReport first;
    CrashReport copy = first;
    // Moves from the copy and not from the first report, which stays intact for the comparisons
    // below.
    CrashReport moved = std::move(copy);
    CrashReport second;
    EXPECT_EQ(moved.GetClientReportId(), first.GetClientReportId());
    EXPECT_NE(second.GetClientReportId(), first.GetClientReportId());
    EXPECT_EQ(std::string(ParseReport(moved)["client_report_id"].GetString()), first.GetClientReportId().c_str());
}

// Reads the ring the way a report does: CopyMessagesTo appends the held messages to an empty
// report, oldest first, whatever slot each of them sits in.
std::vector<std::string> RingTexts(const CrashLogBuffer& ring)
{
    CrashReport report;
    ring.CopyMessagesTo(report);
    std::vector<std::string> texts;
    for (const CrashLogMessage& message : report.GetLogMessages())
        texts.push_back(message.message.c_str());
    return texts;
}

TEST(CrashReport, ResizingTheRingKeepsTheNewestMessagesInPlace)
{
    CrashLogBuffer ring;
    // The second argument is the text's length in bytes without its terminator.
    for (const char* text : {"1", "2", "3", "4"})
        ring.Add(text, 1, 0, 0, 3);
    // Four messages into three slots: "1" is dropped, and the other three fill the ring exactly,
    // so it counts as wrapped with the next write at slot 0.
    ring.Resize(3);
    EXPECT_EQ(RingTexts(ring), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_TRUE(ring.IsWrapped()) << "full";
    EXPECT_EQ(ring.GetWritePosition(), 0);
    // Growing leaves three messages in ten slots, so the ring is no longer full and writing goes
    // on at slot 3, directly after "4".
    ring.Resize(10);
    EXPECT_FALSE(ring.IsWrapped());
    EXPECT_EQ(ring.GetWritePosition(), 3);
    ring.Add("5", 1, 0, 0, 3);
    EXPECT_EQ(RingTexts(ring), (std::vector<std::string>{"2", "3", "4", "5"}));

    // Wrapped and then shrunk below what it holds; 60 is cut to 50.
    CrashLogBuffer small(3);
    // "d" and "e" overwrite slots 0 and 1, leaving the slots as d, e, c with the write position at
    // 2. Reading from that position gives c, d, e.
    for (const char* text : {"a", "b", "c", "d", "e"})
        small.Add(text, 1, 0, 0, 3);
    EXPECT_EQ(RingTexts(small), (std::vector<std::string>{"c", "d", "e"}));
    small.Resize(2);
    EXPECT_EQ(RingTexts(small), (std::vector<std::string>{"d", "e"}));
    small.Resize(60);
    EXPECT_EQ(small.GetCapacity(), CrashLogBuffer::kMaxSlots);
    // The two messages held plus 48 new ones make exactly 50, so the ring fills without
    // overwriting and "d" is still the oldest.
    for (int i = 0; i < 48; ++i)
        small.Add("x", 1, 0, 0, 3);
    EXPECT_TRUE(small.IsWrapped());
    EXPECT_EQ(RingTexts(small).front(), "d");
    // Resizing to zero drops what was held and leaves a ring that ignores later adds.
    small.Resize(0);
    EXPECT_TRUE(RingTexts(small).empty());
    EXPECT_FALSE(small.IsWrapped());
    small.Add("y", 1, 0, 0, 3);
    EXPECT_TRUE(RingTexts(small).empty());

    CrashLogBuffer cut(1);
    const std::string longText(3000, 'z');
    cut.Add(longText.c_str(), longText.size(), 0, 0, 3);
    // Looks at the slot itself, which shows that Add makes the cut and not the later copy into a
    // report.
    EXPECT_EQ(cut.GetSlot(0).size, kCrashLogMessageMaxBytes);
}

// The crash handler reads the ring without a lock while the ring is resized:
// no stored text changes under it and every slot it reaches is in bounds.
TEST(CrashReport, TheRingReadsWholeSlotsWhileItIsResized)
{
    CrashLogBuffer ring(CrashLogBuffer::kMaxSlots);
    // Gives every slot the same four bytes, so whatever message a resize puts in a slot, a reader
    // seeing anything else has met a half-written one.
    for (uint32_t i = 0; i < CrashLogBuffer::kMaxSlots; ++i)
        ring.Add("line", 4, i, 0, 3);
    std::atomic<bool> stop{false};
    // The reader only counts mismatches; the main thread checks the total once the reader has been
    // joined.
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            const uint32_t count = ring.GetCapacity();
            // The capacity may change during the pass, so it is read once, and the second bound
            // keeps the index inside the largest table.
            for (uint32_t i = 0; i < count && i < CrashLogBuffer::kMaxSlots; ++i)
            {
                const CrashLogSlot& slot = ring.GetSlot(i);
                if (slot.size != 4 || std::memcmp(slot.message, "line", 4) != 0)
                    torn.fetch_add(1);
            }
        }
    });
    // The sizes climb from 1 to 50 and fall back to 1, four times over. After a drop to 1 the ring
    // grows again without new adds, so slots that hold no current message must also keep their old
    // bytes for the reader.
    for (int round = 0; round < 200; ++round)
        ring.Resize(static_cast<uint32_t>(1 + round % CrashLogBuffer::kMaxSlots));
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
} // namespace
