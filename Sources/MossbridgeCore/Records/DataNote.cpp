/*
 * Gives report notes a readable text form and the hashes that let notes and their acknowledgements
 * be used as keys in hashed containers. Both forms read an acknowledgement through its accessors,
 * so values its case does not use stay out. A note's hash folds in the hash of its
 * acknowledgement.
 */
#include "Records/DataNote.h"

#include <ostream>

namespace mossbridge {

std::ostream& operator<<(std::ostream& out, const DataNote& note) {
    out << note.id << " (" << rawValue(note.severity) << "): " << note.text;
    if (const auto& a = note.acknowledgement) {
        // The case prints as its position: a dismiss with key "k" on an info note "a" with text
        // "b" gives `a (info): b [acknowledge 3 k]`.
        out << " [acknowledge " << static_cast<int>(a->which());
        if (auto account = a->accountID()) out << " " << account->text();
        if (auto date = a->date()) out << " " << date->iso();
        if (!a->key().empty()) out << " " << a->key();
        out << "]";
    }
    return out;
}

}  // namespace mossbridge

using mossbridge::record_value::combine;

std::size_t std::hash<mossbridge::DataNote::Acknowledgement>::operator()(
    const mossbridge::DataNote::Acknowledgement& acknowledgement) const noexcept {
    // The case's position, then its values in order (a date as year, month, day).
    std::size_t seed = static_cast<std::size_t>(acknowledgement.which());
    // Equality compares these same accessors, so equal acknowledgements hash alike. Hashing a
    // value that equality ignores would break that.
    if (auto account = acknowledgement.accountID()) combine(seed, std::hash<mossbridge::UUID>{}(*account));
    if (auto date = acknowledgement.date()) {
        combine(seed, static_cast<std::size_t>(date->year));
        combine(seed, static_cast<std::size_t>(date->month));
        combine(seed, static_cast<std::size_t>(date->day));
    }
    if (acknowledgement.which() == mossbridge::DataNote::Acknowledgement::Case::dismiss) {
        combine(seed, std::hash<std::string>{}(acknowledgement.key()));
    }
    return seed;
}

std::size_t std::hash<mossbridge::DataNote>::operator()(const mossbridge::DataNote& note) const noexcept {
    std::size_t seed = std::hash<std::string>{}(note.id);
    combine(seed, std::hash<std::string_view>{}(mossbridge::rawValue(note.severity)));
    combine(seed, std::hash<std::string>{}(note.text));
    // Presence is mixed in first, as a mark of its own.
    combine(seed, note.acknowledgement ? 1 : 0);
    if (note.acknowledgement) {
        combine(seed, std::hash<mossbridge::DataNote::Acknowledgement>{}(*note.acknowledgement));
    }
    return seed;
}
