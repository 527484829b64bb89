// The loaded-asset feed of the load operations: which kinds the predicates
// take, where the callback puts each object, and that the asset load
// registers the callback with its read.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Filled in by RegisterTestClasses. The class hands it out as its type, so the registration must
// have run before an object of the class is made.
Type gFeedUploadingTextureType;

// A texture class of the test's whose upload handle the test sets.
class FeedUploadingTexture : public Texture2D
{
public:
    FeedUploadingTexture(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}
    static const Type* GetClassType() { return &gFeedUploadingTextureType; }
    const Type* GetType() const override { return &gFeedUploadingTextureType; }
    // Sets the handle directly, without a real upload. The handle keeps a pointer to the command,
    // so the test's command has to outlive the use of the handle.
    void SetPendingUpload(const AsyncUploadHandle& handle) { m_AsyncUploadHandle = handle; }
};

class LoadedAssetFeedTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        // Registered with Texture2D as its base, so that the predicates treat it as a texture and
        // only the pending upload sets it apart from a plain one.
        TypeRegistrationDesc desc = MakeTypeRegistration(&gFeedUploadingTextureType, Texture2D::GetClassType(), "FeedUploadingTexture", "",
                                                         5870, sizeof(FeedUploadingTexture), false);
        desc.init.factory = &ProduceObjectOfClass<FeedUploadingTexture>;
        RegisterRuntimeType(desc);
    }

    // What the queue holds, in order; the queue is emptied.
    static std::vector<int32_t> TakeInstanceIDs(TimeSliceAwakeFromLoadQueue& queue)
    {
        // Peek copies the front entry and Pop then removes it. A second call on the same queue
        // gives an empty list, so the tests keep the result.
        std::vector<int32_t> ids;
        int32_t id = 0;
        while (queue.GetInstanceIDQueue().Peek(id))
        {
            ids.push_back(id);
            queue.GetInstanceIDQueue().Pop();
        }
        return ids;
    }
    static std::vector<AsyncUploadRecord> TakeUploads(TimeSliceAwakeFromLoadQueue& queue)
    {
        std::vector<AsyncUploadRecord> records;
        AsyncUploadRecord record;
        while (queue.GetUploadQueue().Peek(record))
        {
            records.push_back(record);
            queue.GetUploadQueue().Pop();
        }
        return records;
    }
};

TEST_F(LoadedAssetFeedTest, EachKindGoesWhereItsUploadAndItsKindSay)
{
    // The command and the handle carry the same version, 7, which marks the upload as belonging to
    // this command.
    AsyncUploadCommand command;
    command.version = 7;
    FeedUploadingTexture* uploading = NewRegisteredObject<FeedUploadingTexture>();
    uploading->SetPendingUpload(AsyncUploadHandle{&command, 7});
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    Mesh* mesh = NewRegisteredObject<Mesh>();
    Material* material = NewRegisteredObject<Material>();
    Sprite* sprite = NewRegisteredObject<Sprite>();
    Shader* shader = NewRegisteredObject<Shader>();
    GameObject* gameObject = NewRegisteredObject<GameObject>();

    // In each row at most one of the first two flags is set: a texture with an upload goes to the
    // upload queue alone, and a plain texture or a mesh goes to the id queue. Material, sprite and
    // shader go to neither, as only the scene predicate takes them. The game object is refused by
    // both predicates.
    const struct
    {
        Object* object;
        bool upload;
        bool instanceID;
        bool timeSliced;
        bool sceneTimeSliced;
    } cases[] = {
        {uploading, true, false, true, true},
        {texture, false, true, true, true},
        {mesh, false, true, true, true},
        {material, false, false, false, true},
        {sprite, false, false, false, true},
        {shader, false, false, false, true},
        {gameObject, false, false, false, false},
    };
    for (const auto& entry : cases)
    {
        // A new queue for each case, so that what one object left cannot be taken for the next
        // one's.
        TimeSliceAwakeFromLoadQueue queue;
        QueueLoadedObjectForAwake(entry.object, &queue);
        const std::vector<AsyncUploadRecord> uploads = TakeUploads(queue);
        const std::vector<int32_t> ids = TakeInstanceIDs(queue);
        const char* name = entry.object->GetType()->GetName();
        ASSERT_EQ(uploads.size(), entry.upload ? 1u : 0u) << name;
        if (entry.upload)
        {
            EXPECT_EQ(uploads[0].instanceID, entry.object->GetInstanceID());
            EXPECT_EQ(uploads[0].upload.command, &command);
            EXPECT_EQ(uploads[0].upload.version, 7u);
        }
        // Comparing the whole list also proves that nothing else was queued and that an object is
        // not queued twice.
        EXPECT_EQ(ids, entry.instanceID ? std::vector<int32_t>{entry.object->GetInstanceID()} : std::vector<int32_t>{}) << name;
        EXPECT_EQ(IsTimeSlicedAssetType(*entry.object->GetType()), entry.timeSliced) << name;
        EXPECT_EQ(IsSceneTimeSlicedAssetType(*entry.object->GetType()), entry.sceneTimeSliced) << name;
    }
    // The kinds of the modules above, by their types alone (animation clips
    // once the build has their class).
    const Type* audioClip = FindTypeByNameGlobal("AudioClip");
    ASSERT_NE(audioClip, nullptr);
    EXPECT_TRUE(IsTimeSlicedAssetType(*audioClip));
    EXPECT_TRUE(IsSceneTimeSlicedAssetType(*audioClip));
    // The class is looked up by name and checked only if it is registered, whereas AudioClip above
    // has to be there.
    if (const Type* animationClip = FindTypeByNameGlobal("AnimationClip"))
    {
        EXPECT_TRUE(IsTimeSlicedAssetType(*animationClip));
        EXPECT_TRUE(IsSceneTimeSlicedAssetType(*animationClip));
    }
}

