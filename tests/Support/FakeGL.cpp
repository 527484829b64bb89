/*
 * Answers the OpenGL ES layer's entry-point lookups with functions that log each call as text and,
 * for some, keep object state or return what the test set. The constructor publishes the instance
 * and installs ResolveFake, which searches the table of functions with behaviour first, then the
 * plain recorders, then retries without a vendor suffix. The functions handed out are plain
 * pointers without user data, so they reach their state through FakeGL::Get(). They may therefore
 * be called only while a FakeGL lives.
 */
#include "tests/Support/FakeGL.h"
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

namespace
{
// Set by the constructor and cleared by the destructor, so only one FakeGL may live at a time: the
// end of a nested one would leave null here for the outer one.
FakeGL* gFakeGL = nullptr;

// The enum and kFakeSlotNames expand the same two lists in the same order, so a slot is the index
// of its own name. Keep both expansions alike when a list is added.
enum FakeGLSlot : size_t
{
#define QUARN_FAKE_GL_SLOT(name, type) kFakeSlot_##name,
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_FAKE_GL_SLOT) QUARN_GL_EXTRA_ENTRY_POINTS(QUARN_FAKE_GL_SLOT)
#undef QUARN_FAKE_GL_SLOT
    kFakeSlotCount
};

const char* const kFakeSlotNames[] = {
#define QUARN_FAKE_GL_NAME(name, type) #name,
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_FAKE_GL_NAME) QUARN_GL_EXTRA_ENTRY_POINTS(QUARN_FAKE_GL_NAME)
#undef QUARN_FAKE_GL_NAME
};

// Makes the text of one argument for the log. Integers and enums pass through long long, so a
// GLuint64 with all bits set is logged as "-1". A null pointer is logged as "0", and 65535 is the
// largest pointer value still shown as a number.
template <typename T>
std::string FakeFormatArgument(T value)
{
    if constexpr (std::is_pointer_v<T>)
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(value);
        // Offsets and small handles travel as pointers; real addresses vary per run.
        return bits < 0x10000 ? std::to_string(bits) : std::string("&");
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        // %g drops trailing zeros: 0.5f becomes "0.5" and 1.0f becomes "1", the same text as the
        // integer 1.
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    else
        return std::to_string(static_cast<long long>(value));
}

// The slot is part of the type so that entry points with the same signature still get separate
// Call functions, each logging its own name.
template <typename Fn, size_t Slot>
struct FakeRecorder;

