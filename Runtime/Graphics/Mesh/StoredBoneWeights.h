#pragma once
// Four skin influences of one vertex as older stored layouts kept them: a
// "BoneWeights4" of four weights then four bone indices.
#include "Runtime/Graphics/Mesh/MeshTypes.h"

struct StoredBoneWeights
{
    BoneWeights4 weights{};

    static const char* GetTypeString() { return "BoneWeights4"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeightNames[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndexNames[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(weights.weight[k], kWeightNames[k]);
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(weights.boneIndex[k], kIndexNames[k]);
    }
};