// Hands the objects of the listed ids, already made, to the progress record's callbacks.
class FeedPersistentManager : public PersistentManager
{
public:
    // Takes the place of the global manager and keeps the one it replaced; the destructor puts
    // that one back. It must therefore be destroyed while it is still the one in use.
    FeedPersistentManager() : m_Previous(SetPersistentManager(this)) {}
    ~FeedPersistentManager() override { SetPersistentManager(m_Previous); }
    void LoadObjectsThreaded(const int32_t* instanceIDs, uint64_t count, LoadProgress* progress, bool, uint32_t) override
    {
        for (uint64_t i = 0; i < count; ++i)
        {
            // Reports each object in the order of the list, on the caller's thread. Ids without an
            // object are passed over, and without a progress record nothing is reported.
            if (Object* object = Object::IDToPointer(instanceIDs[i]); object && progress)
                progress->Loaded(object);
        }
    }

private:
    PersistentManager* m_Previous;
};

TEST_F(LoadedAssetFeedTest, TheAssetLoadFeedsItsQueueFromTheRead)
{
    FeedPersistentManager persistent;
    AsyncUploadCommand command;
    command.version = 3;
    FeedUploadingTexture* uploading = NewRegisteredObject<FeedUploadingTexture>();
    uploading->SetPendingUpload(AsyncUploadHandle{&command, 3});
    Mesh* mesh = NewRegisteredObject<Mesh>();
    Material* material = NewRegisteredObject<Material>();
    LoadOperation* operation = NewThreadShared<LoadOperation>(kMemFile, __FILE__, __LINE__, kMemDynamicArray);
    // The casts give the list a single element type, since the three pointers are of different
    // classes.
    for (Object* object : {static_cast<Object*>(uploading), static_cast<Object*>(mesh), static_cast<Object*>(material)})
        operation->GetInstanceIDsToLoad().push_back(object->GetInstanceID());
    // Called directly on the test's thread, without the preload manager, so the queue is complete
    // when this returns and nothing has taken entries from it.
    operation->Perform();
    TimeSliceAwakeFromLoadQueue& queue = operation->GetTimeSliceQueue();
    const std::vector<AsyncUploadRecord> uploads = TakeUploads(queue);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].instanceID, uploading->GetInstanceID());
    // Only the mesh is here: the texture went to the upload queue, and the material, though it was
    // loaded as well, is not a kind the asset load's feed takes.
    EXPECT_EQ(TakeInstanceIDs(queue), std::vector<int32_t>{mesh->GetInstanceID()});
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
}
} // namespace
