/*
 * Turns a parsed JSON document into the stored shader records, descending from the shader through
 * its sub-shaders to their passes. Each step returns false on the first fault, after filling the
 * shared error with file, line and message, and the callers hand that false straight up. Programs
 * of normal passes are not put into the pass records: they collect in one flat list beside them,
 * tagged with sub-shader and pass index. An absent optional member leaves its target untouched, so
 * defaults must be in place before a member is read.
 */
#include "tools/ContentBuilder/ShaderSource.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>

namespace
{
// Reads one JSON object of a shader source, checking kinds and members.
class ShaderSourceReader
{
public:
    ShaderSourceReader(const std::string& file, ContentError& error) : m_File(file), m_Error(error) {}

    // Returns false by design, so a check can report and leave in one statement: return Fail(...).
    // The line comes from the value passed in, so pass the offending member where there is one and
    // the enclosing object when a member is absent.
    bool Fail(const JsonValue& at, const std::string& message)
    {
        m_Error = {m_File, at.line, message};
        return false;
    }

    // The kind test comes first because the callers go on to look members up in this value. The
    // text in what opens both messages, for example "a property: unknown member 'colour'". A
    // member added to a reader must be added to its list here too, or sources using it are
    // refused.
    bool Members(const JsonValue& object, const char* what, std::initializer_list<const char*> known)
    {
        if (object.kind != JsonValue::kObject)
            return Fail(object, std::string(what) + " is an object, not " + JsonKindName(object.kind));
        for (const JsonMember& member : object.members)
        {
            if (std::none_of(known.begin(), known.end(), [&](const char* name) { return member.name == name; }))
                return Fail(member.value, std::string(what) + ": unknown member '" + member.name + "'");
        }
        return true;
    }

    // The name is the member as the author wrote it and serves the message alone. For elements of
    // an array the callers pass the array's own name.
    bool Kind(const JsonValue& value, JsonValue::Kind kind, const char* name)
    {
        if (value.kind == kind)
            return true;
        return Fail(value, std::string("'") + name + "' takes " + Article(kind) + ", not " + JsonKindName(value.kind));
    }

    // An absent optional text succeeds and keeps what out already held, which is how Pass gets its
    // default type. With required set, both a missing and an empty text fail; without it, an empty
    // text is accepted and stored as empty.
    bool Text(const JsonValue& object, const char* name, core::string& out, bool required = false)
    {
        const JsonValue* value = object.Find(name);
        // Fail yields false, so this is true for an optional member and a reported failure for a
        // required one.
        if (!value)
            return !required || Fail(object, std::string("'") + name + "' is missing");
        if (!Kind(*value, JsonValue::kString, name))
            return false;
        if (required && value->text.empty())
            return Fail(*value, std::string("'") + name + "' must not be empty");
        // The length is passed explicitly instead of being measured up to a zero character.
        out.assign(value->text.c_str(), value->text.size());
        return true;
    }

    bool Flag(const JsonValue& object, const char* name, bool& out)
    {
        const JsonValue* value = object.Find(name);
        if (!value)
            return true;
        if (!Kind(*value, JsonValue::kBool, name))
            return false;
        out = value->boolean;
        return true;
    }

    // Both ends of the range are allowed. An absent member keeps the value already in out, so
    // callers set the default first. They then narrow the result with a cast, which loses nothing
    // as long as the limits given here fit the narrower type.
    bool Integer(const JsonValue& object, const char* name, int64_t low, int64_t high, int64_t& out)
    {
        const JsonValue* value = object.Find(name);
        if (!value)
            return true;
        // The range is tested on the double before signedValue is used. The limits passed in this
        // file go up to UINT32_MAX, which a double holds exactly, so the comparison does not
        // round.
        if (value->kind != JsonValue::kNumber || !value->isInteger || value->real < static_cast<double>(low) ||
            value->real > static_cast<double>(high))
            return Fail(*value, std::string("'") + name + "' takes an integer from " + std::to_string(low) + " to " + std::to_string(high));
        out = value->signedValue;
        return true;
    }

