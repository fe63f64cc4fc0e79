#pragma once

// A ledger as the user sees its records, for tests that compare two ledgers made by different runs of the same
// changes (whose drawn ids differ): each record as its stored JSON, with every id that names a record replaced by that
// record's name (an account, category, merchant or person by its name, a transaction by its account, date, amount and
// bank text, an import by its file's name), every other id by "?", the record's own id and the undo log left out, and
// the times an import was made dropped. Lists of plain values (the payment services, a merchant's bank-text keys)
// compare as sets. Two ledgers read alike when they hold the same records so read, as many of each.
//
//     if (asSeen(a) != asSeen(b)) qWarning() << seenDifferences(asSeen(a), asSeen(b));

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Import/ImportProfile.h"
#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Records/ModelsJSON.h"

namespace mossbridge::testing {

// One line per record, "<collection> <record as seen>", sorted.
using SeenLedger = std::vector<std::string>;

namespace seen_detail {

inline const std::regex& uuidPattern() {
    static const std::regex pattern("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    return pattern;
}

inline std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline std::string named(const std::string& text, const std::map<std::string, std::string>& names) {
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), uuidPattern());
    std::size_t last = 0;
    for (auto match = begin; match != std::sregex_iterator(); ++match) {
        out += text.substr(last, std::size_t(match->position()) - last);
        const auto found = names.find(upper(match->str()));
        out += found == names.end() ? std::string("?") : "<" + found->second + ">";
        last = std::size_t(match->position() + match->length());
    }
    return out + text.substr(last);
}

inline Json seen(const Json& json, const std::map<std::string, std::string>& names) {
    if (json.is_string()) return named(json.get<std::string>(), names);
    if (json.is_object()) {
        Json out = Json::object();
        for (auto it = json.begin(); it != json.end(); ++it) out[it.key()] = seen(it.value(), names);
        return out;
    }
    if (json.is_array()) {
        Json out = Json::array();
        bool plain = true;
        for (const Json& item : json) {
            out.push_back(seen(item, names));
            plain = plain && !item.is_object() && !item.is_array();
        }
        if (plain) {
            std::vector<std::string> texts;
            for (const Json& item : out) texts.push_back(item.dump());
            std::sort(texts.begin(), texts.end());
            Json sorted = Json::array();
            for (const std::string& text : texts) sorted.push_back(Json::parse(text));
            return sorted;
        }
        return out;
    }
    return json;
}

inline std::string line(const char* collection, Json json, const std::map<std::string, std::string>& names,
                        std::initializer_list<const char*> dropped = {"id"}) {
    for (const char* key : dropped) json.erase(key);
    return std::string(collection) + " " + seen(json, names).dump();
}

}  // namespace seen_detail

// The names the user knows a ledger's records by, for the ids in a record: two ledgers may give one record other ids.
inline std::map<std::string, std::string> namesOf(const Ledger& ledger) {
    std::map<std::string, std::string> names;
    for (const Account& account : ledger.accounts) names[account.id.text()] = "account " + account.name;
    for (const LedgerCategory& category : ledger.categories) names[category.id.text()] = "category " + category.name;
    for (const Merchant& merchant : ledger.merchants) names[merchant.id.text()] = "merchant " + merchant.name;
    for (const Person& person : ledger.people) names[person.id.text()] = "person " + person.name;
    for (const Rule& rule : ledger.rules) names[rule.id.text()] = "rule " + rule.name;
    for (const ImportBatch& batch : ledger.batches) names[batch.id.text()] = "import " + batch.fileName;
    for (const LedgerTransaction& row : ledger.transactions) {
        const Account* account = ledger.account(row.accountID);
        names[row.id.text()] = "row " + (account ? account->name : std::string("?")) + " " + row.date.iso() + " " +
                               std::to_string(row.amount) + " " + row.rawDescription;
    }
    return names;
}

inline SeenLedger asSeen(const Ledger& ledger) {
    using seen_detail::line;
    const std::map<std::string, std::string> names = namesOf(ledger);
    SeenLedger lines;
    for (const Person& person : ledger.people) lines.push_back(line("person", toJSON(person), names));
    for (const Account& account : ledger.accounts) lines.push_back(line("account", toJSON(account), names));
    for (const LedgerCategory& category : ledger.categories) lines.push_back(line("category", toJSON(category), names));
    for (const Merchant& merchant : ledger.merchants) lines.push_back(line("merchant", toJSON(merchant), names));
    for (const Rule& rule : ledger.rules) lines.push_back(line("rule", toJSON(rule), names));
    for (const LedgerTransaction& row : ledger.transactions) lines.push_back(line("row", toJSON(row), names));
    for (const ImportBatch& batch : ledger.batches)
        lines.push_back(line("import", toJSON(batch), names, {"id", "importedAt"}));
    for (const Budget& budget : ledger.budgets) lines.push_back(line("budget", toJSON(budget), names));
    for (const ImportProfile& profile : ledger.profiles) lines.push_back(line("layout", toJSON(profile), names));
    for (const AIFiling& filing : ledger.aiFilings) lines.push_back(line("model filing", toJSON(filing), names, {}));
    lines.push_back(line("settings", toJSON(*ledger.settings), names, {}));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines only one of the two holds, each marked with the side that holds it; empty when they read alike.
inline std::string seenDifferences(const SeenLedger& left, const SeenLedger& right, const char* leftName = "<",
                                   const char* rightName = ">") {
    std::vector<std::string> onlyLeft, onlyRight;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(onlyLeft));
    std::set_difference(right.begin(), right.end(), left.begin(), left.end(), std::back_inserter(onlyRight));
    std::string out;
    for (const std::string& text : onlyLeft) out += std::string("    ") + leftName + " " + text + "\n";
    for (const std::string& text : onlyRight) out += std::string("    ") + rightName + " " + text + "\n";
    return out;
}

}  // namespace mossbridge::testing