// Takes the function pointer type apart, so Call has exactly the signature the layer will call it
// through.
template <typename R, typename... A, size_t Slot>
struct FakeRecorder<R (*)(A...), Slot>
{
    static R Call(A... arguments)
    {
        FakeGL::Get().Record(kFakeSlotNames[Slot], {FakeFormatArgument(arguments)...});
        // A recorder with a result answers the zero value of its type: 0, GL_FALSE or null.
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Takes the signature from the GLEntryPoints member, so arguments are converted to the declared
// parameter types before they are formatted.
#define QUARN_FAKE_RECORD(name, ...) FakeRecorder<decltype(GLEntryPoints::name), kFakeSlot_##name>::Call(__VA_ARGS__)

// Functions with behaviour: each records like the others, then answers.
template <size_t Slot>
void FakeGenNames(GLsizei count, GLuint* names)
{
    // Logged before the names exist, and the array shows only as "&", as in "glGenTextures(2, &)".
    // All kinds of object draw on one counter: if the first two textures get 1 and 2, a shader
    // created next gets 3.
    FakeRecorder<void (*)(GLsizei, GLuint*), Slot>::Call(count, names);
    for (GLsizei i = 0; i < count; ++i)
        names[i] = FakeGL::Get().NewName();
}

template <size_t Slot>
void FakeDeleteNames(GLsizei count, const GLuint* names)
{
    // The log holds the count but not the deleted names; a test sees those through LiveNames or
    // IsLive. Deleting 0 or an already deleted name changes nothing.
    FakeRecorder<void (*)(GLsizei, const GLuint*), Slot>::Call(count, names);
    for (GLsizei i = 0; i < count; ++i)
        FakeGL::Get().DeleteName(names[i]);
}

template <size_t Slot>
void FakeDeleteName(GLuint name)
{
    // Here the name is passed by value, so the log shows it, unlike in the array form.
    FakeRecorder<void (*)(GLuint), Slot>::Call(name);
    FakeGL::Get().DeleteName(name);
}

GLuint FakeCreateShader(GLenum type)
{
    QUARN_FAKE_RECORD(glCreateShader, type);
    return FakeGL::Get().NewName();
}

GLuint FakeCreateProgram()
{
    QUARN_FAKE_RECORD(glCreateProgram);
    return FakeGL::Get().NewName();
}

GLenum FakeGetError()
{
    // The query is logged too, so a layer that checks for errors adds "glGetError()" lines to the
    // call list.
    QUARN_FAKE_RECORD(glGetError);
    return FakeGL::Get().PopError();
}

const GLubyte* FakeGetString(GLenum name)
{
    QUARN_FAKE_RECORD(glGetString, name);
    FakeGL& fake = FakeGL::Get();
    // A name not handled below gets an empty string rather than null.
    const char* text = "";
    if (name == GL_VENDOR)
        text = fake.vendor.c_str();
    else if (name == GL_RENDERER)
        text = fake.renderer.c_str();
    else if (name == GL_VERSION)
        text = fake.version.c_str();
    else if (name == GL_EXTENSIONS)
        text = fake.ExtensionString();
    return reinterpret_cast<const GLubyte*>(text);
}

const GLubyte* FakeGetStringi(GLenum name, GLuint index)
{
    QUARN_FAKE_RECORD(glGetStringi, name, index);
    // Null both for an index past the end of the list and for a name other than GL_EXTENSIONS.
    return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? FakeGL::Get().ExtensionAt(index) : nullptr);
}

void FakeGetIntegerv(GLenum pname, GLint* value)
{
    QUARN_FAKE_RECORD(glGetIntegerv, pname, value);
    *value = FakeGL::Get().Integer(pname);
}

void FakeGetInternalformativ(GLenum target, GLenum format, GLenum pname, GLsizei count, GLint* values)
{
    QUARN_FAKE_RECORD(glGetInternalformativ, target, format, pname, count, values);
    // There is one stored value per pname, so all count elements get the same answer, whatever the
    // target and format.
    for (GLsizei i = 0; i < count; ++i)
        values[i] = FakeGL::Get().Integer(pname);
}

void FakeGetTexParameteriv(GLenum target, GLenum pname, GLint* value)
{
    QUARN_FAKE_RECORD(glGetTexParameteriv, target, pname, value);
    *value = FakeGL::Get().Integer(pname);
}

void FakeGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* value)
{
    QUARN_FAKE_RECORD(glGetFramebufferAttachmentParameteriv, target, attachment, pname, value);
    *value = FakeGL::Get().Integer(pname);
}

void FakeGetShaderiv(GLuint shader, GLenum pname, GLint* value)
{
    QUARN_FAKE_RECORD(glGetShaderiv, shader, pname, value);
    // The log length counts the terminating zero, as GL defines it: "bad" gives 4, while an empty
    // log gives 0. Other queries answer 0 here and do not look at SetInteger.
    FakeGL& fake = FakeGL::Get();
    *value = pname == GL_COMPILE_STATUS ? fake.compileStatus
           : pname == GL_INFO_LOG_LENGTH ? static_cast<GLint>(fake.infoLog.empty() ? 0 : fake.infoLog.size() + 1)
                                         : 0;
}

void FakeGetProgramiv(GLuint program, GLenum pname, GLint* value)
{
    QUARN_FAKE_RECORD(glGetProgramiv, program, pname, value);
    // Same length rule as for shaders, but the remaining queries go to Integer, so a test can set,
    // for example, the number of active uniforms.
    FakeGL& fake = FakeGL::Get();
    *value = pname == GL_LINK_STATUS ? fake.linkStatus
           : pname == GL_INFO_LOG_LENGTH ? static_cast<GLint>(fake.infoLog.empty() ? 0 : fake.infoLog.size() + 1)
                                         : fake.Integer(pname);
}