    bool Number(const JsonValue& value, const char* name, float& out)
    {
        if (!Kind(value, JsonValue::kNumber, name))
            return false;
        // The test is made after narrowing: 1e39 is finite as a double but becomes infinite as a
        // float, whose largest value is about 3.4e38.
        if (!std::isfinite(static_cast<float>(value.real)))
            return Fail(value, std::string("'") + name + "' is out of a float's range");
        out = static_cast<float>(value.real);
        return true;
    }

    // A tag map: an object of texts, held by interned id. Names differing
    // only in case are one tag.
    bool Tags(const JsonValue& object, SerializedTagMap& out)
    {
        const JsonValue* tags = object.Find("tags");
        if (!tags)
            return true;
        if (!Kind(*tags, JsonValue::kObject, "tags"))
            return false;
        // Cleared so that the duplicate test below sees tags of this object alone.
        out.pairs.clear();
        for (const JsonMember& member : tags->members)
        {
            if (member.name.empty())
                return Fail(member.value, "a tag name must not be empty");
            if (!Kind(member.value, JsonValue::kString, member.name.c_str()))
                return false;
            // Comparing interned ids rather than the texts is what makes "Queue" and "queue" clash
            // in the test below.
            const ShaderTagID name = ShaderTags::TagNameToId(member.name.c_str());
            if (out.Has(name))
                return Fail(member.value, "tag '" + member.name + "' is given twice");
            out.Set(name, ShaderTags::TagNameToId(member.value.text.c_str()));
        }
        return true;
    }

    // Reads the type first, because it decides which other members are allowed and how many
    // default numbers are expected.
    bool Property(const JsonValue& source, SerializedProperty& out)
    {
        // The position in this table is stored as the type (Color 0, Vector 1, Float 2, Range 3,
        // Texture 4). The order must agree with the kSerializedProperty constants compared below,
        // and reordering it would change the stored data.
        static const char* const kTypes[] = {"Color", "Vector", "Float", "Range", "Texture"};
        if (!Members(source, "a property", {"name", "description", "type", "flags", "attributes", "default", "texture", "dimension"}))
            return false;
        if (!Text(source, "name", out.m_Name, true) || !Text(source, "description", out.m_Description))
            return false;
        const JsonValue* type = source.Find("type");
        if (!type)
            return Fail(source, "'type' is missing");
        if (!Kind(*type, JsonValue::kString, "type"))
            return false;
        const auto found = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const char* name) { return type->text == name; });
        if (found == std::end(kTypes))
            return Fail(*type, "property type '" + type->text + "' is not Color, Vector, Float, Range or Texture");
        out.m_Type = static_cast<int32_t>(found - std::begin(kTypes));
        // Read through 64 bits because the upper limit, UINT32_MAX, does not fit a signed 32-bit
        // integer. Without the member the flags are 0.
        int64_t flags = 0;
        if (!Integer(source, "flags", 0, UINT32_MAX, flags))
            return false;
        out.m_Flags = static_cast<uint32_t>(flags);
        if (const JsonValue* attributes = source.Find("attributes"))
        {
            if (!Kind(*attributes, JsonValue::kArray, "attributes"))
                return false;
            for (const JsonValue& attribute : attributes->items)
            {
                if (!Kind(attribute, JsonValue::kString, "attributes"))
                    return false;
                out.m_Attributes.emplace_back(attribute.text.c_str(), kMemShader);
            }
        }
        const bool texture = out.m_Type == kSerializedPropertyTexture;
        // Textures and the other types exclude each other's members, so a misplaced member is
        // reported instead of being silently ignored.
        if (texture ? source.Find("default") != nullptr : (source.Find("texture") || source.Find("dimension")))
            return Fail(source, texture ? "a Texture property takes 'texture' and 'dimension', not 'default'"
                                        : "only a Texture property takes 'texture' and 'dimension'");
        if (texture)
        {
            // Stays 2 when 'dimension' is absent.
            int64_t dimension = 2;
            if (!Text(source, "texture", out.m_DefTexture.m_DefaultName) || !Integer(source, "dimension", 0, 6, dimension))
                return false;
            out.m_DefTexture.m_TexDim = static_cast<int32_t>(dimension);
            return true;
        }
        // Colours and vectors take four numbers, a float one, a range its
        // value, minimum and maximum.
        const size_t count = out.m_Type == kSerializedPropertyRange ? 3 : out.m_Type == kSerializedPropertyFloat ? 1 : 4;
        const JsonValue* value = source.Find("default");
        if (!value)
            return Fail(source, "'default' is missing");
        // A Float may be written as 0.5 or as [0.5]. The bare number ends here; the array goes on
        // to the general check below with a count of 1.
        if (count == 1 && value->kind == JsonValue::kNumber)
            return Number(*value, "default", out.m_DefValue[0]);
        // The length must match exactly. A Range given as [0.5, 0, 1] fills the first three
        // default values in that order, while a Color with three numbers is refused.
        if (value->kind != JsonValue::kArray || value->items.size() != count)
            return Fail(*value, "'default' of a " + type->text + " property takes " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
        {
            if (!Number(value->items[i], "default", out.m_DefValue[i]))
                return false;
        }
        return true;
    }

