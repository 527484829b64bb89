#pragma once
// Engine version numbers: "MAJOR.MINOR.REVISION" followed by a release-type
// letter and an incremental number ("2026.1.0f1"), parsed into a comparable
// record, and the running engine's own identification strings.
#include <cstdint>

class QuarnVersion
{
public:
    enum ReleaseType : int32_t
    {
        kAlpha = 0, // a
        kBeta = 1, // b
        kFinal = 2, // f, also a text that ends before the letter
        kPatch = 3, // p
        kExperimental = 4, // x, ends the text
    };

    QuarnVersion() = default;
    // Parses the text. A malformed text logs one error and keeps the fields read
    // so far; the rest stay 0. Numbers beyond the i32 range saturate.
    explicit QuarnVersion(const char* text);

    // The first of major, minor, revision, type, incremental that differs decides.
    bool Less(const QuarnVersion& other) const;
    bool operator<(const QuarnVersion& other) const { return Less(other); }
    bool operator==(const QuarnVersion& other) const = default;

    int32_t GetMajor() const { return m_Major; }
    int32_t GetMinor() const { return m_Minor; }
    int32_t GetRevision() const { return m_Revision; }
    int32_t GetReleaseType() const { return m_ReleaseType; }
    int32_t GetIncremental() const { return m_Incremental; }

private:
    int32_t m_Major = 0;
    int32_t m_Minor = 0;
    int32_t m_Revision = 0;
    int32_t m_ReleaseType = 0;
    int32_t m_Incremental = 0;
};

// The engine's version text, defined once here; the start-up banner prints it.
extern const char* const kQuarnVersionText;
// Data built by engines older than this is refused.
extern const char* const kQuarnOldestSupportedVersionText;

// "2026.1.0f1".
const char* GetQuarnVersionText();
// The version text, a blank and the changeset in parentheses.
const char* GetQuarnVersionWithChangeset();
// The version text, an underscore and the changeset.
const char* GetQuarnVersionUnderscoreChangeset();
// Year and minor version joined by a dot, "/" and the branch word.
const char* GetQuarnBuildBranch();
// The running engine's version, parsed at start-up (or on first use).
const QuarnVersion& GetQuarnVersion();
