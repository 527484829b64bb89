// Renderers leaving the scene while their game object, transform and the
// renderer itself are destroyed one by one, in any order (as test worlds and
// the engine's final clean-up do): nothing destroyed is read (ASan), and the
// scene is left empty.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/LineRendererTestSupport.h"

namespace RendererDestructionOrderTests
{
enum Part
{
    kGameObject,
    kTransform,
    kRenderer,
};

class RendererDestructionOrderTest : public LineWorldTest
{
protected:
    Renderer* MakeOfKind(RendererKind kind)
    {
        if (kind == kRendererTrail)
            return MakeLineType<TrailRenderer>("Trail");
        if (kind == kRendererLine)
            return MakeLineType<LineRenderer>("Line");
        return MakeTestRenderer("Mesh");
    }
};

TEST_F(RendererDestructionOrderTest, EveryKindLeavesTheSceneWhicheverOfItsObjectsIsDestroyedFirst)
{
    const Part orders[][3] = {
        {kGameObject, kRenderer, kTransform},
        {kGameObject, kTransform, kRenderer},
        {kTransform, kGameObject, kRenderer},
        {kTransform, kRenderer, kGameObject},
        {kRenderer, kGameObject, kTransform},
    };
    RendererScene& scene = GetRendererScene();
    for (const Part* order : orders)
    {
        for (RendererKind kind : {kRendererTrail, kRendererLine, kRendererMesh})
        {
            Renderer* renderer = MakeOfKind(kind);
            scene.ApplyPendingAddRemove();
            ASSERT_NE(renderer->GetSceneHandle(), kInvalidSceneHandle) << "kind " << kind;
            GameObject* gameObject = renderer->GetGameObjectPtr();
            Object* const objects[3] = {gameObject, gameObject->GetTransformPtr(), renderer};
            for (int32_t step = 0; step < 3; ++step)
            {
                DestroySingleObject(objects[order[step]]);
                if (order[step] == kGameObject && order[2] == kRenderer)
                {
                    EXPECT_EQ(renderer->GetGameObjectPtr(), nullptr) << "kind " << kind;
                }
            }
            scene.ApplyPendingAddRemove();
            EXPECT_EQ(scene.GetNodeCount(), 0u) << "kind " << kind << ", first destroyed " << order[0];
        }
    }
}
} // namespace RendererDestructionOrderTests