// The attribute's name is recorded as text.
void FakeBindAttribLocation(GLuint program, GLuint index, const GLchar* name)
{
    // Bypasses the generic recorder, which would log the pointer as "&". A null name is logged as
    // empty text, because a std::string must not be built from null.
    FakeGL::Get().Record("glBindAttribLocation", {FakeFormatArgument(program), FakeFormatArgument(index), name ? name : ""});
}

// Follows GL's rule for info logs: the text is cut to leave room for the terminator, and length
// does not count it. With size 3 and the log "error", log receives "er" plus the zero and length
// is 2. With size 0, log is not touched, so it may be null.
void FakeCopyInfoLog(GLsizei size, GLsizei* length, GLchar* log)
{
    const std::string& text = FakeGL::Get().infoLog;
    const GLsizei written = size > 0 ? std::min<GLsizei>(size - 1, static_cast<GLsizei>(text.size())) : 0;
    if (size > 0)
    {
        std::memcpy(log, text.data(), static_cast<size_t>(written));
        log[written] = '\0';
    }
    if (length)
        *length = written;
}

void FakeGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log)
{
    QUARN_FAKE_RECORD(glGetShaderInfoLog, shader, size, length, log);
    FakeCopyInfoLog(size, length, log);
}

void FakeGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log)
{
    QUARN_FAKE_RECORD(glGetProgramInfoLog, program, size, length, log);
    FakeCopyInfoLog(size, length, log);
}

// Returns a reference so that binding can write through it and the storage functions can read it.
// Targets other than the two tested share the array buffer binding, so binding a uniform buffer
// replaces the bound array buffer.
uint32_t& FakeBoundBuffer(GLenum target)
{
    FakeGL& fake = FakeGL::Get();
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return fake.boundElementBuffer;
    if (target == GL_COPY_WRITE_BUFFER)
        return fake.boundCopyWriteBuffer;
    return fake.boundArrayBuffer;
}

void FakeBindBuffer(GLenum target, GLuint buffer)
{
    QUARN_FAKE_RECORD(glBindBuffer, target, buffer);
    FakeBoundBuffer(target) = buffer;
}

void FakeBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    QUARN_FAKE_RECORD(glBufferData, target, size, data, usage);
    // Only the size is taken over, not the bytes in data. Resizing keeps the old bytes that still
    // fit and fills added ones with zero.
    FakeGL::Get().SetStorageSize(FakeBoundBuffer(target), static_cast<size_t>(size));
}

void* FakeMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    QUARN_FAKE_RECORD(glMapBufferRange, target, offset, length, access);
    FakeGL& fake = FakeGL::Get();
    // Checked before mappedBuffer is set, so a forced failure leaves the last mapped buffer on
    // record.
    if (fake.failMaps)
        return nullptr;
    // The pointer returned goes straight into the buffer's storage, so writes show up in
    // BufferStorage at once. It stays valid until a later glBufferData resizes that storage.
    fake.mappedBuffer = FakeBoundBuffer(target);
    return fake.Map(fake.mappedBuffer, offset, length);
}

GLboolean FakeUnmapBuffer(GLenum target)
{
    // Nothing needs copying back, since the mapping was the storage itself. mappedBuffer keeps
    // naming the last buffer mapped.
    QUARN_FAKE_RECORD(glUnmapBuffer, target);
    return GL_TRUE;
}

GLenum FakeCheckFramebufferStatus(GLenum target)
{
    // Complete whatever is attached, even for a framebuffer without attachments.
    QUARN_FAKE_RECORD(glCheckFramebufferStatus, target);
    return GL_FRAMEBUFFER_COMPLETE;
}

// A vertex array lives from its glGenVertexArrays until it is deleted (or
// the test drops the name, as a lost context would).
GLboolean FakeIsVertexArray(GLuint name)
{
    QUARN_FAKE_RECORD(glIsVertexArray, name);
    return FakeGL::Get().IsLive(name) ? GL_TRUE : GL_FALSE;
}

// Lists are recorded with their values: "glDrawBuffers(2, [36064, 0])".
std::string FakeFormatList(GLsizei count, const GLenum* values)
{
    // A null array gives "[]" while the caller still logs the count.
    std::string list = "[";
    for (GLsizei i = 0; i < count && values; ++i)
        list += (i ? ", " : "") + std::to_string(values[i]);
    return list + "]";
}