    // A fixed-function value: a number, or the name of the property that gives it.
    bool StateValue(const JsonValue& state, const char* name, SerializedShaderFloatValue& out)
    {
        const JsonValue* value = state.Find(name);
        if (!value)
            return true;
        if (value->kind == JsonValue::kString)
        {
            // Neither the empty text nor "<noninit>" can be stored as a property reference.
            if (value->text.empty() || value->text == "<noninit>")
                return Fail(*value, std::string("'") + name + "' names no property");
            // The number in out.val is left alone, so a default set by State stays beside the
            // name.
            out.name.Init(value->text.c_str());
            return true;
        }
        if (value->kind != JsonValue::kNumber)
            return Fail(*value, std::string("'") + name + "' takes a number or a property name, not " + JsonKindName(value->kind));
        return Number(*value, name, out.val);
    }

    // Writes the defaults before looking for 'state', so a pass without that member still gets
    // them, and the reads below replace just the values the source names. The colour mask is not
    // assigned here: it keeps what the record starts with unless 'colorMask' is given.
    bool State(const JsonValue& pass, SerializedShaderState& out)
    {
        // The defaults of an authored pass: depth test less-or-equal with
        // writes, back faces culled, every colour channel, stencil always passing.
        out.zTest.val = 4;
        out.zWrite.val = 1;
        out.zClip.val = 1;
        out.culling.val = 2;
        out.stencilReadMask.val = 255;
        out.stencilWriteMask.val = 255;
        for (SerializedStencilOp* op : {&out.stencilOp, &out.stencilOpFront, &out.stencilOpBack})
            op->comp.val = 8;
        const JsonValue* state = pass.Find("state");
        if (!state)
            return true;
        if (!Members(*state, "a pass state",
                     {"zTest", "zWrite", "zClip", "cull", "offsetFactor", "offsetUnits", "alphaToMask", "colorMask", "blendSrc", "blendDst",
                      "blendSrcAlpha", "blendDstAlpha", "blendOp", "blendOpAlpha", "stencilRef", "stencilReadMask", "stencilWriteMask",
                      "stencilComp", "stencilPass", "stencilFail", "stencilZFail", "lighting", "lod"}))
            return false;
        // The source describes one blend state, stored in the first render target's entry. The
        // other entries keep their initial values.
        SerializedShaderRTBlendState& blend = out.rtBlend[0];
        // Pairs each member that fills a single value with its field. A new entry also needs its
        // name in the list passed to Members above, or the member is refused before this table is
        // reached. The stencil operations, 'lighting' and 'lod' are handled after the loop because
        // they fill several fields or are of another kind.
        const std::pair<const char*, SerializedShaderFloatValue*> values[] = {
            {"zTest", &out.zTest},
            {"zWrite", &out.zWrite},
            {"zClip", &out.zClip},
            {"cull", &out.culling},
            {"offsetFactor", &out.offsetFactor},
            {"offsetUnits", &out.offsetUnits},
            {"alphaToMask", &out.alphaToMask},
            {"colorMask", &blend.colMask},
            {"blendSrc", &blend.srcBlend},
            {"blendDst", &blend.destBlend},
            {"blendSrcAlpha", &blend.srcBlendAlpha},
            {"blendDstAlpha", &blend.destBlendAlpha},
            {"blendOp", &blend.blendOp},
            {"blendOpAlpha", &blend.blendOpAlpha},
            {"stencilRef", &out.stencilRef},
            {"stencilReadMask", &out.stencilReadMask},
            {"stencilWriteMask", &out.stencilWriteMask},
        };
        for (const auto& [name, value] : values)
        {
            if (!StateValue(*state, name, *value))
                return false;
        }
        // One stencil operation for both faces.
        for (SerializedStencilOp* op : {&out.stencilOp, &out.stencilOpFront, &out.stencilOpBack})
        {
            // The same four members are read again for each of the three records, so the general,
            // front and back operations end up equal. An absent member leaves the default
            // comparison of 8 in all three.
            if (!StateValue(*state, "stencilComp", op->comp) || !StateValue(*state, "stencilPass", op->pass) ||
                !StateValue(*state, "stencilFail", op->fail) || !StateValue(*state, "stencilZFail", op->zFail))
                return false;
        }
        int64_t lod = 0;
        if (!Flag(*state, "lighting", out.lighting) || !Integer(*state, "lod", 0, INT32_MAX, lod))
            return false;
        out.m_LOD = static_cast<int32_t>(lod);
        return true;
    }

