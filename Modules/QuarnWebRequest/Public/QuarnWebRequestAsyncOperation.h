#pragma once
// The operation scripts wait on while a request runs: done with the request,
// its progress the mean of the handlers' progress, completed on the main
// thread (the native callback, then the managed wrapper's event), after which
// it lets the request go.
#include "Runtime/Scripting/AsyncOperation.h"

class QuarnWebRequestProto;

class QuarnWebRequestAsyncOperation : public AsyncOperation
{
public:
    // One reference for the caller; the operation holds one on the request.
    static QuarnWebRequestAsyncOperation* Create(QuarnWebRequestProto& request);
    QuarnWebRequestAsyncOperation(MemLabelId label, QuarnWebRequestProto& request);
    ~QuarnWebRequestAsyncOperation() override;

    bool IsDone() override;
    float GetProgress() override;
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
    // Main thread.
    void InvokeCompletionEvent() override;

    QuarnWebRequestProto* GetRequest() const { return m_Request; }

private:
    QuarnWebRequestProto* m_Request;
};