void FakeDrawBuffers(GLsizei count, const GLenum* buffers)
{
    FakeGL::Get().Record("glDrawBuffers", {std::to_string(count), FakeFormatList(count, buffers)});
}

void FakeInvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    FakeGL::Get().Record("glInvalidateFramebuffer", {std::to_string(target), std::to_string(count), FakeFormatList(count, attachments)});
}

GLsync FakeFenceSync(GLenum condition, GLbitfield flags)
{
    QUARN_FAKE_RECORD(glFenceSync, condition, flags);
    // The fence number itself travels as the handle. Numbers start at 1, so the handle is never
    // null, and small ones appear in the log as plain numbers.
    return reinterpret_cast<GLsync>(static_cast<uintptr_t>(FakeGL::Get().NewFence()));
}

GLenum FakeClientWaitSync(GLsync fence, GLbitfield flags, GLuint64 timeout)
{
    QUARN_FAKE_RECORD(glClientWaitSync, fence, flags, timeout);
    // Answers at once without waiting for the timeout. SignalFences covers only fences made so
    // far: after fences 1 and 2 are signalled, a new fence 3 still times out.
    return FakeGL::Get().FenceSignalled(reinterpret_cast<uintptr_t>(fence)) ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
}

void FakeVertexAttrib4fv(GLuint index, const GLfloat* value)
{
    // Reads the four components so that the log shows the values instead of "&".
    FakeGL::Get().Record("glVertexAttrib4fv", {FakeFormatArgument(index), FakeFormatArgument(value[0]), FakeFormatArgument(value[1]),
                                               FakeFormatArgument(value[2]), FakeFormatArgument(value[3])});
}

void* FakeGetCurrentContext()
{
    // Not logged, so context checks do not disturb expected call lists. Setting currentContext to
    // 0 answers null, which means that no context is current.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(FakeGL::Get().currentContext));
}

// The function's type is erased here; the caller must cast it back to the signature of the named
// entry point.
struct FakeEntry
{
    const char* name;
    void* function;
};

template <typename Fn>
void* FakeAsProc(Fn function)
{
    return reinterpret_cast<void*>(function);
}