    // On success there is at least one variant, since a missing list stands for a single variant
    // without keywords. Writing [[]] gives the same result, and [[], ["FOG"]] gives two variants:
    // one plain and one with FOG.
    bool Variants(const JsonValue& pass, ShaderSourceProgram& out)
    {
        const JsonValue* keywords = pass.Find("keywords");
        if (!keywords)
        {
            out.variants.emplace_back();
            return true;
        }
        if (!Kind(*keywords, JsonValue::kArray, "keywords"))
            return false;
        // An empty outer list would leave the pass with a program but no variant to compile, so it
        // is refused rather than read as the plain variant.
        if (keywords->items.empty())
            return Fail(*keywords, "'keywords' lists at least one variant ([] for the one without keywords)");
        // Holds the sorted keyword lists, so ["A", "B"] and ["B", "A"] count as the same set.
        std::set<std::vector<std::string>> seen;
        for (const JsonValue& variant : keywords->items)
        {
            if (!Kind(variant, JsonValue::kArray, "keywords"))
                return false;
            std::vector<std::string> names;
            for (const JsonValue& keyword : variant.items)
            {
                if (!Kind(keyword, JsonValue::kString, "keywords"))
                    return false;
                // Plain ASCII ranges are compared, so the result does not depend on the locale as
                // the character functions of the C library would.
                const bool valid = !keyword.text.empty() && std::all_of(keyword.text.begin(), keyword.text.end(), [](char c) {
                    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                });
                if (!valid)
                    return Fail(keyword, "keyword '" + keyword.text + "' is not made of letters, digits and '_'");
                names.push_back(keyword.text);
            }
            // Sorting puts repeated names side by side, which the adjacent_find below relies on,
            // and gives each set one spelling for the test against earlier variants.
            std::sort(names.begin(), names.end());
            if (std::adjacent_find(names.begin(), names.end()) != names.end())
                return Fail(variant, "a variant names a keyword twice");
            // insert stores a copy, so the list can still be moved into the result afterwards.
            if (!seen.insert(names).second)
                return Fail(variant, "this keyword set is listed twice");
            out.variants.push_back(std::move(names));
        }
        return true;
    }

