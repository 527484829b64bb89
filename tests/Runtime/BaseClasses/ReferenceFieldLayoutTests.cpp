// The component/game-object links are reference fields of their own, so
// stored trees name them and strong-reference collection follows them.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class ReferenceFieldLayoutTest : public ObjectModelTest
{
};

TEST_F(ReferenceFieldLayoutTest, ComponentAndGameObjectLinksAreNamedReferenceNodes)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    // Linked first, so that transform holds a reference to go for the collection at the end to
    // follow.
    go->AddComponentInternal(transform);

    TypeTree componentTree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(transform, 0, componentTree));
    const TypeTreeIterator link = FindTypeTreeNodeByPath(componentTree.Root(), "m_GameObject");
    ASSERT_FALSE(link.IsNull());
    EXPECT_STREQ(link.Type(), "PPtr<GameObject>");
    // Both bits of 0x41 must be set; other bits may be set too.
    EXPECT_EQ(link.GetNode().m_MetaFlag & 0x41u, 0x41u);
    EXPECT_FALSE(FindTypeTreeNodeByPath(componentTree.Root(), "m_GameObject.m_PathID").IsNull());
    // A file id directly under the root would mean that the reference's members had been written
    // inline, without a node of their own.
    EXPECT_TRUE(FindTypeTreeNodeByPath(componentTree.Root(), "m_FileID").IsNull());

    TypeTree objectTree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(go, 0, objectTree));
    // The object's side holds its components in an array, so the path goes through the element to
    // the reference inside it.
    const TypeTreeIterator element = FindTypeTreeNodeByPath(objectTree.Root(), "m_Component.Array.data.component");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "PPtr<Component>");

    InstanceIDSet reached;
    // go is not passed in; it turns up through the link from transform.
    CollectStrongReferences(*transform, reached);
    EXPECT_EQ(reached.count(go->GetInstanceID()), 1u);
}
} // namespace