// Functions with behaviour by name; all others record only.
const FakeEntry kBehaviours[] = {
    {"glGenBuffers", FakeAsProc(&FakeGenNames<kFakeSlot_glGenBuffers>)},
    {"glGenTextures", FakeAsProc(&FakeGenNames<kFakeSlot_glGenTextures>)},
    {"glGenFramebuffers", FakeAsProc(&FakeGenNames<kFakeSlot_glGenFramebuffers>)},
    {"glGenRenderbuffers", FakeAsProc(&FakeGenNames<kFakeSlot_glGenRenderbuffers>)},
    {"glGenVertexArrays", FakeAsProc(&FakeGenNames<kFakeSlot_glGenVertexArrays>)},
    {"glGenSamplers", FakeAsProc(&FakeGenNames<kFakeSlot_glGenSamplers>)},
    {"glGenQueries", FakeAsProc(&FakeGenNames<kFakeSlot_glGenQueries>)},
    {"glDeleteBuffers", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteBuffers>)},
    {"glDeleteTextures", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteTextures>)},
    {"glDeleteFramebuffers", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteFramebuffers>)},
    {"glDeleteRenderbuffers", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteRenderbuffers>)},
    {"glDeleteVertexArrays", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteVertexArrays>)},
    {"glDeleteSamplers", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteSamplers>)},
    {"glDeleteQueries", FakeAsProc(&FakeDeleteNames<kFakeSlot_glDeleteQueries>)},
    {"glDeleteShader", FakeAsProc(&FakeDeleteName<kFakeSlot_glDeleteShader>)},
    {"glDeleteProgram", FakeAsProc(&FakeDeleteName<kFakeSlot_glDeleteProgram>)},
    {"glCreateShader", FakeAsProc(&FakeCreateShader)},
    {"glCreateProgram", FakeAsProc(&FakeCreateProgram)},
    {"glGetError", FakeAsProc(&FakeGetError)},
    {"glGetString", FakeAsProc(&FakeGetString)},
    {"glGetStringi", FakeAsProc(&FakeGetStringi)},
    {"glGetIntegerv", FakeAsProc(&FakeGetIntegerv)},
    {"glGetShaderiv", FakeAsProc(&FakeGetShaderiv)},
    {"glGetInternalformativ", FakeAsProc(&FakeGetInternalformativ)},
    {"glGetTexParameteriv", FakeAsProc(&FakeGetTexParameteriv)},
    {"glGetFramebufferAttachmentParameteriv", FakeAsProc(&FakeGetFramebufferAttachmentParameteriv)},
    {"glGetProgramiv", FakeAsProc(&FakeGetProgramiv)},
    {"glBindAttribLocation", FakeAsProc(&FakeBindAttribLocation)},
    {"glGetShaderInfoLog", FakeAsProc(&FakeGetShaderInfoLog)},
    {"glGetProgramInfoLog", FakeAsProc(&FakeGetProgramInfoLog)},
    {"glBindBuffer", FakeAsProc(&FakeBindBuffer)},
    {"glBufferData", FakeAsProc(&FakeBufferData)},
    {"glMapBufferRange", FakeAsProc(&FakeMapBufferRange)},
    {"glUnmapBuffer", FakeAsProc(&FakeUnmapBuffer)},
    {"glCheckFramebufferStatus", FakeAsProc(&FakeCheckFramebufferStatus)},
    {"glIsVertexArray", FakeAsProc(&FakeIsVertexArray)},
    {"glDrawBuffers", FakeAsProc(&FakeDrawBuffers)},
    {"glInvalidateFramebuffer", FakeAsProc(&FakeInvalidateFramebuffer)},
    {"glFenceSync", FakeAsProc(&FakeFenceSync)},
    {"glClientWaitSync", FakeAsProc(&FakeClientWaitSync)},
    {"glVertexAttrib4fv", FakeAsProc(&FakeVertexAttrib4fv)},
    {"eglGetCurrentContext", FakeAsProc(&FakeGetCurrentContext)},
};

// Holds a recorder for every listed entry point, including those that also have behaviour.
const FakeEntry kRecorders[] = {
#define QUARN_FAKE_GL_ENTRY(name, type) {#name, FakeAsProc(&FakeRecorder<type, kFakeSlot_##name>::Call)},
    QUARN_GL_CORE_ENTRY_POINTS(QUARN_FAKE_GL_ENTRY) QUARN_GL_EXTRA_ENTRY_POINTS(QUARN_FAKE_GL_ENTRY)
#undef QUARN_FAKE_GL_ENTRY
};

void* FindFake(const std::string& name)
{
    // Behaviours must be searched first: glGenBuffers is in both tables, and its plain recorder
    // would leave the caller's names unwritten.
    for (const FakeEntry& entry : kBehaviours)
        if (name == entry.name)
            return entry.function;
    for (const FakeEntry& entry : kRecorders)
        if (name == entry.name)
            return entry.function;
    return nullptr;
}

// An alternate name ("glTexStorage2DEXT") answers with its slot's function.
void* ResolveFake(const char* name)
{
    FakeGL& fake = FakeGL::Get();
    // Noted before the checks, so Lookups also lists names that end up answered with null.
    fake.NoteLookup(name);
    const std::string wanted(name);
    // Compares the full name only. Removing "glTexStorage2D" still leaves "glTexStorage2DEXT"
    // answered, so a test that wants neither must remove both.
    if (fake.IsRemoved(wanted))
        return nullptr;
    // The full name goes first, so an entry point listed with its suffix is found under its own
    // name.
    if (void* function = FindFake(wanted))
        return function;
    for (const char* suffix : {"EXT", "OES", "KHR", "ARB", "NV", "IMG", "APPLE"})
    {
        const size_t length = std::strlen(suffix);
        // The size test keeps the subtraction from wrapping on short names. "glTexStorage2DEXT"
        // has 17 characters, so the first 14 are looked up. The first suffix that matches decides,
        // even when the shortened name is unknown.
        if (wanted.size() > length && wanted.compare(wanted.size() - length, length, suffix) == 0)
            return FindFake(wanted.substr(0, wanted.size() - length));
    }
    return nullptr;
}
} // namespace

