// A level of 10,000 objects (1,000 root game objects with four children each,
// every one with its transform) loaded in single mode, each load replacing the
// scene of the one before:
// - BM_LoadSceneSynchronous (the baseline): RuntimeSceneManager::LoadScene;
// - BM_LoadSceneAsyncPerFrame: LoadSceneAsync, then one UpdatePreloading per
//   frame until nothing is loading or queued (the unused-asset unload that a
//   single load queues is part of both). Its counter "longest_step_ms" is the
//   longest single UpdatePreloading of the run, "steps" the frames per load.
// "live_objects" after the run shows that the replaced scenes are gone.
// The level is written by the content builder into a temporary Data folder
// and mounted as the player mounts it.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tools/ContentBuilder/ContentBuilder.h"

namespace
{
// The level is sized so that one load has work for many frames, and the last factor of 2 below
// counts a game object and its transform: 1000 * (1 + 4) * 2 = 10000. The assertion makes a change
// of either count also change the figures quoted for this benchmark.
constexpr int kRoots = 1000;
constexpr int kChildrenPerRoot = 4;
constexpr int kLevelObjects = kRoots * (1 + kChildrenPerRoot) * 2;
static_assert(kLevelObjects == 10000);

// The name goes into the JSON text unescaped, so it must hold no quote or backslash; the callers
// pass only "Root" and "Child".
std::string GameObjectJson(int id, int transform, const std::string& name)
{
    return "{\"id\": " + std::to_string(id) + ", \"class\": \"GameObject\", \"fields\": {\"m_Component\": [{\"component\": {\"ref\": " +
           std::to_string(transform) + "}}], \"m_Name\": \"" + name + "\", \"m_IsActive\": 1}}";
}

std::string LevelJson()
{
    std::string text = "[";
    // Ids run from 1 without gaps, ten to a root: the first root takes 1 and its transform 2, its
    // children take the pairs 3/4, 5/6, 7/8 and 9/10, and the second root starts at 11. The last
    // id is 10000, equal to kLevelObjects.
    int next = 1;
    for (int root = 0; root < kRoots; ++root)
    {
        const int rootObject = next++;
        const int rootTransform = next++;
        std::string children;
        std::string childObjects;
        for (int child = 0; child < kChildrenPerRoot; ++child)
        {
            const int childObject = next++;
            const int childTransform = next++;
            // The parent lists its children by transform id, not by game object id: the first root
            // gets the references 4, 6, 8 and 10. Each child names the parent's transform as
            // m_Father in return, so both directions of the link must be kept in step.
            children += (child ? ", {\"ref\": " : "{\"ref\": ") + std::to_string(childTransform) + "}";
            childObjects += ",\n" + GameObjectJson(childObject, childTransform, "Child") + ",\n{\"id\": " + std::to_string(childTransform) +
                            ", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": {\"ref\": " + std::to_string(childObject) +
                            "}, \"m_Father\": {\"ref\": " + std::to_string(rootTransform) + "}}}";
        }
        // Only the first root goes without a leading comma. The child entries carry their own,
        // since they always follow their root's transform, so the list ends without a trailing
        // comma.
        text += (root ? ",\n" : "\n") + GameObjectJson(rootObject, rootTransform, "Root") + ",\n{\"id\": " + std::to_string(rootTransform) +
                ", \"class\": \"Transform\", \"fields\": {\"m_GameObject\": {\"ref\": " + std::to_string(rootObject) +
                "}, \"m_Children\": [" + children + "]}}" + childObjects;
    }
    return text + "\n]";
}

// The sources named here are the files the constructor below writes, and the names "level1" and
// "sharedassets1.assets" are what both benchmarks ask for. A rename has to be made in all three
// places.
const char* const kSceneLoadBenchManifest = R"({"files": [
    {"name": "globalgamemanagers"},
    {"name": "level1", "source": "level1.json"},
    {"name": "sharedassets1.assets", "source": "shared1.json"}]})";

// Console prints of every load ("UnloadTime", the unused files) go to /dev/null.
struct SceneLoadBenchWorld
{
    std::string folder;
    std::unique_ptr<PathNamePersistentManager> files;
    FILE* quiet = nullptr;
    // Stays false on every early return of the constructor, and the benchmarks then skip instead
    // of loading.
    bool ready = false;

