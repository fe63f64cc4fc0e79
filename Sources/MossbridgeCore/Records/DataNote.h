#pragma once

// A report note: one sentence about what a report's figures leave out or may be missing, with what the user
// can confirm to make it go away.
//
// Notes are never stored. Applying a note's acknowledgement (`Ledger::acknowledge`) changes an account mark or
// the settings' dismissed keys, and the rules that write notes read those marks, so an acknowledged note is
// simply not written again.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

struct DataNote {
    enum class Severity { info, warning };

    // What confirming a note records.
    class Acknowledgement {
    public:
        // The cases in their declared order; the order is part of the hash.
        enum class Case { upToDate, historyStart, rarelyUsed, dismiss };

        // The account's files are complete through `through`.
        static Acknowledgement upToDate(UUID accountID, LocalDate through) {
            return Acknowledgement(Case::upToDate, accountID, through, {});
        }
        // The account's history starts on `on`.
        static Acknowledgement historyStart(UUID accountID, LocalDate on) {
            return Acknowledgement(Case::historyStart, accountID, on, {});
        }
        // The account is only used now and then.
        static Acknowledgement rarelyUsed(UUID accountID) {
            return Acknowledgement(Case::rarelyUsed, accountID, LocalDate{}, {});
        }
        // This note may be hidden; `key` goes into the settings' dismissed notes.
        static Acknowledgement dismiss(std::string key) {
            return Acknowledgement(Case::dismiss, UUID{}, LocalDate{}, std::move(key));
        }

        Case which() const { return case_; }
        // The account of upToDate, historyStart and rarelyUsed; absent for dismiss.
        std::optional<UUID> accountID() const {
            return case_ == Case::dismiss ? std::nullopt : std::optional<UUID>(accountID_);
        }
        // `through` of upToDate and `on` of historyStart; absent otherwise.
        std::optional<LocalDate> date() const {
            return case_ == Case::upToDate || case_ == Case::historyStart ? std::optional<LocalDate>(date_)
                                                                            : std::nullopt;
        }
        // The key of dismiss; empty otherwise.
        const std::string& key() const { return key_; }

        friend bool operator==(const Acknowledgement& a, const Acknowledgement& b) {
            return a.case_ == b.case_ && a.accountID() == b.accountID() && a.date() == b.date() && a.key_ == b.key_;
        }

    private:
        Acknowledgement(Case which, UUID accountID, LocalDate date, std::string key)
            : case_(which), accountID_(accountID), date_(date), key_(std::move(key)) {}

        Case case_ = Case::dismiss;
        UUID accountID_{};
        LocalDate date_{};
        std::string key_;
    };

    std::string id;
    Severity severity = Severity::info;
    std::string text;
    std::optional<Acknowledgement> acknowledgement;

    DataNote(std::string id_, Severity severity_, std::string text_,
             std::optional<Acknowledgement> acknowledgement_ = std::nullopt)
        : id(std::move(id_)), severity(severity_), text(std::move(text_)), acknowledgement(std::move(acknowledgement_)) {}

    // The account the acknowledgement names; absent for dismiss and for a note without acknowledgement.
    std::optional<UUID> accountID() const { return acknowledgement ? acknowledgement->accountID() : std::nullopt; }

    friend bool operator==(const DataNote&, const DataNote&) = default;
};

template <>
struct EnumTraits<DataNote::Severity> {
    static constexpr std::string_view kTypeName = "note severity";
    static constexpr std::array<std::pair<DataNote::Severity, std::string_view>, 2> kCases{{
        {DataNote::Severity::info, "info"},
        {DataNote::Severity::warning, "warning"},
    }};
};

// "2 pending charges (−$45.00) …" reads better in a failing test than an enum's number.
std::ostream& operator<<(std::ostream& out, const DataNote& note);

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::DataNote::Acknowledgement> {
    std::size_t operator()(const mossbridge::DataNote::Acknowledgement& acknowledgement) const noexcept;
};
template <>
struct std::hash<mossbridge::DataNote> {
    std::size_t operator()(const mossbridge::DataNote& note) const noexcept;
};
