// The builder's GLSL check: programs are linked through the OpenGL ES
// device's program path, a program that does not link stops the build with
// the shader and pass named, the lists stored with a program are those the
// player's device reflects, and without a driver the build goes on after one
// line.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <lz4.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace GlslProgramCheckTesting
{
// Wraps GLSL text in the smallest shader source the tests need: one subshader with one pass named
// Main. Only newlines are escaped, so the program must hold no double quotes, backslashes or other
// control characters, and the name goes in as it is.
std::string ShaderSourceWith(const char* name, const std::string& program)
{
    // A JSON string cannot hold a raw newline, yet GLSL needs its line ends because each #
    // directive runs to the end of its line. A two-line text such as a, newline, b therefore
    // becomes the four characters a, backslash, n, b, which the JSON parser turns back.
    std::string escaped;
    for (char c : program)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return std::string(R"({"name": ")") + name + R"(", "subShaders": [{"passes": [{"name": "Main", "program": ")" + escaped + R"("}]}]})";
}

// Parses and writes one shader with a check that lives only for this call. False can mean a source
// that did not parse, no driver, or a refused write, so a caller that must tell these apart looks
// for the driver itself or reads the error.
bool WriteWithCheck(const char* name, const std::string& program, std::vector<uint8_t>& bytes, ContentError& error)
{
    ShaderSource source;
    if (!ParseShaderSource("check.shader.json", ShaderSourceWith(name, program), source, error))
        return false;
    GlslProgramCheck check;
    // The error is not filled in here. SetUp of the fixture below relies on that: false with an
    // empty message is not counted there as a failed write.
    if (!check.IsAvailable())
        return false;
    return WriteShaderAsset(source, bytes, error, &check);
}

// Every kind of parameter the device reflects from a pass's text.
const char kCheckedProgram[] =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "uniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\n"
    "uniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\n"
    "uniform highp vec4 _Offsets[3];\n"
    "uniform highp mat3 _Rotation;\n"
    "uniform PerMaterial { highp vec4 _Tint; highp float _Scale; highp mat4 _Extra; };\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec2 in_TEXCOORD0;\n"
    "out highp vec2 uv;\n"
    "void main()\n"
    "{\n"
    "    uv = in_TEXCOORD0 * _Scale;\n"
    "    highp vec4 p = vec4(_Rotation * in_POSITION0.xyz, 1.0) + _Offsets[2] + _Tint + _Extra[0];\n"
    "    highp vec4 w = hlslcc_mtx4x4quarn_ObjectToWorld[0] * p.x + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n"
    "    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * w.x + hlslcc_mtx4x4quarn_MatrixVP[3];\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision highp float;\n"
    "uniform sampler2D _MainTex;\n"
    "uniform int _Mode;\n"
    "in highp vec2 uv;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main() { SV_Target0 = texture(_MainTex, uv) * float(_Mode); }\n"
    "#endif\n";

TEST(GlslProgramCheck, AProgramThatDoesNotLinkStopsTheBuildNamingShaderAndPass)
{
    // Works on a copy, since the other test needs the program intact. The replaced text is 14
    // characters long and must stay in kCheckedProgram word for word: if find missed it, replace
    // would throw. The result multiplies the vec4 from texture() by a vec3, for which GLSL has no
    // operator, so the fragment stage fails.
    std::string program(kCheckedProgram);
    program.replace(program.find("* float(_Mode)"), 14, "* vec3(1.0)");
    std::vector<uint8_t> bytes;
    ContentError error;
    {
        // WriteWithCheck also returns false without a driver, so the driver is looked for first.
        // The block ends this check before WriteWithCheck makes its own.
        GlslProgramCheck check;
        if (!check.IsAvailable())
            GTEST_SKIP() << "no OpenGL ES driver";
    }
    EXPECT_FALSE(WriteWithCheck("Test/Broken", program, bytes, error));
    // rfind with position 0 can match only at the start, so this is a prefix test. With no
    // keywords in the source, the message has no variant part.
    EXPECT_EQ(error.message.rfind("shader 'Test/Broken' pass 'Main' does not compile: ", 0), 0u) << error.message;
    // The prefix above does not contain the word, so a match must come from the text after it.
    EXPECT_NE(error.message.find("error"), std::string::npos) << "the compiler's own words follow";
}

// Each variant is checked with its own keywords defined: code only one variant
// compiles in stops the build naming that variant.
TEST(GlslProgramCheck, AVariantThatDoesNotCompileStopsTheBuildNamingIt)
{
    {
        GlslProgramCheck check;
        if (!check.IsAvailable())
            GTEST_SKIP() << "no OpenGL ES driver";
    }
    // In this raw string the \n pairs reach the JSON parser as escapes. Of the three variants, the
    // one without keywords has an empty fragment main and the FOG_LINEAR one writes a vec4, so
    // both are valid. Only the third also compiles in the BROKEN_ON line, which assigns a vec3 to
    // the vec4 output.
    const char* const kSource = R"({"name": "Test/BrokenVariant", "subShaders": [{"passes": [{"name": "Main",
        "keywords": [[], ["FOG_LINEAR"], ["FOG_LINEAR", "BROKEN_ON"]],
        "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nlayout(location = 0) out vec4 SV_Target0;\nvoid main() {\n#ifdef FOG_LINEAR\n SV_Target0 = vec4(1.0);\n#endif\n#ifdef BROKEN_ON\n SV_Target0 = vec3(1.0);\n#endif\n}\n#endif\n"}]}]})";
    ShaderSource source;
    ContentError error;
    ASSERT_TRUE(ParseShaderSource("check.shader.json", kSource, source, error)) << error.ToString();
    GlslProgramCheck check;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(WriteShaderAsset(source, bytes, error, &check));
    // The source lists FOG_LINEAR before BROKEN_ON, but the message is expected to give the names
    // in alphabetical order.
    EXPECT_EQ(error.message.rfind("shader 'Test/BrokenVariant' pass 'Main' variant 'BROKEN_ON FOG_LINEAR' does not compile: ", 0), 0u)
        << error.message;
}

