/*
 * Builds live mixer objects out of a plain description so that tests can work on a mixer as if it
 * had been loaded from content. MakeMixer creates the mixer first, then its groups and snapshots
 * pointing back to it, then hands over the constant and finally wakes the mixer. The fixture keeps
 * the instance ID of each mixer it made and destroys those mixers before the base fixture tears
 * down. ParentOf and OutputOf read the resulting channel group tree back from the kit.
 */
#pragma once
// Mixer assets over a started kit: a mixer with a group per group of a
// constant's description (GUIDs and tree as described), a snapshot per
// snapshot, the constant given, registered with the manager as a load
// would; the mixers go before the manager.
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"
#include "tools/ContentBuilder/MixerConstantWriter.h"

// Plain pointers that own nothing. Groups and snapshots stand in the order of the description, so
// groups[i] belongs to description.groups[i], and element 0 is the master group or the start
// snapshot.
struct MixerAssets
{
    AudioMixer* mixer = nullptr;
    std::vector<AudioMixerGroup*> groups;
    std::vector<AudioMixerSnapshot*> snapshots;
};

class AudioMixerAssetTest : public AudioToneClipTest
{
protected:
    explicit AudioMixerAssetTest(const char* folderName = "quarn-mixers") : AudioToneClipTest(folderName) {}
    void TearDown() override
    {
        // By id: a test may have deleted some already.
        for (int32_t mixer : m_Mixers)
            DestroySingleObject(Object::IDToPointer(mixer));
        m_Mixers.clear();
        AudioToneClipTest::TearDown();
    }
    // With withConstant false the mixer is woken without a constant. The label is the one the
    // mixer object is created under.
    MixerAssets MakeMixer(const MixerConstantDescription& description, const char* name = "Mixer", bool withConstant = true,
                          MemLabelId label = kMemBaseObject)
    {
        MixerAssets assets;
        assets.mixer = NewRegisteredObject<AudioMixer>(label);
        assets.mixer->Reset();
        assets.mixer->SetName(name);
        m_Mixers.push_back(assets.mixer->GetInstanceID());
        for (const MixerGroupDescription& described : description.groups)
        {
            AudioMixerGroup* group = NewRegisteredObject<AudioMixerGroup>();
            group->SetName(described.name.c_str());
            group->SetGroupID(described.guid);
            group->SetAudioMixer(assets.mixer);
            // The parent is looked up among the groups made so far, so a description must list a
            // parent before its children. Group 1 with parent 0 works; group 1 with parent 2 would
            // index past the end. A negative parent means none.
            if (described.parent >= 0)
                assets.groups[described.parent]->GetChildrenForChange().push_back(PPtr<AudioMixerGroup>(group));
            assets.groups.push_back(group);
        }
        for (const MixerSnapshotDescription& described : description.snapshots)
        {
            AudioMixerSnapshot* snapshot = NewRegisteredObject<AudioMixerSnapshot>();
            snapshot->SetName(described.name.c_str());
            snapshot->SetSnapshotID(described.guid);
            snapshot->SetAudioMixer(assets.mixer);
            assets.mixer->GetSnapshotsForChange().push_back(PPtr<AudioMixerSnapshot>(snapshot));
            assets.snapshots.push_back(snapshot);
        }
        if (!assets.groups.empty())
            assets.mixer->SetMasterGroup(assets.groups[0]);
        if (!assets.snapshots.empty())
            assets.mixer->SetStartSnapshot(assets.snapshots[0]);
        // The constant is allocated from the mixer's own allocator, and it is set before
        // AwakeFromLoad so that it is in place when the mixer wakes.
        if (withConstant)
            assets.mixer->SetConstant(WriteMixerConstant(description, assets.mixer->GetAllocator()));
        assets.mixer->AwakeFromLoad(kAwakeFromLoadDefault);
        return assets;
    }
    // Answers null for a null group, and also when the kit reports no parent.
    static KitChannelGroup* ParentOf(KitChannelGroup* group)
    {
        KitChannelGroup* parent = nullptr;
        if (group)
            group->GetParentGroup(&parent);
        return parent;
    }
    // The parent of the mixer's master channel group (where its output goes).
    static KitChannelGroup* OutputOf(const AudioMixer& mixer)
    {
        // Index 0 is the root group of the constant. Without a runtime there is no channel group
        // to ask, and the answer is null.
        return mixer.GetRuntime() ? ParentOf(mixer.GetRuntime()->groupChannelGroups[0]) : nullptr;
    }

    std::vector<int32_t> m_Mixers;
};
