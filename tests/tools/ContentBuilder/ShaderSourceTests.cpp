// The shader source reader: every part of a source lands in the stored
// records, and every malformed field stops with file, line and message.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tools/ContentBuilder/ShaderSource.h"

namespace ShaderSourceTesting
{
// Holds one of each thing the reader accepts: four property types, a normal, a use and a grab
// pass, and a second sub-shader whose pass gives nothing but its program. It is a raw string, so
// each \n inside "program" reaches the parser as a JSON escape and turns into a line break only
// when the string is decoded.
const char* const kFullShaderSource = R"({
    "name": "Test/Full",
    "fallback": "Test/Simple",
    "customEditor": "FullEditor",
    "disableNoSubshadersMessage": true,
    "properties": [
        {"name": "_Color", "description": "Tint", "type": "Color", "default": [1, 0.5, 0.25, 1], "attributes": ["HDR"]},
        {"name": "_Gloss", "type": "Range", "default": [0.5, 0, 1], "flags": 32},
        {"name": "_Scale", "type": "Float", "default": 2},
        {"name": "_MainTex", "type": "Texture", "texture": "white", "dimension": 2}
    ],
    "subShaders": [
        {"tags": {"Queue": "Geometry", "RenderType": "Opaque"}, "lod": 300, "passes": [
            {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"},
             "state": {"zWrite": 0, "cull": "_Cull", "colorMask": 7, "blendSrc": 5, "blendDst": 10,
                       "stencilRef": 3, "stencilComp": 3, "stencilPass": 2, "lighting": true, "lod": 100},
             "keywords": [[], ["SHADOWS_ON", "FOG_LINEAR"]],
             "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"},
            {"type": "use", "use": "Test/Simple/SHADOWCASTER"},
            {"type": "grab", "texture": "_Grab", "name": "GRAB"}
        ]},
        {"passes": [{"program": "#version 300 es\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n"}]}
    ]
})";

