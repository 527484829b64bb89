/*
 * Registers a renderer type whose instances log what happens to them instead of drawing.
 * RegisterClass gives the type its factory and two class callbacks; the first of these hooks both
 * visibility messages, adds the standard transform update and empties the shared logs. Messages
 * are stored on the receiving instance, while draws go to two static logs that grow together, so
 * equal indices in them describe the same draw.
 */
#include "tests/Support/TestRenderer.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererTransformUpdate.h"
#include "Runtime/Graphics/RendererUpdateManager.h"

namespace
{
Type gTestRendererType;

void RecordVisibilityMessage(Object* receiver, int32_t messageID, MessageData&)
{
    // One callback serves both messages, so the id picks the name.
    const char* const name = messageID == kOnBecameVisible.GetMessageID() ? kOnBecameVisible.GetName() : kOnBecameInvisible.GetName();
    TestRenderer& renderer = *static_cast<TestRenderer*>(receiver);
    renderer.messages.emplace_back(name);
    renderer.handlesAtMessages.push_back(renderer.GetSceneHandle());
}

void DrawIntoLog(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    TestRenderer::GetDrawLog().push_back(nodes[nodeIndex].instanceID);
    TestRenderer::GetSubMeshLog().push_back(subMesh);
}

void InitializeTestRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gTestRendererType, kOnBecameVisible, &RecordVisibilityMessage, nullptr);
    handler.RegisterMessageCallback(&gTestRendererType, kOnBecameInvisible, &RecordVisibilityMessage, nullptr);
    RegisterStandardRendererTransformUpdate(TestRenderer::kKind);
    // The logs are static and outlive a class registration; clearing them here keeps draws of an
    // earlier one out.
    TestRenderer::GetDrawLog().clear();
    TestRenderer::GetSubMeshLog().clear();
}

void CleanupTestRendererClass()
{
    GetRendererUpdateManager().UnregisterRendererKind(TestRenderer::kKind);
}
} // namespace

TestRenderer::TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kKind)
{
}

const Type* TestRenderer::GetClassType()
{
    return &gTestRendererType;
}

const Type* TestRenderer::GetType() const
{
    return &gTestRendererType;
}

void TestRenderer::RegisterClass()
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gTestRendererType, Renderer::GetClassType(), "TestRenderer", "", 5480, sizeof(TestRenderer), false);
    desc.init.factory = &ProduceObjectOfClass<TestRenderer>;
    desc.initializeClass = &InitializeTestRendererClass;
    desc.cleanupClass = &CleanupTestRendererClass;
    RegisterRuntimeType(desc);
}

void TestRenderer::SetKindForTests(RendererKind kind)
{
    uint32_t& flags = GetRendererData().flags;
    // The old kind bits are cleared first, so the other flags in the word survive. The kind must
    // fit the mask, or it would change its neighbours.
    flags = (flags & ~kRendererKindMask) | kind;
}

int32_t TestRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    const int32_t index = Renderer::AddAsRenderNode(queue, context);
    // A negative index means there is no node to give the callback to.
    if (index >= 0)
        queue.GetNodes()[index].drawCallback = &DrawIntoLog;
    return index;
}

std::vector<int32_t>& TestRenderer::GetDrawLog()
{
    static std::vector<int32_t> log;
    return log;
}

std::vector<int32_t>& TestRenderer::GetSubMeshLog()
{
    static std::vector<int32_t> log;
    return log;
}
