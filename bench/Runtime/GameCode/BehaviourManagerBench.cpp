// One BehaviourManager pass over 10,000 behaviours with an empty Update,
// against the same virtual call made over a plain array of the pointers.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "bench/Runtime/GameCode/BenchObjectModel.h"

namespace
{
constexpr int kBehaviours = 10000;
// Its address identifies the class: both type getters return it, and registration receives the
// same object.
Type gBenchBehaviourType;

class BenchBehaviour : public Behaviour
{
public:
    BenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    static const Type* GetClassType() { return &gBenchBehaviourType; }
    const Type* GetType() const override { return &gBenchBehaviourType; }
    // An empty Update for timing purposes: the barrier emits no instructions but stops the
    // compiler from treating the call as having no effect.
    void Update() override { benchmark::ClobberMemory(); }
    void AddToManager() override { GetBehaviourManager().Register(m_Node, 0); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

private:
    BehaviourListNode m_Node;
};

void RegisterBenchBehaviour()
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gBenchBehaviourType, Behaviour::GetClassType(), "BenchBehaviour", "", 5650,
                                                     sizeof(BenchBehaviour), false);
    desc.init.factory = &ProduceObjectOfClass<BenchBehaviour>;
    RegisterRuntimeType(desc);
}

// Runs during static initialisation, so the callback is stored before main. The class itself is
// registered later, when the object model starts. False means that there was no free slot.
const bool gBenchBehaviourAdded = AddBenchClassRegistration(&RegisterBenchBehaviour);

bool ObjectModelStarted()
{
    return gBenchBehaviourAdded && BenchObjectModelStarted();
}

// Fills the list on the first call and returns the same 10,000 behaviours afterwards, so both
// benchmarks call Update on the same objects. The object model must have started, because the
// objects are created through it. They all sit on one game object, which is made active before
// they are added and woken.
std::vector<Behaviour*>& Behaviours()
{
    static std::vector<Behaviour*> behaviours;
    if (!behaviours.empty())
        return behaviours;
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetSelfActive(true);
    for (int i = 0; i < kBehaviours; ++i)
    {
        BenchBehaviour* behaviour = NewRegisteredObject<BenchBehaviour>();
        go->AddComponentInternal(behaviour);
        behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
        behaviours.push_back(behaviour);
    }
    return behaviours;
}

void BM_BehaviourManagerPass(benchmark::State& state)
{
    const bool started = ObjectModelStarted();
    if (!started)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    // Called for its effect alone: it creates the behaviours before timing starts, and the pass
    // then reaches them through the manager.
    Behaviours();
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}

void BM_PlainArrayVirtualCalls(benchmark::State& state)
{
    const bool started = ObjectModelStarted();
    if (!started)
    {
        state.SkipWithError("object model did not start");
        return;
    }
    std::vector<Behaviour*>& behaviours = Behaviours();
    for (auto _ : state)
    {
        // Visits the behaviours in creation order through the same virtual Update, without the
        // manager's list handling, so the difference between the two benchmarks is the cost of the
        // manager's pass.
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
} // namespace

BENCHMARK(BM_BehaviourManagerPass);
BENCHMARK(BM_PlainArrayVirtualCalls);
