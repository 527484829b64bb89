#pragma once
// A scriptable persistent manager for tests: (path, local identifier) pairs
// name objects of a given class; loading one produces it under its positive
// instance id, registered and marked persistent. Every load is recorded.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Serialize/PersistentManager.h"

struct Type;

class FakePersistentManager : public PersistentManager
{
public:
    FakePersistentManager();
    ~FakePersistentManager() override;

    // The object at (path, local id) will be produced with this class; returns its instance id.
    int32_t AddObject(const std::string& path, int64_t localIdentifier, const Type* type);
    void SetFinishLoadingResult(int32_t result) { m_FinishResult = result; }

    Object* LoadObject(int32_t instanceID) override;
    bool IsObjectAvailable(int32_t instanceID) override;
    // The class given to AddObject.
    const Type* GetClassOfInstanceID(int32_t instanceID) override;
    void LoadObjectsThreaded(const int32_t* instanceIDs, uint64_t count, LoadProgress* progress, bool sort, uint32_t lockFlags) override;
    // True (failed) when the result set is not 0.
    bool LoadFileCompletely(const char* path) override;
    int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier) override;
    // Objects of the current file: {0, local identifier}.
    LocalIdentifierInFile InstanceIDToLocalIdentifier(int32_t instanceID) override;
    int32_t LocalIdentifierToInstanceID(int32_t fileIndex, const LocalIdentifierInFile& identifier, uint32_t lockFlags) override;

    // Local identifiers in the order their objects were loaded.
    std::vector<int64_t> loadedLocalIdentifiers;
    std::vector<int32_t> bulkLoadRequests;
    std::vector<std::string> finishedFiles;

private:
    struct Entry
    {
        std::string path;
        int64_t localIdentifier;
        const Type* type;
    };

    std::map<std::pair<std::string, int64_t>, int32_t> m_IDs;
    std::map<int32_t, Entry> m_Entries;
    int32_t m_NextID = 2;
    int32_t m_FinishResult = 0;
    PersistentManager* m_Previous;
};