    SceneLoadBenchWorld()
    {
        // A writable array, because mkdtemp replaces the X characters in place. If it fails,
        // folder stays empty and the destructor removes nothing.
        char pattern[] = "/tmp/quarn-scene-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before BuildContent reads the folder.
        std::ofstream(folder + "/" + kContentManifestName) << kSceneLoadBenchManifest;
        std::ofstream(folder + "/level1.json") << LevelJson();
        std::ofstream(folder + "/shared1.json") << R"([{"id": 1, "class": "PreloadData"}])";

        InitializeBaseObjectModule();
        if (!StartObjectModelClasses(nullptr))
            return;
        ContentBuildOptions options;
        options.contentFolder = folder;
        ContentBuildResult result;
        ContentError error;
        std::string writeError;
        if (!BuildContent(options, result, error) || !WriteDataFolder(result, folder + "/Data", writeError))
        {
            fprintf(stderr, "scene-load bench: the level was not built: %s%s\n", error.ToString().c_str(), writeError.c_str());
            return;
        }
        quiet = fopen("/dev/null", "w");
        // Taken before the redirection, so that the last line of the constructor can put the same
        // stream back.
        FILE* console = GetConsoleStream();
        if (quiet)
            SetConsoleStream(quiet);
        // The file system is replaced before the Data folder is installed; replacing it afterwards
        // would discard the one the folder was installed in.
        DestroyFileSystem();
        CreateFileSystem();
        ready = PlayerInstallDataFolder(core::string((folder + "/Data").c_str(), kMemFile));
        files = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(files.get());
        SetConsoleStream(console);
    }
    // By now each QuietConsole has put the earlier stream back, so the console no longer points at
    // the file closed here.
    ~SceneLoadBenchWorld()
    {
        if (quiet)
            fclose(quiet);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

SceneLoadBenchWorld& GetSceneLoadBenchWorld()
{
    // Built by whichever benchmark runs first and shared by both, outside their timed loops. A
    // failed build is not tried again.
    static SceneLoadBenchWorld world;
    return world;
}

// The caller owns a reference to the returned operation and must Release it.
LoadSceneOperation* StartLevelLoad()
{
    SceneLoadRequest request;
    request.loadMode = kLoadSceneSingle;
    return GetSceneManager().LoadSceneAsync("Assets/Scenes/level1.quarn", "level1", "sharedassets1.assets", GUID(), 1, request, nullptr);
}

// Prints of the loads go nowhere while the benchmark runs.
class QuietConsole
{
public:
    // The previous stream is read in the initializer, before the body replaces it. With a null
    // quiet nothing is redirected, and the destructor sets the stream that is already in place.
    explicit QuietConsole(FILE* quiet) : m_Previous(GetConsoleStream())
    {
        if (quiet)
            SetConsoleStream(quiet);
    }
    ~QuietConsole() { SetConsoleStream(m_Previous); }

private:
    FILE* m_Previous;
};

void BM_LoadSceneSynchronous(benchmark::State& state)
{
    SceneLoadBenchWorld& world = GetSceneLoadBenchWorld();
    if (!world.ready)
    {
        state.SkipWithError("the level could not be built or mounted");
        return;
    }
    QuietConsole quiet(world.quiet);
    for (auto _ : state)
    {
        SceneLoadRequest request;
        request.loadMode = kLoadSceneSingle;
        RuntimeScene* scene = GetSceneManager().LoadScene("Assets/Scenes/level1.quarn", "level1", "sharedassets1.assets", GUID(), 1, request);
        benchmark::DoNotOptimize(scene);
    }
    state.counters["objects"] = kLevelObjects;
    // The last level is still loaded here, so its 10,000 objects are part of the count. If
    // replaced scenes stayed alive, three loads would add 20,000 more.
    state.counters["live_objects"] = static_cast<double>(Object::GetLoadedObjectCount());
}

void BM_LoadSceneAsyncPerFrame(benchmark::State& state)
{
    SceneLoadBenchWorld& world = GetSceneLoadBenchWorld();
    if (!world.ready)
    {
        state.SkipWithError("the level could not be built or mounted");
        return;
    }
    QuietConsole quiet(world.quiet);
    PreloadManager& preload = GetPreloadManager();
    // A maximum over all iterations of this run, not an average: one slow step in one load sets
    // it.
    double longestStepMs = 0.0;
    uint64_t steps = 0;
    for (auto _ : state)
    {
        LoadSceneOperation* operation = StartLevelLoad();
        // The steps follow each other with no other frame work between them, so the time per
        // iteration is the cost of loading alone, not how long a player would wait.
        while (preload.IsLoadingOrQueued())
        {
            const auto begin = std::chrono::steady_clock::now();
            preload.UpdatePreloading();
            const double stepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            longestStepMs = stepMs > longestStepMs ? stepMs : longestStepMs;
            ++steps;
        }
        // Released only after the queue has run empty, and within the timed iteration.
        operation->Release();
    }
    state.counters["objects"] = kLevelObjects;
    state.counters["live_objects"] = static_cast<double>(Object::GetLoadedObjectCount());
    state.counters["longest_step_ms"] = longestStepMs;
    // kAvgIterations divides the sum by the iterations: 300 steps over 10 loads are reported as
    // 30.
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}

// Wall time, because the default is the main thread's CPU time, which would leave out waiting and
// work on other threads.
BENCHMARK(BM_LoadSceneSynchronous)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSceneAsyncPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
