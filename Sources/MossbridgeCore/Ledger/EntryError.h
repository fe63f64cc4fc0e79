#pragma once

// Why a hand-made entry (a manual transaction, opening cash, a cash move, a correction or a split) was refused.
// The sentence is shown to the user unchanged, and it is also the error's stored raw value: making an error from a
// text finds the case whose sentence matches exactly.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace mossbridge {

class EntryError : public std::runtime_error {
public:
    enum class Case { account, amount, description, category, unavailable, transfer, splits, reason };

    static constexpr std::array<Case, 8> kAllCases{Case::account,     Case::amount,   Case::description,
                                                   Case::category,    Case::unavailable, Case::transfer,
                                                   Case::splits,      Case::reason};

    explicit EntryError(Case which);

    static EntryError account() { return EntryError(Case::account); }
    static EntryError amount() { return EntryError(Case::amount); }
    static EntryError description() { return EntryError(Case::description); }
    static EntryError category() { return EntryError(Case::category); }
    static EntryError unavailable() { return EntryError(Case::unavailable); }
    static EntryError transfer() { return EntryError(Case::transfer); }
    static EntryError splits() { return EntryError(Case::splits); }
    static EntryError reason() { return EntryError(Case::reason); }

    // The case whose sentence is exactly `text`; absent for any other text (no trimming, no case folding).
    static std::optional<EntryError> fromRawValue(std::string_view text);
    // The sentence of a case.
    static std::string_view message(Case which);

    Case which() const { return which_; }
    // Both are the sentence, as `what()` is.
    std::string_view rawValue() const { return message(which_); }
    std::string_view errorDescription() const { return message(which_); }

    friend bool operator==(const EntryError& a, const EntryError& b) { return a.which_ == b.which_; }

private:
    Case which_;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::EntryError> {
    std::size_t operator()(const mossbridge::EntryError& error) const {
        return std::hash<std::string_view>()(error.rawValue());
    }
};
