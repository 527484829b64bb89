#pragma once
// The content sources' JSON, parsed into a small tree whose every value
// remembers the line it starts on, so that errors name file and line.
#include <cstdint>
#include <string>
#include <vector>

struct JsonMember;

struct JsonValue
{
    enum Kind
    {
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject,
    };

    Kind kind = kNull;
    int32_t line = 0;
    bool boolean = false;
    // Numbers: integers keep their exact value; every number has `real`.
    bool isInteger = false;
    bool isNegative = false;
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    double real = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    // The member of that name, or null.
    const JsonValue* Find(const char* name) const;
};

struct JsonMember
{
    std::string name;
    JsonValue value;
};

// "array", "object", "string" ... for messages.
const char* JsonKindName(JsonValue::Kind kind);

// One error of the content build, as "file:line: message".
struct ContentError
{
    std::string file;
    int32_t line = 0;
    std::string message;

    std::string ToString() const;
};

// Parses text; false with the error (line of the fault) on malformed JSON.
bool ParseJsonSource(const std::string& file, const std::string& text, JsonValue& out, ContentError& error);
// Reads the file and parses it.
bool ReadJsonSource(const std::string& path, const std::string& displayName, JsonValue& out, ContentError& error);
