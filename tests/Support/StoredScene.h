#pragma once
// A serialized file made in a test: objects created in memory under their
// path ids, written with the content builder's writers (references rewritten
// to path ids along each object's running tree, one type entry per class and
// per script for script components).
//
//     StoredScene scene;
//     KavexScript* script = scene.AddScript(1, "Game.dll", "Game", "Mover", 0);
//     scene.AddScriptedObject(2, 3, 4, *script);
//     std::vector<uint8_t> bytes = scene.Write();
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tools/ContentBuilder/ObjectFields.h"

class KavexScript;
class Object;

class StoredScene : public ReferenceMapper
{
public:
    ~StoredScene() override;

    template <class T>
    T* Add(int64_t pathID)
    {
        T* object = NewRegisteredObject<T>();
        Remember(pathID, object);
        return object;
    }
    KavexScript* AddScript(int64_t pathID, const char* assembly, const char* nameSpace, const char* className, int32_t order);
    // An active game object with a transform and a script component naming the script.
    void AddScriptedObject(int64_t objectID, int64_t transformID, int64_t behaviourID, const KavexScript& script);

    template <class T>
    T* Get(int64_t pathID)
    {
        return dynamic_cast<T*>(Find(pathID));
    }
    Object* Find(int64_t pathID);

    // Path ids of the scene's objects; anything else refers outside the file.
    bool Map(int32_t instanceID, int32_t& fileID, int64_t& pathID, std::string& message) override;

    // The file's bytes (failures are reported as test failures).
    std::vector<uint8_t> Write();
    // An object's data as the file stores it, after Write.
    const std::vector<uint8_t>& StoredData(int64_t pathID) { return m_StoredData[pathID]; }

private:
    void Remember(int64_t pathID, Object* object);

    std::map<int64_t, Object*> m_Objects;
    std::map<int32_t, int64_t> m_PathIDs;
    std::map<int64_t, std::vector<uint8_t>> m_StoredData;
};
