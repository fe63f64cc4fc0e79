#pragma once

// The fixed instructions of every model task and the structured outputs the model is asked for.
//
// What it keeps true:
//  1. Each task's instructions are sent exactly as written here; only the question box's are extended at run
//     time, by the ledger's context right after their final blank.
//  2. Every structured output is an object whose fields are all required, in a fixed order, each with a guide
//     text as its description and no other constraint (no allowed-value list, range or pattern): the values the
//     guides name are guidance, and the answer checks decide what is usable.
//  3. Reading generated content fails as a whole (`ModelOutputError`) when any field is missing or of another
//     type; no field of a broken answer is ever used.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mossbridge {

using ModelJson = nlohmann::ordered_json;

// A generated value that does not fit its output type.
class ModelOutputError : public std::runtime_error {
public:
    explicit ModelOutputError(const std::string& what) : std::runtime_error(what) {}
};

namespace ModelInstructions {

extern const std::string_view merchant;   // merchant identification (guessMerchant)
extern const std::string_view layout;     // column reading (proposeLayout)
extern const std::string_view tidy;       // name tidying (tidyName)
extern const std::string_view explain;    // charge explanation (explain)
extern const std::string_view narrative;  // report summary (writeNarrative)
extern const std::string_view question;   // the question box; ends with one blank before the ledger context

}  // namespace ModelInstructions

// The structured output types, by name: "MerchantGuess", "NarrativeDraft", "LayoutDraft", "NameDraft",
// "ExplanationDraft".
enum class ModelOutput { merchantGuess, narrativeDraft, layoutDraft, nameDraft, explanationDraft };

namespace ModelOutputs {

enum class FieldType { text, integer, boolean, textList, bulletList };

struct Field {
    std::string_view name;
    FieldType type;
    std::string_view guide;
};

std::string_view name(ModelOutput output);
// The fields in schema order.
const std::vector<Field>& fields(ModelOutput output);
// The JSON schema of an output: an object of its fields in order, each with its type and guide as description,
// all required, no other properties.
ModelJson schema(ModelOutput output);
// Checks generated content against an output type; throws ModelOutputError naming the first field that is
// missing or of another type.
void requireFields(ModelOutput output, const ModelJson& content);

// The JSON schema of a list of named text or whole-number properties (the lookup tools' arguments).
struct Property {
    std::string_view name;
    FieldType type;  // text or integer
    std::string_view guide;
};
ModelJson objectSchema(const std::vector<Property>& properties);
void requireProperties(const std::vector<Property>& properties, const ModelJson& content);

}  // namespace ModelOutputs

}  // namespace mossbridge
