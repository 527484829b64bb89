// The player over a copy of the build's Data folder with one XR plug-in
// manifest: its discovery is printed and the picture is the same as without.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/Classes/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" stands
// twice in "aaaa" but once in "aaa". The part must not be empty, or the search would never
// advance.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(XRSubsystemsPlayer, AProbeManifestIsDiscoveredAndTheFrameIsTheSameAsWithoutIt)
{
    const char* player = std::getenv("QUARN_PLAYER");
    const char* data = std::getenv("QUARN_PLAYER_DATA");
    if (!player || !data)
        GTEST_SKIP() << "QUARN_PLAYER and QUARN_PLAYER_DATA name the built player and its Data folder";
    // mkdtemp writes the folder's real name over the six X's, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/quarn-xr-player-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path copy = root / "bundle" / "Data";
    // Only the parent is made here, because fs::copy creates the last level itself. Pictures and
    // logs go into root, outside the bundle that the player reads.
    fs::create_directories(copy.parent_path());
    fs::copy(data, copy, fs::copy_options::recursive);
    const fs::path probe = copy / "QuarnSubsystems" / "probe";
    fs::create_directories(probe);
    // The stream is a temporary, so the manifest is flushed and closed at the end of this
    // statement, before the player starts.
    std::ofstream(probe / "QuarnSubsystemsManifest.json")
        << R"({"name": "Probe", "version": "1", "libraryName": "Probe", "displays": [{"id": "probe-display"}], "inputs": [{"id": "probe-input"}]})";

    const std::string withPicture = (root / "with.png").string(), withoutPicture = (root / "without.png").string();
    // The search's start-up line shows with -v.
    const PlayerChildRun with = SpawnPlayerChild(player, {"-v", "--seed", "1", "--frames", "31", "--screenshot-at", "30", withPicture, copy.string()},
                                                 (root / "with.out").string());
    // The same bundle without the folder: the bundle's own files beside Data decide the picture too.
    fs::remove_all(copy / "QuarnSubsystems");
    const PlayerChildRun without = SpawnPlayerChild(player, {"-v", "--seed", "1", "--frames", "31", "--screenshot-at", "30", withoutPicture, copy.string()},
                                                    (root / "without.out").string());
    EXPECT_EQ(with.status, 0) << with.output << with.errors;
    EXPECT_EQ(without.status, 0) << without.output << without.errors;

    // The file is gone by now; only its path's text is needed, to compare with the first run's
    // output.
    const std::string manifest = (probe / "QuarnSubsystemsManifest.json").string();
    EXPECT_EQ(Occurrences(without.output, "[XR] Discovering subsystems at path "), 1u) << without.output;
    // The line feed ends the match, so a longer path beginning with this one would not count.
    EXPECT_EQ(Occurrences(with.output, "[XR] Discovering subsystems at path " + (copy / "QuarnSubsystems").string() + "\n"), 1u) << with.output;
    EXPECT_EQ(Occurrences(with.output, "[XR] 1 'displays' descriptors matched in " + manifest + "\n"), 1u) << with.output;
    EXPECT_EQ(Occurrences(with.output, "[XR] 1 'inputs' descriptors matched in " + manifest + "\n"), 1u) << with.output;
    EXPECT_EQ(Occurrences(with.output, "[XR] No descriptors matched for  "), 10u) << with.output;
    EXPECT_EQ(Occurrences(without.output, "descriptors matched"), 0u) << without.output;
    // Without this check two empty reads would compare equal and the next expectation would pass.
    const std::string picture = ReadWholeFile(withPicture);
    EXPECT_FALSE(picture.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both pictures.
    EXPECT_TRUE(picture == ReadWholeFile(withoutPicture)) << "the frame does not change";
    fs::remove_all(root);
}
} // namespace