    bool Program(const JsonValue& pass, ShaderSourceProgram& out)
    {
        const JsonValue* program = pass.Find("program");
        if (!program)
            return Fail(pass, "a normal pass needs 'program'");
        if (!Kind(*program, JsonValue::kString, "program"))
            return false;
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        // GLSL ES 3.00 wants the version directive ahead of everything else, so even a leading
        // blank line or comment is refused.
        if (program->text.rfind("#version 300 es", 0) != 0)
            return Fail(*program, "the program starts with \"#version 300 es\"");
        // Both stages share the one text and are told apart by these conditional blocks. The test
        // is for their presence and does not parse the text between them.
        for (const char* block : {kShaderSourceVertexBlock, kShaderSourceFragmentBlock})
        {
            if (program->text.find(block) == std::string::npos)
                return Fail(*program, std::string("the program has no \"") + block + "\" block");
        }
        // A zero character would end the text early wherever it is taken as a C string.
        if (program->text.find('\0') != std::string::npos)
            return Fail(*program, "the program holds a zero character");
        out.text = program->text;
        return true;
    }

    // Appends to programs for a normal pass alone; use and grab passes leave the list as it is.
    // The two indices are the pass's position in the source and tie a program back to its record.
    bool Pass(const JsonValue& source, size_t subShader, size_t index, SerializedPass& out, std::vector<ShaderSourceProgram>& programs)
    {
        // The kind is checked here because Members cannot run yet: the allowed members depend on
        // the type, which must be read first.
        if (source.kind != JsonValue::kObject)
            return Fail(source, std::string("a pass is an object, not ") + JsonKindName(source.kind));
        // This default applies when 'type' is absent. The last branch below is therefore reached
        // only with a 'type' present, and the value it looks up for the message exists.
        core::string type("normal", kMemShader);
        if (!Text(source, "type", type))
            return false;
        if (type == "use")
        {
            // A use pass ends here: it has a reference to another pass and takes no name, tags or
            // state of its own.
            out.m_Type = kSerializedPassUse;
            return Members(source, "a use pass", {"type", "use"}) && Text(source, "use", out.m_UseName, true);
        }
        if (type == "grab")
        {
            out.m_Type = kSerializedPassGrab;
            if (!Members(source, "a grab pass", {"type", "name", "texture", "tags"}) || !Text(source, "texture", out.m_TextureName))
                return false;
        }
        else if (type == "normal")
        {
            if (!Members(source, "a normal pass", {"type", "name", "tags", "state", "keywords", "program", "requirements"}))
                return false;
            // Built apart and appended after every part has been read, so the list holds no
            // half-read program. With the passes [grab, normal] it gains one entry whose pass
            // index is 1, so position in the list is not the pass index.
            ShaderSourceProgram program;
            program.subShader = subShader;
            program.pass = index;
            int64_t requirements = 0;
            if (!State(source, out.m_State) || !Variants(source, program) || !Program(source, program) ||
                !Integer(source, "requirements", 0, INT32_MAX, requirements))
                return false;
            program.requirements = static_cast<int32_t>(requirements);
            programs.push_back(std::move(program));
        }
        else
            return Fail(*source.Find("type"), "pass type '" + std::string(type.c_str()) + "' is not normal, use or grab");
        if (!Text(source, "name", out.m_Name) || !Tags(source, out.m_Tags))
            return false;
        // The state record carries its own copy of the name and tags, so they are copied once both
        // have been read. This holds for grab passes as well as normal ones.
        out.m_State.m_Name = out.m_Name;
        out.m_State.m_Tags = out.m_Tags;
        return true;
    }

