// Arbitrary matchmaker replies: the text read as JSON into every operation's
// reply record, then turned into what the callback gets (the connection with
// its access token decoded from the reply's text, or the match summaries),
// and the text itself read as an access token. Malformed JSON, wrong value
// types, huge lists and any token text must end in a failed reply or a
// filled one, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace
{
bool StartMatchmakerFuzzScripting()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                               {"QuarnEngine.CoreModule.dll", 2},
                               {QuarnEngine::kJSONSerializeModuleImage, 2},
                               {kPYLNModuleImage, 2}});
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
    CreateJSONTransferFunctionScriptingTraits();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartMatchmakerFuzzScripting();
    if (!sStarted)
        return 0;
    using namespace QuarnEngine::Networking;
    KavexString* text = CorlibStringFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
    for (int32_t operation : {kOperationCreate, kOperationDrop, kOperationList, kOperationListing})
    {
        try
        {
            MatchmakerResponse* reply = MatchmakerReadReply(operation, text);
            MatchmakerReplyResult(operation, reply);
        }
        catch (...)
        {
            // Errors other than the reader's refusal go on to the script; nothing here.
        }
    }
    MatchAccessToken::New(text)->GetByteString();
    Scripting::RunPendingFinalizers();
    return 0;
}