// Reads the full source once, then walks the stored shader from the outside in. The size checks
// are ASSERTs because the lines after them index into those lists; a short list has to end the
// test before it is read out of range.
TEST(ShaderSource, EveryPartOfASourceLandsInTheStoredRecords)
{
    ShaderSource source;
    ContentError error;
    ASSERT_TRUE(ParseShaderSource("full.shader.json", kFullShaderSource, source, error)) << error.ToString();
    const SerializedShader& shader = source.shader;
    EXPECT_EQ(shader.m_Name, "Test/Full");
    EXPECT_EQ(shader.m_FallbackName, "Test/Simple");
    EXPECT_EQ(shader.m_CustomEditorName, "FullEditor");
    EXPECT_TRUE(shader.m_DisableNoSubshadersMessage);

    ASSERT_EQ(shader.m_PropInfo.m_Props.size(), 4u);
    const SerializedProperty& color = shader.m_PropInfo.m_Props[0];
    EXPECT_EQ(color.m_Type, kSerializedPropertyColor);
    EXPECT_EQ(color.m_Description, "Tint");
    // Index 2 is the third of [1, 0.5, 0.25, 1], a value that occurs once in the array, so a
    // shifted or reversed copy would show.
    EXPECT_FLOAT_EQ(color.m_DefValue[2], 0.25f);
    ASSERT_EQ(color.m_Attributes.size(), 1u);
    EXPECT_EQ(color.m_Attributes[0], "HDR");
    EXPECT_EQ(shader.m_PropInfo.m_Props[1].m_Type, kSerializedPropertyRange);
    EXPECT_EQ(shader.m_PropInfo.m_Props[1].m_Flags, 32u);
    // A Range takes three numbers and keeps them in the order written: [0.5, 0, 1] puts 1 at index
    // 2.
    EXPECT_FLOAT_EQ(shader.m_PropInfo.m_Props[1].m_DefValue[2], 1.0f);
    // A single number, not wrapped in an array, lands in the first slot.
    EXPECT_FLOAT_EQ(shader.m_PropInfo.m_Props[2].m_DefValue[0], 2.0f);
    EXPECT_EQ(shader.m_PropInfo.m_Props[3].m_DefTexture.m_DefaultName, "white");
    EXPECT_EQ(shader.m_PropInfo.m_Props[3].m_DefTexture.m_TexDim, 2);

    ASSERT_EQ(shader.m_SubShaders.size(), 2u);
    const SerializedSubShader& first = shader.m_SubShaders[0];
    EXPECT_EQ(first.m_LOD, 300);
    ASSERT_EQ(first.m_Tags.pairs.size(), 2u);
    // Tag values are stored as ids and not as text, so the expected string goes through
    // TagNameToId before it is compared.
    EXPECT_EQ(first.m_Tags.Find(gShaderTagQueue), ShaderTags::TagNameToId("Geometry"));
    ASSERT_EQ(first.m_Passes.size(), 3u);

    const SerializedPass& normal = first.m_Passes[0];
    EXPECT_EQ(normal.m_Type, kSerializedPassNormal);
    EXPECT_EQ(normal.m_Name, "FORWARD");
    ASSERT_TRUE(normal.m_Tags.Has(gShaderTagLightMode));
    EXPECT_EQ(normal.m_Tags.Find(gShaderTagLightMode), ShaderTags::TagNameToId("ForwardBase"));
    const SerializedShaderState& state = normal.m_State;
    // The state object in the source has no name of its own; it takes over the name of its pass.
    EXPECT_EQ(state.m_Name, "FORWARD");
    EXPECT_FLOAT_EQ(state.zWrite.val, 0.0f);
    EXPECT_FLOAT_EQ(state.zTest.val, 4.0f); // left at the authored default
    // A state member given as a string refers to a property: "_Cull" is kept in the name, where a
    // number would be kept in val.
    EXPECT_STREQ(state.culling.name.GetName(), "_Cull");
    // The source writes colorMask, blendSrc and blendDst without a target index, and they land in
    // the first render target's entry.
    EXPECT_FLOAT_EQ(state.rtBlend[0].colMask.val, 7.0f);
    EXPECT_FLOAT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_FLOAT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_FLOAT_EQ(state.stencilRef.val, 3.0f);
    // stencilComp and stencilPass are written once without naming a face, so the same values must
    // reach the common, the front and the back operation.
    for (const SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
    {
        EXPECT_FLOAT_EQ(op->comp.val, 3.0f);
        EXPECT_FLOAT_EQ(op->pass.val, 2.0f);
    }
    EXPECT_TRUE(state.lighting);
    EXPECT_EQ(state.m_LOD, 100);

    // The kind of pass decides which field is filled: a use pass keeps the path of the pass it
    // borrows, a grab pass the name of its texture.
    EXPECT_EQ(first.m_Passes[1].m_Type, kSerializedPassUse);
    EXPECT_EQ(first.m_Passes[1].m_UseName, "Test/Simple/SHADOWCASTER");
    EXPECT_EQ(first.m_Passes[2].m_Type, kSerializedPassGrab);
    EXPECT_EQ(first.m_Passes[2].m_TextureName, "_Grab");

    // Four passes give two programs, since the use and grab passes carry none. Each entry holds
    // the indices of its sub-shader and pass, which tie it back to the stored shader.
    ASSERT_EQ(source.programs.size(), 2u);
    EXPECT_EQ(source.programs[0].subShader, 0u);
    EXPECT_EQ(source.programs[0].pass, 0u);
    // The source lists SHADOWS_ON before FOG_LINEAR, yet the stored set is in alphabetical order,
    // so the same keywords in another order make the same variant. The empty set stays as a
    // variant of its own, and the variants keep the order of the source.
    const std::vector<std::vector<std::string>> variants{{}, {"FOG_LINEAR", "SHADOWS_ON"}};
    EXPECT_EQ(source.programs[0].variants, variants);
    EXPECT_EQ(source.programs[1].subShader, 1u);
    EXPECT_EQ(source.programs[1].variants.size(), 1u); // without keywords: one variant
}

struct ShaderSourceFault
{
    const char* text;
    // Counted from 1, and expected to be the line of the faulty part, not that of the end of the
    // source.
    int32_t line;
    // A fragment that must occur somewhere in the reported message. An empty fragment is found in
    // any message, so such a row checks just the file and the line.
    const char* message;
};

// One pass around the fault; %s is replaced by the pass's members.
std::string SourceWithPass(const std::string& pass)
{
    return "{\"name\": \"T\",\n\"subShaders\": [{\"passes\": [\n" + pass + "\n]}]}";
}

// The least a program needs to be accepted: the version line first, then a VERTEX and a FRAGMENT
// block. Rows append it to a pass so that the fault under test is the one left to report. Its \n
// are JSON escapes, so it adds no line to the source.
const char* const kGoodProgram = R"("program": "#version 300 es\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n")";

TEST(ShaderSource, MalformedSourcesNameFileLineAndFault)
{
    // A std::string copy, because the rows join it to literals with +, and two plain character
    // pointers cannot be added.
    const std::string program = kGoodProgram;
    const std::vector<std::pair<std::string, ShaderSourceFault>> faults = {
        {"[]", {"", 1, "a shader source is an object, not array"}},
        {"{\"subShaders\": []}", {"", 1, "'name' is missing"}},
        {"{\"name\": \"\", \"subShaders\": []}", {"", 1, "'name' must not be empty"}},
        {"{\"name\": \"T\", \"subShaders\": [], \"colour\": 1}", {"", 1, "unknown member 'colour'"}},
        {"{\"name\": \"T\"}", {"", 1, "'subShaders' is missing"}},
        {"{\"name\": \"T\",\n\"subShaders\": [{\"passes\": []}]}", {"", 2, "a sub-shader has at least one pass"}},
        {"{\"name\": \"T\",\n\"subShaders\": [{\"lod\": -1, \"passes\": [{}]}]}", {"", 2, "'lod' takes an integer from 0"}},
        {"{\"name\": \"T\",\n\"properties\": [{\"name\": \"_C\", \"type\": \"Colour\", \"default\": 1}], \"subShaders\": []}",
         {"", 2, "property type 'Colour' is not Color"}},
        {"{\"name\": \"T\",\n\"properties\": [{\"name\": \"_C\", \"type\": \"Color\", \"default\": [1, 2]}], \"subShaders\": []}",
         {"", 2, "'default' of a Color property takes 4 numbers"}},
        {"{\"name\": \"T\",\n\"properties\": [{\"name\": \"_T\", \"type\": \"Texture\", \"default\": 1}], \"subShaders\": []}",
         {"", 2, "a Texture property takes 'texture' and 'dimension'"}},
        {"{\"name\": \"T\", \"properties\": [{\"name\": \"_A\", \"type\": \"Float\", \"default\": 1},\n"
         "{\"name\": \"_A\", \"type\": \"Float\", \"default\": 2}], \"subShaders\": []}",
         {"", 2, "property '_A' is declared twice"}},
        {SourceWithPass("{\"type\": \"copy\"}"), {"", 3, "pass type 'copy' is not normal, use or grab"}},
        {SourceWithPass("{\"type\": \"use\"}"), {"", 3, "'use' is missing"}},
        {SourceWithPass("{\"type\": \"use\", \"use\": \"A/B\", \"state\": {}}"), {"", 3, "a use pass: unknown member 'state'"}},
        {SourceWithPass("{}"), {"", 3, "a normal pass needs 'program'"}},
        {SourceWithPass(R"({"program": "#ifdef VERTEX\n#ifdef FRAGMENT"})"), {"", 3, "starts with \"#version 300 es\""}},
        {SourceWithPass(R"({"program": "#version 300 es\n#ifdef VERTEX\n"})"), {"", 3, "no \"#ifdef FRAGMENT\" block"}},
        {SourceWithPass("{\"state\": {\"zWrite\": true}, " + program + "}"), {"", 3, "'zWrite' takes a number or a property name"}},
        {SourceWithPass("{\"state\": {\"zwrite\": 1}, " + program + "}"), {"", 3, "a pass state: unknown member 'zwrite'"}},
        {SourceWithPass("{\"state\": {\"cull\": \"\"}, " + program + "}"), {"", 3, "'cull' names no property"}},
        {SourceWithPass("{\"state\": {\"zTest\": 1e60}, " + program + "}"), {"", 3, "'zTest' is out of a float's range"}},
        {SourceWithPass("{\"keywords\": [], " + program + "}"), {"", 3, "'keywords' lists at least one variant"}},
        {SourceWithPass("{\"keywords\": [[\"A B\"]], " + program + "}"), {"", 3, "keyword 'A B' is not made of letters"}},
        {SourceWithPass("{\"keywords\": [[\"A\", \"A\"]], " + program + "}"), {"", 3, "a variant names a keyword twice"}},
        {SourceWithPass("{\"keywords\": [[\"A\", \"B\"], [\"B\", \"A\"]], " + program + "}"), {"", 3, "this keyword set is listed twice"}},
        {SourceWithPass("{\"tags\": {\"A\": 1}, " + program + "}"), {"", 3, "'A' takes a string, not number"}},
        {SourceWithPass("{\"requirements\": -1, " + program + "}"), {"", 3, "'requirements' takes an integer from 0"}},
        {"{\"name\": \"T\", \"subShaders\": [", {"", 1, ""}},
    };
    for (const auto& [text, fault] : faults)
    {
        // All rows share the checks below; the trace adds the source text to a failure, so it
        // shows which row broke.
        SCOPED_TRACE(text);
        ShaderSource source;
        ContentError error;
        // An ASSERT, because the error fields mean nothing once a faulty source has been accepted.
        // Source and error are made anew for each row, so nothing reported for an earlier one can
        // satisfy a later one.
        ASSERT_FALSE(ParseShaderSource("bad.shader.json", text, source, error));
        EXPECT_EQ(error.file, "bad.shader.json");
        EXPECT_EQ(error.line, fault.line);
        EXPECT_NE(error.message.find(fault.message), std::string::npos) << error.message;
    }
}
} // namespace ShaderSourceTesting