    bool SubShader(const JsonValue& source, size_t index, SerializedSubShader& out, std::vector<ShaderSourceProgram>& programs)
    {
        if (!Members(source, "a sub-shader", {"tags", "lod", "passes"}) || !Tags(source, out.m_Tags))
            return false;
        int64_t lod = 0;
        if (!Integer(source, "lod", 0, INT32_MAX, lod))
            return false;
        out.m_LOD = static_cast<int32_t>(lod);
        const JsonValue* passes = source.Find("passes");
        if (!passes)
            return Fail(source, "'passes' is missing");
        if (!Kind(*passes, JsonValue::kArray, "passes"))
            return false;
        // Unlike the shader's list of sub-shaders, which may be empty, this list needs an entry.
        if (passes->items.empty())
            return Fail(*passes, "a sub-shader has at least one pass");
        for (size_t i = 0; i < passes->items.size(); ++i)
        {
            // The record is added first and filled in place. The reference stays valid because
            // nothing else is added to m_Passes until Pass returns, and the record's position
            // equals the index i handed on.
            if (!Pass(passes->items[i], index, i, out.m_Passes.emplace_back(), programs))
                return false;
        }
        return true;
    }

    // Entry point of the descent. It appends to the lists in out, so out must start empty, which
    // ReadShaderSource sees to.
    bool Shader(const JsonValue& document, ShaderSource& out)
    {
        if (!Members(document, "a shader source",
                     {"name", "fallback", "customEditor", "disableNoSubshadersMessage", "properties", "subShaders"}))
            return false;
        SerializedShader& shader = out.shader;
        if (!Text(document, "name", shader.m_Name, true) || !Text(document, "fallback", shader.m_FallbackName) ||
            !Text(document, "customEditor", shader.m_CustomEditorName) ||
            !Flag(document, "disableNoSubshadersMessage", shader.m_DisableNoSubshadersMessage))
            return false;
        if (const JsonValue* properties = document.Find("properties"))
        {
            if (!Kind(*properties, JsonValue::kArray, "properties"))
                return false;
            // Property names are compared exactly, so names that differ in case are two
            // properties, unlike tags.
            std::set<std::string> names;
            for (const JsonValue& property : properties->items)
            {
                SerializedProperty& stored = shader.m_PropInfo.m_Props.emplace_back();
                if (!Property(property, stored))
                    return false;
                // Checked after Property has run, since that is what validates and stores the
                // name.
                if (!names.insert(stored.m_Name.c_str()).second)
                    return Fail(property, "property '" + std::string(stored.m_Name.c_str()) + "' is declared twice");
            }
        }
        // The member itself is required, but an empty array passes and gives a shader without
        // sub-shaders.
        const JsonValue* subShaders = document.Find("subShaders");
        if (!subShaders)
            return Fail(document, "'subShaders' is missing");
        if (!Kind(*subShaders, JsonValue::kArray, "subShaders"))
            return false;
        for (size_t i = 0; i < subShaders->items.size(); ++i)
        {
            if (!SubShader(subShaders->items[i], i, shader.m_SubShaders.emplace_back(), out.programs))
                return false;
        }
        return true;
    }

private:
    // Picks "an" for kind names starting with 'a' or 'o' and "a" for the rest; a kind name with
    // another leading vowel would need adding here.
    static std::string Article(JsonValue::Kind kind)
    {
        const std::string name = JsonKindName(kind);
        return (name[0] == 'a' || name[0] == 'o' ? "an " : "a ") + name;
    }

    // References, not copies: the file name and the error must outlive the reader.
    // ReadShaderSource meets this by using a temporary reader within one statement.
    const std::string& m_File;
    ContentError& m_Error;
};
} // namespace

bool ReadShaderSource(const std::string& file, const JsonValue& document, ShaderSource& out, ContentError& error)
{
    // Reset because the reader appends and keeps the fields of absent members; without this, a
    // reused object would mix two shaders. After a failure, out holds whatever was read up to the
    // fault.
    out = ShaderSource();
    return ShaderSourceReader(file, error).Shader(document, out);
}

// When the JSON does not parse, out is left unchanged because the reader is not run.
bool ParseShaderSource(const std::string& file, const std::string& text, ShaderSource& out, ContentError& error)
{
    JsonValue document;
    return ParseJsonSource(file, text, document, error) && ReadShaderSource(file, document, out, error);
}