// The asset is written, and its device gone, before the fixture's device starts.
class GlslStoredListsTest : public GLESDeviceTest
{
protected:
    // A write that left an error ends SetUp before the base class starts its device, and gtest
    // then does not run the test body.
    void SetUp() override
    {
        ContentError error;
        m_Written = WriteWithCheck("Test/Checked", kCheckedProgram, m_Bytes, error);
        ASSERT_TRUE(error.message.empty()) << error.message;
        GLESDeviceTest::SetUp();
    }
    std::vector<uint8_t> m_Bytes;
    // Set by SetUp and tested first in the body, because m_Bytes is of use only when the write
    // succeeded.
    bool m_Written = false;
};

TEST_F(GlslStoredListsTest, TheStoredListsAreWhatThePlayersDeviceReflects)
{
    ASSERT_TRUE(m_Written);
    StoredShaderAsset stored;
    BinaryReadTransfer reader(0, m_Bytes.data(), m_Bytes.size());
    reader.TransferRoot(stored, "Shader");
    ASSERT_FALSE(reader.HasFailed());
    // The whole compressed blob is unpacked as one LZ4 block into a buffer of the first stored
    // length. LZ4 returns the number of bytes written, or a negative number for bad input, so
    // equality shows that the block filled the buffer exactly.
    std::vector<uint8_t> blob(stored.programs.decompressedLengths[0]);
    ASSERT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(stored.programs.compressedBlob.data()), reinterpret_cast<char*>(blob.data()),
                                  static_cast<int>(stored.programs.compressedBlob.size()), static_cast<int>(blob.size())),
              static_cast<int>(blob.size()));
    // The first entry's offset and size are read from bytes 4 to 7 and 8 to 11 of the blob. They
    // are copied with memcpy because a byte buffer should not be read through a uint32_t pointer.
    // The offset counts from the start of the blob.
    uint32_t offset = 0, size = 0;
    std::memcpy(&offset, blob.data() + 4, 4);
    std::memcpy(&size, blob.data() + 8, 4);
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    int32_t codeOffset = -1;
    SerializedSubProgram* record = LoadSubProgramFromBlobEntry(blob.data() + offset, blob.data() + offset + size, codeOffset, space);
    ASSERT_NE(record, nullptr);
    // The two hlslcc_mtx4x4 arrays are declared as vec4[4] but must be listed as matrices. If they
    // were taken as plain arrays, this list would hold 4 entries and the next one only 1.
    EXPECT_EQ(record->m_VectorParams.size(), 2u) << "_Offsets and _Mode";
    EXPECT_EQ(record->m_MatrixParams.size(), 3u) << "_Rotation and the two built-in matrices";
    ASSERT_EQ(record->m_ConstantBuffers.size(), 1u);
    // _Tint and _Scale are the block's vectors and _Extra is its matrix. Members of PerMaterial
    // must not show up in the loose lists above.
    EXPECT_EQ(record->m_ConstantBuffers[0].m_VectorParams.size(), 2u);
    EXPECT_EQ(record->m_ConstantBuffers[0].m_MatrixParams.size(), 1u);
    EXPECT_EQ(record->m_TextureParams.size(), 1u);

    // As the player builds the variant and its device makes the program.
    dynamic_array<FastPropertyName> names(kMemTempAlloc);
    SubProgram* variant = BuildSubProgram(*record, names, nullptr);
    // The record is needed only to build the variant. Nothing after this line may read it.
    DeleteBlobSubProgram(record);
    ASSERT_NE(variant, nullptr);
    variant->CreateGpuProgram();
    GpuProgram* program = variant->GetGpuProgram();
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    // The cast is not checked at run time. It holds because the fixture runs the OpenGL ES device,
    // whose programs are of this class.
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // Two sources meet here: these parameters come from the program the device has just linked,
    // and those of the variant come from the stored record. The checks below hold one against the
    // other.
    const GpuProgramParameters& reflected = glsl->GetParameters();
    const GpuProgramParameters& built = *variant->GetParameters();
    EXPECT_TRUE(glsl->MapStored(built).IsIdentity()) << "every stored position is the reflected one";
    // Slots the program does not use are compared too, so a matrix present on one side only is
    // also found.
    for (int32_t slot = 0; slot < GpuProgramParameters::kBuiltinMatrixSlotCount; ++slot)
        EXPECT_EQ(built.GetBuiltinMatrixParam(slot).offset, reflected.GetBuiltinMatrixParam(slot).offset) << slot;
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(built.GetValueParams().size(), reflected.GetValueParams().size());
    for (size_t i = 0; i < built.GetValueParams().size(); ++i)
        EXPECT_EQ(built.GetValueParams()[i].index, reflected.GetValueParams()[i].index) << "locations " << i;
    EXPECT_EQ(built.GetConstantBuffers()[0].bindIndex, reflected.GetConstantBuffers()[0].bindIndex);
    EXPECT_EQ(built.GetConstantBuffers()[0].size, reflected.GetConstantBuffers()[0].size);
    EXPECT_EQ(built.GetTextureParams()[0].index, reflected.GetTextureParams()[0].index);
    // Comes last because the references above were taken from the variant and its program.
    SubProgram::Destroy(variant);
}

