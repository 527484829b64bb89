#pragma once
// A GL that records instead of drawing: while one lives, the entry-point
// lookups of the OpenGL ES call layer find its functions, which note each
// call with its arguments ("glBindBuffer(34962, 5)"), keep a little object
// state (names, buffer storage, fences) and answer what the test set.
//
//     FakeGL fake;
//     fake.SetExtensions({"GL_OES_texture_3D"});
//     ApiGLES api;
//     int32_t level = kGLESLevelES30;
//     api.Init(level);
//     fake.ClearCalls();
//     api.BindBuffer(5, kGLESBufferArray);
//     EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"glBindBuffer(34962, 5)"}));
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class FakeGL
{
public:
    FakeGL();
    ~FakeGL();
    FakeGL(const FakeGL&) = delete;
    FakeGL& operator=(const FakeGL&) = delete;
    static FakeGL& Get();

    // The call log.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    // Calls whose function name is the name.
    std::vector<std::string> CallsTo(const char* name) const;
    size_t CountCalls(const char* name) const { return CallsTo(name).size(); }
    // The names the layer looked up, in order.
    const std::vector<std::string>& Lookups() const { return m_Lookups; }
    // The lookup of the name answers null from now on.
    void RemoveEntryPoint(const char* name) { m_Removed.insert(name); }

    // What the queries answer.
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake";
    // Both the single string and the indexed list.
    void SetExtensions(std::initializer_list<const char*> names);
    void SetExtensionString(const std::string& extensions) { m_ExtensionString = extensions; }
    // What glGetIntegerv, glGetInternalformativ, glGetTexParameteriv,
    // glGetFramebufferAttachmentParameteriv and glGetProgramiv (but for the
    // link status) answer for the name.
    void SetInteger(uint32_t pname, int32_t value) { m_Integers[pname] = value; }
    int32_t compileStatus = 1;
    int32_t linkStatus = 1;
    std::string infoLog;
    uint64_t currentContext = 1;
    void PushError(uint32_t error) { m_Errors.push_back(error); }
    size_t PendingErrors() const { return m_Errors.size(); }
    // glMapBufferRange answers null.
    bool failMaps = false;
    // Fences signal only once the test says so.
    void SignalFences() { m_SignalledFences = m_NextFence - 1; }
    // The bytes of a buffer's storage (glBufferData sizes it).
    const std::vector<uint8_t>& BufferStorage(uint32_t buffer) { return m_Storage[buffer]; }
    // Names the glGen and glCreate functions handed out and not yet deleted.
    size_t LiveNames() const { return m_LiveNames.size(); }

    // Used by the recorded functions.
    void Record(const char* name, const std::vector<std::string>& arguments);
    uint32_t NewName();
    void DeleteName(uint32_t name) { m_LiveNames.erase(name); }
    bool IsLive(uint32_t name) const { return m_LiveNames.count(name) != 0; }
    uint32_t PopError();
    const char* ExtensionAt(uint32_t index) const;
    const char* ExtensionString() const { return m_ExtensionString.c_str(); }
    int32_t Integer(uint32_t pname) const;
    uint8_t* Map(uint32_t buffer, intptr_t offset, intptr_t length);
    void SetStorageSize(uint32_t buffer, size_t size) { m_Storage[buffer].resize(size); }
    uint32_t boundArrayBuffer = 0;
    uint32_t boundElementBuffer = 0;
    uint32_t boundCopyWriteBuffer = 0;
    uint32_t mappedBuffer = 0;
    uint64_t NewFence() { return m_NextFence++; }
    bool FenceSignalled(uint64_t fence) const { return fence <= m_SignalledFences; }
    bool IsRemoved(const std::string& name) const { return m_Removed.count(name) != 0; }
    void NoteLookup(const char* name) { m_Lookups.push_back(name); }

private:
    std::vector<std::string> m_Calls;
    std::vector<std::string> m_Lookups;
    std::set<std::string> m_Removed;
    std::vector<std::string> m_ExtensionList;
    std::string m_ExtensionString;
    std::map<uint32_t, int32_t> m_Integers;
    std::deque<uint32_t> m_Errors;
    std::map<uint32_t, std::vector<uint8_t>> m_Storage;
    std::set<uint32_t> m_LiveNames;
    uint32_t m_NextName = 1;
    uint64_t m_NextFence = 1;
    uint64_t m_SignalledFences = 0;
};

// "name(a, b)" as the fake records it, for building expected call lists.
std::string FakeGLCall(const char* name, std::initializer_list<long long> arguments);
