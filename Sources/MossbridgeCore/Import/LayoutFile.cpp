/*
 * Writes a layout as a shareable JSON file, reads one back, and proposes a file name for it.
 * Reading goes from size to syntax to fields to usability, and each refusal leaves as a
 * LayoutFileError with a readable sentence.
 */
#include "Import/LayoutFile.h"

#include <nlohmann/json.hpp>

#include "Records/ModelsJSON.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace mossbridge::LayoutFile {

namespace {

constexpr std::string_view kIncomplete = "The file isn\u2019t a complete bank file layout.";

}  // namespace

void checkSize(std::size_t bytes) {
    if (bytes > kMaxBytes) throw LayoutFileError("The file is too large to be a bank file layout.");
}

std::string encode(const ImportProfile& profile) {
    // nlohmann::json keeps its keys in a sorted map, so converting sorts them at every depth.
    const nlohmann::json sorted = nlohmann::json::parse(toJSON(profile).dump());
    return sorted.dump(2);
}

ImportProfile decode(std::string_view bytes) {
    checkSize(bytes.size());
    Json json;
    try {
        json = Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception&) {
        throw LayoutFileError("The file isn\u2019t valid JSON.");
    }
    if (!json.is_object()) throw LayoutFileError(std::string(kIncomplete));
    ImportProfile profile;
    try {
        profile = fromJSON<ImportProfile>(json);
    } catch (const RecordReadError& error) {
        // The reader's detail is kept after the general sentence, so the user learns which part
        // was refused.
        throw LayoutFileError(std::string(kIncomplete) + " " + error.what());
    }
    // One of the two money columns alone is not enough, since it would cover only one direction.
    const bool hasAmount = profile.amountColumn.has_value() || (profile.debitColumn && profile.creditColumn);
    if (profile.name.empty() || profile.dateColumn.empty() || profile.descriptionColumn.empty() || !hasAmount ||
        (profile.hasHeader && profile.requiredHeaders.empty())) {
        throw LayoutFileError(std::string(kIncomplete));
    }
    // The file must contain an id and isBuiltIn to decode at all, yet both values are replaced
    // here.
    profile.id = newLayoutID();
    profile.isBuiltIn = false;
    return profile;
}

std::string newLayoutID() { return "custom-" + UUID::random().text(); }

std::string suggestedFileName(std::string_view layoutName) {
    std::string name;
    for (const char c : layoutName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') {
            name.push_back(c == '/' || c == '\\' || c == ':' ? '-' : ' ');
        } else {
            name.push_back(c);
        }
    }
    name = TextUtil::trimWhiteSpace(name);
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    // Keep the name within what file systems allow (255 bytes with ".json"), on a character boundary.
    constexpr std::size_t kMaxStem = 200;
    if (name.size() > kMaxStem) {
        // Steps back over UTF-8 continuation bytes. If a two-byte character occupies bytes 199 and
        // 200, cut moves from 200 to 199 and the whole character is dropped.
        std::size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    // The cut may have left a space at the end.
    name = TextUtil::trimWhiteSpace(name);
    if (name.empty()) name = "Bank file layout";
    return name + ".json";
}

}  // namespace mossbridge::LayoutFile
