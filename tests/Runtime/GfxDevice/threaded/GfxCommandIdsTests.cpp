/*
 * Checks the table that says under which client state an operation is written as a command, and
 * the rule that applies it. The first test reads table entries by number; the second runs the rule
 * over four client states, each made of two flags, and then over the whole id range.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/threaded/GfxCommandIds.h"

namespace
{
TEST(GfxCommandIds, IdsOutsideTheTableAreNoCommands)
{
    // Besides -1, these are numbers close to valid ones, such as 10130 just before 10131, so a
    // plain range check would not be enough.
    for (int32_t id : {10000, 10044, 10050, 10100, 10130, 10191, 10219, -1})
        EXPECT_FALSE(IsGfxCommandId(id)) << id;
    struct Case
    {
        int32_t id;
        GfxRecordedWhile recordedWhile;
    };
    // Numbers are used here instead of the enum names, so a shifted enum value shows up as a wrong
    // entry.
    const Case cases[] = {{10001, kGfxRecordSerializing}, {10034, kGfxRecordEither}, {10131, kGfxRecordThreaded},
                          {10123, kGfxRecordAlways}, {10137, kGfxRecordAlways}, {10214, kGfxRecordSerializing},
                          {10215, kGfxRecordSerializing}, {10216, kGfxRecordEither}, {10217, kGfxRecordSerializing},
                          {10218, kGfxRecordSerializing}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGfxCommandRecordedWhile(c.id), c.recordedWhile) << c.id;
}
// Representative operations of each kind against the client's states.
TEST(GfxCommandIds, TheGatingRuleSaysWhichOperationsWriteACommand)
{
    struct ClientState
    {
        const char* name;
        bool writeCommands;
        bool hasWorkerThread;
    };
    // The flags are writeCommands and then hasWorkerThread; the four states are their four
    // combinations.
    const ClientState kThreaded{"threaded", true, true};
    const ClientState kMainHoldsDevice{"main thread holds the device", false, true};
    const ClientState kRecordingWithoutWorker{"recording without a worker", true, false};
    const ClientState kNonThreaded{"mode 1", false, false};
    struct Case
    {
        GfxCommandId id;
        ClientState state;
        bool written;
    };
    // Read by operation, Clear follows writeCommands, DrawBuffers follows hasWorkerThread, and
    // SetTextureParams needs either one. EndThreadedRecording is written even with both off.
    const Case cases[] = {
        {kGfxCmd_Clear, kThreaded, true},
        {kGfxCmd_Clear, kMainHoldsDevice, false},
        {kGfxCmd_Clear, kRecordingWithoutWorker, true},
        {kGfxCmd_Clear, kNonThreaded, false},
        {kGfxCmd_DrawBuffers, kThreaded, true},
        {kGfxCmd_DrawBuffers, kMainHoldsDevice, true},
        {kGfxCmd_DrawBuffers, kRecordingWithoutWorker, false},
        {kGfxCmd_DrawBuffers, kNonThreaded, false},
        {kGfxCmd_SetTextureParams, kThreaded, true},
        {kGfxCmd_SetTextureParams, kMainHoldsDevice, true},
        {kGfxCmd_SetTextureParams, kRecordingWithoutWorker, true},
        {kGfxCmd_SetTextureParams, kNonThreaded, false},
        {kGfxCmd_EndThreadedRecording, kNonThreaded, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGfxCommandWritten(c.id, c.state.writeCommands, c.state.hasWorkerThread), c.written)
            << c.id << " " << c.state.name;
    // In mode 1 no device operation writes anything.
    for (int32_t id = kGfxCommandIdFirst; id <= kGfxCommandIdLast; ++id)
    {
        // With both flags false, only the entries marked kGfxRecordAlways may come out as written.
        const bool written = IsGfxCommandWritten(id, false, false);
        EXPECT_EQ(written, GetGfxCommandRecordedWhile(id) == kGfxRecordAlways) << id;
    }
}
} // namespace
