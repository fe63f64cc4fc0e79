#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mossbridge {

// A fixed ICU regular expression of the system's own, compiled once and
// shared read-only by every thread. Matching state never is: each thread
// keeps its own matcher for each pattern, so a search allocates nothing
// after a thread's first use of the pattern.
//
// Only for patterns that live until the end of the process (function-local
// statics): a thread's matchers point at their pattern.
class CompiledPattern {
public:
    // `flags` are ICU's URegexpFlag bits (0 for none). A pattern that fails
    // to compile is a defect of the build, so the process stops.
    explicit CompiledPattern(std::u16string_view pattern, std::uint32_t flags = 0);
    explicit CompiledPattern(std::string_view utf8Pattern, std::uint32_t flags = 0);
    ~CompiledPattern();

    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    // Whether the pattern occurs anywhere in `text`.
    bool find(const icu::UnicodeString& text) const;

    // `text` with every match removed.
    icu::UnicodeString removeAll(const icu::UnicodeString& text) const;

    // Capture group `group` of the first match in `text`, or absent when
    // nothing matches.
    std::optional<icu::UnicodeString> firstGroup(const icu::UnicodeString& text, int group) const;

private:
    CompiledPattern(const icu::UnicodeString& pattern, std::uint32_t flags, int);
    icu::RegexMatcher& matcher() const;

    std::unique_ptr<icu::RegexPattern> pattern_;
    std::size_t slot_;
};

icu::UnicodeString unicodeFromUtf8(std::string_view text);
std::string utf8FromUnicode(const icu::UnicodeString& text);

}  // namespace mossbridge