FakeGL::FakeGL()
{
    // Set before the resolver is installed, because ResolveFake needs the instance from its first
    // lookup.
    gFakeGL = this;
    SetGLProcAddressResolverForTests(&ResolveFake);
    // Defaults that fit the ES 3.0 version string. Values not listed here answer 0 until
    // SetInteger gives them one.
    m_Integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    m_Integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 32;
    m_Integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 16;
    m_Integers[GL_MAJOR_VERSION] = 3;
    m_Integers[GL_MINOR_VERSION] = 0;
}

FakeGL::~FakeGL()
{
    // Removed first, so no lookup can reach ResolveFake once the instance pointer is null.
    SetGLProcAddressResolverForTests(nullptr);
    gFakeGL = nullptr;
}

FakeGL& FakeGL::Get()
{
    return *gFakeGL;
}

std::vector<std::string> FakeGL::CallsTo(const char* name) const
{
    // The bracket ends the name, so asking for glGetString does not also return glGetStringi
    // calls.
    const std::string prefix = std::string(name) + "(";
    std::vector<std::string> found;
    for (const std::string& call : m_Calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

void FakeGL::SetExtensions(std::initializer_list<const char*> names)
{
    m_ExtensionList.assign(names.begin(), names.end());
    // Rebuilds the single string from the list, separated by spaces. A later SetExtensionString
    // changes the string alone, which lets a test make the two disagree.
    m_ExtensionString.clear();
    for (const std::string& name : m_ExtensionList)
        m_ExtensionString += (m_ExtensionString.empty() ? "" : " ") + name;
}

void FakeGL::Record(const char* name, const std::vector<std::string>& arguments)
{
    // Must give the same form as FakeGLCall, since tests compare the two as text. Without
    // arguments the result is "glGetError()".
    std::string call = std::string(name) + "(";
    for (size_t i = 0; i < arguments.size(); ++i)
        call += (i ? ", " : "") + arguments[i];
    m_Calls.push_back(call + ")");
}

uint32_t FakeGL::NewName()
{
    // Names start at 1 and are not reused after deletion, so 0 keeps its GL meaning of no object
    // and a stale name stays recognisable.
    m_LiveNames.insert(m_NextName);
    return m_NextName++;
}

uint32_t FakeGL::PopError()
{
    // Errors come out in the order they were pushed, one per call, as a loop that drains
    // glGetError expects.
    if (m_Errors.empty())
        return GL_NO_ERROR;
    const uint32_t error = m_Errors.front();
    m_Errors.pop_front();
    return error;
}

const char* FakeGL::ExtensionAt(uint32_t index) const
{
    return index < m_ExtensionList.size() ? m_ExtensionList[index].c_str() : nullptr;
}

int32_t FakeGL::Integer(uint32_t pname) const
{
    // Taken from the list, so the count agrees with ExtensionAt; a value given to SetInteger for
    // this name is ignored.
    if (pname == GL_NUM_EXTENSIONS)
        return static_cast<int32_t>(m_ExtensionList.size());
    const auto found = m_Integers.find(pname);
    return found == m_Integers.end() ? 0 : found->second;
}

uint8_t* FakeGL::Map(uint32_t buffer, intptr_t offset, intptr_t length)
{
    std::vector<uint8_t>& storage = m_Storage[buffer];
    // The signs are tested separately because offset -4 with length 8 would add up to 4 and pass.
    // With 64 bytes of storage, offset 48 and length 16 just fit, while length 17 gives null. A
    // buffer never sized has empty storage.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset + length) > storage.size())
        return nullptr;
    return storage.data() + offset;
}

// Takes integers only; an expected call with "&", a list or a fraction has to be written out as
// text.
std::string FakeGLCall(const char* name, std::initializer_list<long long> arguments)
{
    std::string call = std::string(name) + "(";
    bool first = true;
    for (long long argument : arguments)
    {
        call += (first ? "" : ", ") + std::to_string(argument);
        first = false;
    }
    return call + ")";
}