// Runs the tool as a child process, so the changed EGL setting reaches the tool alone and not the
// driver use of this test process.
TEST(GlslProgramCheck, WithoutADriverTheBuildGoesOnAfterOneLine)
{
    const char* tool = getenv("QUARN_CONTENT_TOOL");
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!tool || !content)
        GTEST_SKIP() << "run through ctest, which names the tool and the content folder";
    const std::string data = testing::TempDir() + "glsl-check-without-driver/Data";
    // No EGL vendor library: the machine has no OpenGL ES driver.
    const std::string command = std::string("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json '") + tool + "' '" + content + "' '" + data +
                                "' --compression none 2>&1";
    // The shell command joins stderr to stdout, so the pipe carries both. The single quotes around
    // the paths keep spaces in them intact.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // fread returns 0 at the end of the output, which ends the loop. The count is passed on
    // because the buffer has no terminator.
    while (size_t read = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    // Waits for the tool and gives its wait status, which is 0 only for a normal exit with code 0.
    // The pipe is read to its end first, so the tool never writes to a closed pipe.
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    // The tool's own lines; a sanitized build's allocator may add notes of its own.
    std::string toolLines;
    for (size_t at = 0; at < output.size();)
    {
        // A last line without a newline makes find return npos, which min cuts to the end of the
        // text. Then at becomes size + 1 and the loop stops.
        const size_t end = std::min(output.find('\n', at), output.size());
        if (output.compare(at, 14, "quarn-content:") == 0)
            toolLines += output.substr(at, end - at) + "\n";
        at = end + 1;
    }
    // The comparison is exact, so a second line from the tool fails the test just as a changed or
    // absent one does.
    EXPECT_EQ(toolLines, "quarn-content: no OpenGL ES driver (EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)): the GLSL "
                         "programs are written unchecked\n")
        << output;
}
} // namespace GlslProgramCheckTesting
