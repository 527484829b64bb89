// Reads arbitrary bytes into an animator controller through the binary
// reader or the tolerant reader (against the running type tree with its
// states and blend tree nodes stored as any of their versions, in either byte
// order), then wakes it (the check of every index of its constant) and uses
// what passed as evaluation does: every record reached through its indices,
// a value array made from its parameter table and filled from its defaults,
// and the controller written back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bits 2-3 the
// stored state version (1 + the value modulo 3), bit 4 the stored blend tree
// node version (1 or 2); the data follows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
using namespace kinora;

volatile uint64_t gSink = 0;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

// The running tree with the state and node records stored at older versions.
const TypeTree& TreeWithVersions(int32_t stateVersion, int32_t nodeVersion)
{
    static TypeTree* trees[3][2] = {};
    TypeTree*& tree = trees[stateVersion - 1][nodeVersion - 1];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<AnimatorController>();
        TypeTreeData& data = *tree->GetData();
        for (uint64_t i = 0; i < data.m_Nodes.size(); ++i)
        {
            const TypeTreeIterator node = tree->Root().AtIndex(i);
            if (std::strcmp(node.Type(), "StateConstant") == 0)
                data.m_Nodes[i].m_Version = int16_t(stateVersion);
            else if (std::strcmp(node.Type(), "BlendTreeNodeConstant") == 0)
                data.m_Nodes[i].m_Version = int16_t(nodeVersion);
        }
    }
    return *tree;
}

void WalkTree(const BlendTreeConstant& tree, uint64_t& sum)
{
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n].Get();
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
            sum += tree.m_NodeArray[node.m_ChildIndices[c]]->m_ClipID;
        if (node.m_ChildCount != 0 && node.m_BlendType == kBlendSimple1D)
            sum += uint64_t(node.m_Blend1dData->m_ChildThresholdArray[node.m_ChildCount - 1]);
    }
}

// Every index the evaluation follows, followed.
void Walk(const ControllerConstant& constant, RuntimeBaseAllocator& heap)
{
    uint64_t sum = 0;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l].Get();
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex].Get();
        const StateConstant& start = *machine.m_StateConstantArray[machine.m_DefaultState].Get();
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s].Get();
            const int32_t tree = state.m_BlendTreeConstantIndexArray[layer.m_StateMachineSynchronizedLayerIndex];
            if (tree >= 0)
                WalkTree(*state.m_BlendTreeConstantArray[uint32_t(tree)].Get(), sum);
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const uint32_t destination = state.m_TransitionConstantArray[t]->m_DestinationState;
                if (destination == kNoDestination)
                    continue;
                if (IsSelectorDestination(destination))
                    sum += machine.m_SelectorStateConstantArray[DestinationIndex(destination)]->m_FullPathID;
                else
                    sum += machine.m_StateConstantArray[destination]->m_NameID;
            }
        }
        sum += start.m_NameID;
    }
    const ValueArrayConstant& parameters = *constant.m_Values.Get();
    if (ValueArray* values = CreateValueArray(parameters, heap))
    {
        ValueArrayCopy(*constant.m_DefaultValues.Get(), *values);
        for (uint32_t i = 0; i < parameters.m_Count; ++i)
        {
            const ValueConstant& value = parameters.m_ValueArray[i];
            if (value.m_Type == kFloatType)
                sum += uint64_t(constant.m_DefaultValues->m_FloatValues[value.m_Index] != 0.0f);
        }
        DestroyValueArray(values, heap);
    }
    gSink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const int32_t stateVersion = 1 + ((selector >> 2) & 3) % 3;
    const int32_t nodeVersion = (selector & 0x10) ? 1 : 2;
    const uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    ReadFuzzedObject(*controller, TreeWithVersions(stateVersion, nodeVersion), (selector & 1) != 0, options, data + 1, size - 1);
    controller->AwakeFromLoad(0);
    if (const ControllerConstant* constant = controller->GetControllerConstant(true))
    {
        memory::HeapAllocator heap(kMemAnimation);
        Walk(*constant, heap);
    }
    WriteFuzzedObjectBack(*controller);
    DestroySingleObject(controller);
    return 0;
}
