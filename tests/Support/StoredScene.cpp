#include "tests/Support/StoredScene.h"
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tools/ContentBuilder/SerializedFileWriter.h"

StoredScene::~StoredScene()
{
    for (auto& [pathID, object] : m_Objects)
        DestroySingleObject(object);
}

void StoredScene::Remember(int64_t pathID, Object* object)
{
    m_Objects[pathID] = object;
    m_PathIDs[object->GetInstanceID()] = pathID;
}

KavexScript* StoredScene::AddScript(int64_t pathID, const char* assembly, const char* nameSpace, const char* className, int32_t order)
{
    KavexScript* script = Add<KavexScript>(pathID);
    script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(assembly));
    script->SetExecutionOrder(order);
    return script;
}

void StoredScene::AddScriptedObject(int64_t objectID, int64_t transformID, int64_t behaviourID, const KavexScript& script)
{
    GameObject* gameObject = Add<GameObject>(objectID);
    gameObject->AddComponentInternal(Add<Transform>(transformID));
    KavexBehaviour* behaviour = Add<KavexBehaviour>(behaviourID);
    gameObject->AddComponentInternal(behaviour);
    behaviour->GetScriptRef().ScriptInstanceIDForTransfer() = script.GetInstanceID();
    gameObject->SetSelfActiveFlagForLoading(true);
}

Object* StoredScene::Find(int64_t pathID)
{
    auto it = m_Objects.find(pathID);
    return it == m_Objects.end() ? nullptr : it->second;
}

bool StoredScene::Map(int32_t instanceID, int32_t& fileID, int64_t& pathID, std::string& message)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return true;
    auto it = m_PathIDs.find(instanceID);
    if (it == m_PathIDs.end())
    {
        message = "refers outside the file";
        return false;
    }
    pathID = it->second;
    return true;
}

std::vector<uint8_t> StoredScene::Write()
{
    SerializedFileSource source;
    source.engineVersion = kQuarnVersionText;
    std::map<std::pair<int32_t, int64_t>, uint32_t> typeIndices;
    for (auto& [pathID, object] : m_Objects)
    {
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(object, 0, tree);
        dynamic_array<uint8_t> written(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(0, written);
            object->VirtualTransfer(writer);
            writer.CompleteWriting();
        }
        SerializedObjectSource& stored = source.objects.emplace_back();
        stored.pathID = pathID;
        std::string message;
        EXPECT_TRUE(RewriteReferences(tree, std::vector<uint8_t>(written.begin(), written.end()), *this, stored.data, message))
            << message;
        m_StoredData[pathID] = stored.data;

        int64_t script = 0;
        if (object->Is<KavexBehaviour>())
            script = m_PathIDs[static_cast<KavexBehaviour*>(object)->GetScriptRef().GetScriptInstanceID()];
        const int32_t classID = object->GetType()->GetPersistentTypeID();
        auto [it, added] = typeIndices.emplace(std::make_pair(classID, script), static_cast<uint32_t>(source.types.size()));
        if (added)
        {
            SerializedTypeSource& type = source.types.emplace_back();
            type.classID = classID;
            StoreTypeTree(tree, type);
            if (script != 0)
            {
                type.scriptIndex = static_cast<int16_t>(source.scripts.size());
                source.scripts.push_back({0, script});
            }
        }
        stored.typeIndex = it->second;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteSerializedFile(source, bytes, error)) << error;
    return bytes;
}
