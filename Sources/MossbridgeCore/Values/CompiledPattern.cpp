/*
 * Compiles each pattern once and runs searches through matchers cached per thread. Construction
 * draws a slot number from a process-wide counter, and matcher() uses it to index the calling
 * thread's own vector. Each search method borrows that matcher through a lease, which points it at
 * the caller's text and away again on return.
 */
#include "Values/CompiledPattern.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mossbridge {

namespace {

// Numbers are not handed back when a pattern is destroyed: a reused one would find the old
// pattern's matcher still cached in a thread.
std::atomic<std::size_t> nextSlot{0};

// One matcher per pattern per thread, found by the pattern's slot number.
thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> threadMatchers;

// Matchers keep a reference to the text they last searched; pointing them
// back at a text that outlives them leaves nothing dangling between calls.
const icu::UnicodeString& noText() {
    static const icu::UnicodeString empty;
    return empty;
}

class MatcherLease {
public:
    // Resetting also rewinds the matcher, so a search starts at the beginning of the text wherever
    // the last one stopped.
    explicit MatcherLease(icu::RegexMatcher& m, const icu::UnicodeString& text) : m_(m) { m_.reset(text); }
    ~MatcherLease() { m_.reset(noText()); }
    MatcherLease(const MatcherLease&) = delete;
    MatcherLease& operator=(const MatcherLease&) = delete;
    icu::RegexMatcher& operator*() const { return m_; }
    icu::RegexMatcher* operator->() const { return &m_; }

private:
    icu::RegexMatcher& m_;
};

}  // namespace

CompiledPattern::CompiledPattern(std::u16string_view pattern, std::uint32_t flags)
    : CompiledPattern(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), flags, 0) {}

CompiledPattern::CompiledPattern(std::string_view utf8Pattern, std::uint32_t flags)
    : CompiledPattern(unicodeFromUtf8(utf8Pattern), flags, 0) {}

// The unnamed int is not read; the public constructors pass 0 to select this overload.
CompiledPattern::CompiledPattern(const icu::UnicodeString& source, std::uint32_t flags, int)
    : slot_(nextSlot.fetch_add(1)) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    pattern_.reset(icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status) || !pattern_) {
        std::string text;
        source.toUTF8String(text);
        std::fprintf(stderr, "built-in pattern does not compile (%s at offset %d): %s\n", u_errorName(status),
                     where.offset, text.c_str());
        std::abort();
    }
}

CompiledPattern::~CompiledPattern() = default;

icu::RegexMatcher& CompiledPattern::matcher() const {
    auto& matchers = threadMatchers;
    // A thread whose first pattern has slot 5 gets six entries, 0 to 4 null until used. Growing
    // moves the pointers, not the matchers, so references returned earlier stay valid.
    if (matchers.size() <= slot_) matchers.resize(slot_ + 1);
    auto& m = matchers[slot_];
    if (!m) {
        UErrorCode status = U_ZERO_ERROR;
        m.reset(pattern_->matcher(status));
        if (U_FAILURE(status) || !m) {
            std::fprintf(stderr, "cannot create a pattern matcher: %s\n", u_errorName(status));
            std::abort();
        }
    }
    return *m;
}

bool CompiledPattern::find(const icu::UnicodeString& text) const {
    MatcherLease m(matcher(), text);
    return m->find();
}

icu::UnicodeString CompiledPattern::removeAll(const icu::UnicodeString& text) const {
    MatcherLease m(matcher(), text);
    UErrorCode status = U_ZERO_ERROR;
    // An empty replacement deletes each match: [0-9]+ turns "a1b22" into "ab".
    icu::UnicodeString result = m->replaceAll(icu::UnicodeString(), status);
    // The fixed patterns cannot fail on any text short of exhausting the
    // matcher's limits; the text is then left as it was.
    return U_FAILURE(status) ? text : result;
}

std::optional<icu::UnicodeString> CompiledPattern::firstGroup(const icu::UnicodeString& text, int group) const {
    MatcherLease m(matcher(), text);
    if (!m->find()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString captured = m->group(group, status);
    // A group number the pattern lacks gives an empty string, as does a group that took no part in
    // the match; only a failed search gives nullopt.
    if (U_FAILURE(status)) return icu::UnicodeString();
    return captured;
}

icu::UnicodeString unicodeFromUtf8(std::string_view text) {
    // Ill-formed bytes become U+FFFD rather than an error.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8FromUnicode(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace mossbridge
