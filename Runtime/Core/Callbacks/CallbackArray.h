#pragma once
// Fixed-capacity list of listeners for one event signature, called back in
// registration order. Never allocates. Not thread-safe: one thread registers,
// unregisters and invokes. A listener may unregister itself or others while the
// array is invoked (the slot is cleared and compacted when the pass ends) and may
// register new listeners, which the running pass then calls too.
#include <cstdint>

class CallbackArrayBase
{
public:
    static constexpr uint32_t kMaxCallback = 128;
    // Entries keep one function pointer of either form; the flag tells which.
    using AnyFunction = void (*)();

    struct Entry
    {
        AnyFunction function = nullptr;
        void* userData = nullptr;
        bool hasUserData = false;
    };

    constexpr CallbackArrayBase() = default;
    CallbackArrayBase(const CallbackArrayBase&) = delete;
    CallbackArrayBase& operator=(const CallbackArrayBase&) = delete;

    uint32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    bool IsInvoking() const { return m_InvokeDepth != 0; }

    // Compacts the slots cleared during an invocation.
    void CleanupRemoved();
    // Shifts the entries after the index down by one.
    void RemoveAt(uint32_t index);
    // Drops every listener (tests and shut-down).
    void Clear();

protected:
    void RegisterEntry(AnyFunction function, void* userData, bool hasUserData);
    void UnregisterEntry(AnyFunction function, void* userData);
    bool IsRegisteredEntry(AnyFunction function, void* userData) const;
    void BeginInvoke() { ++m_InvokeDepth; }
    void EndInvoke();

    // Marks one running pass; ends it on every exit, so a throwing listener
    // leaves the array usable.
    class InvokeScope
    {
    public:
        explicit InvokeScope(CallbackArrayBase& array) : m_Array(array) { m_Array.BeginInvoke(); }
        ~InvokeScope() { m_Array.EndInvoke(); }
        InvokeScope(const InvokeScope&) = delete;
        InvokeScope& operator=(const InvokeScope&) = delete;

    private:
        CallbackArrayBase& m_Array;
    };

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    // Nesting depth of running invocations; clean-up waits for the outermost.
    uint32_t m_InvokeDepth = 0;
    bool m_NeedsCleanup = false;
};

template <class... Args>
class CallbackArray : public CallbackArrayBase
{
public:
    using Function = void (*)(Args...);
    using FunctionWithUserData = void (*)(void* userData, Args...);

    constexpr CallbackArray() = default;

    // Stores the plain function when given, else the function with user data.
    void Register(Function function, FunctionWithUserData functionWithUserData, void* userData)
    {
        if (function)
            RegisterEntry(reinterpret_cast<AnyFunction>(function), userData, false);
        else if (functionWithUserData)
            RegisterEntry(reinterpret_cast<AnyFunction>(functionWithUserData), userData, true);
    }
    void Register(Function function) { Register(function, nullptr, nullptr); }
    void Register(FunctionWithUserData function, void* userData) { Register(nullptr, function, userData); }

    // Removes the first entry with this function and user data; nothing when absent.
    void Unregister(Function function, void* userData = nullptr) { UnregisterEntry(reinterpret_cast<AnyFunction>(function), userData); }
    void Unregister(FunctionWithUserData function, void* userData) { UnregisterEntry(reinterpret_cast<AnyFunction>(function), userData); }

    bool IsRegistered(Function function, void* userData = nullptr) const { return IsRegisteredEntry(reinterpret_cast<AnyFunction>(function), userData); }
    bool IsRegistered(FunctionWithUserData function, void* userData) const { return IsRegisteredEntry(reinterpret_cast<AnyFunction>(function), userData); }

    void Invoke(Args... args)
    {
        const InvokeScope scope(*this);
        // The count is read again every round: listeners added by a listener run in this pass.
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (!entry.function)
                continue;
            if (entry.hasUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
    }
};
