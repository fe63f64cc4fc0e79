/*
 * Runs the tasks that put a language model to work on the ledger: filing or suggesting for groups
 * in review, tidying merchant names, reading file layouts, explaining charges, summarising reports
 * and answering questions. A task builds a prompt from ledger data, calls the ModelGateway, and
 * passes the answer through a separate check before using it. lookAt and tidyMerchantNames write
 * through IntelligenceHost::edit; since the ledger can change while the model works, what they
 * achieved is judged inside the edit body, over the ledger it is handed. The other model tasks
 * return an outcome, with failures turned into text for the user.
 */
#include "Intelligence/IntelligenceTasks.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Intelligence/AIAssist.h"
#include "Intelligence/ModelEvidence.h"
#include "Intelligence/SuggestionCheck.h"
#include "Ledger/SuggestedMerchants.h"
#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"
#include "Reports/FinanceQueries.h"
#include "Values/ChangeScript.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Separators go around empty parts too, so {"a", "", "b"} with "|" gives "a||b". narrativeKey
// depends on this to keep its fields in place.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// Falls back to the kind's label whenever the lookup finds no category, so the prompt always has
// something to show here.
std::string categoryOrKind(const Ledger& ledger, const std::optional<UUID>& categoryID, TransactionKind kind) {
    if (const LedgerCategory* category = ledger.category(categoryID)) return category->name;
    return std::string(label(kind));
}

// Adds a plain "s" for any count but one, zero included: "1 group", "0 groups". Pass only words
// that form their plural that way.
std::string plural(std::size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The transactions a write of the model's filings marked filed by the model and not yet checked. It files only
// transactions that waited for the user, none of which were such before.
std::size_t filedByModel(const Ledger& ledger, const LedgerDelta& delta) {
    // The delta has no entry for a record kind that did not change, and that means nothing was
    // filed.
    const auto marked = delta.changed.find(RecordKind::transaction);
    if (marked == delta.changed.end()) return 0;
    std::size_t filed = 0;
    for (const RecordID& id : marked->second) {
        if (!id.isUUID()) continue;
        const LedgerTransaction* transaction = ledger.transaction(id.uuid());
        // Being in the delta is not enough: the transaction's state in the ledger after the write
        // decides, so the ledger passed in must be the one the delta was made on.
        if (transaction && transaction->isActive() && transaction->method == MatchMethod::ai &&
            transaction->review == ReviewState::automatic) {
            ++filed;
        }
    }
    return filed;
}

// The answers a write stores, as text that tells them apart: a suggestion with its evidence, a filing with its key.
std::string suggestionText(const Suggestion& suggestion, const std::string& evidence) {
    // A missing merchant or category leaves its field empty between the bars, so the later fields
    // keep their positions.
    return suggestion.merchantName.value_or("") + '|' + std::string(rawValue(suggestion.kind)) + '|' +
           (suggestion.categoryID ? suggestion.categoryID->text() : std::string()) + '|' + suggestion.reason + '|' +
           evidence + '\n';
}

std::string filingText(const Ledger::AIFilingRequest& request) {
    return request.key + '|' + request.merchantName.value_or("") + '|' + std::string(rawValue(request.kind)) + '|' +
           (request.categoryID ? request.categoryID->text() : std::string()) + '|' + request.reason + '\n';
}

}  // namespace

// MARK: - Texts

std::string IntelligenceTexts::turnedOff() { return std::string(kModelName) + " features are turned off in Settings."; }

std::string IntelligenceTexts::tookTooLong() { return std::string(kModelName) + " took too long. Try again."; }

// The first argument has to read on from "couldn't": "read this file" with the description "no
// reply" ends as "couldn't read this file (no reply)."
std::string IntelligenceTexts::couldNot(const std::string& what, const std::string& description) {
    return std::string(kModelName) + " couldn't " + what + " (" + description + ").";
}

// The position counts from one, so a caller with a loop index passes index + 1.
std::string IntelligenceTexts::progress(std::size_t position, std::size_t count) {
    return std::string(kModelName) + " is looking at " + std::to_string(position) + " of " + std::to_string(count) +
           "\u2026";
}

// MARK: - Filing suggestions

std::vector<ReviewGroup> IntelligenceTasks::groupsAfterImport(const Ledger& ledger) {
    std::vector<ReviewGroup> kept;
    for (ReviewGroup& group : ReviewQueue::groups(ledger)) {
        // The model has already answered this group, so asking again would only repeat the work.
        if (group.suggestion && group.suggestion->source == MatchMethod::ai) continue;
        // Detection looks at the group's example transaction alone. Groups with no detected
        // service stay, and so do PayPal ones; those of other payment services are left out.
        const auto service = PaymentServices::detect(group.example);
        if (service && *service != PaymentService::paypal) continue;
        kept.push_back(std::move(group));
    }
    return kept;
}

// Checks groups gathered earlier against the ledger as it is now. One transaction still waiting
// keeps the whole group, with its full list of ids. The limit counts groups kept, not groups
// examined: with a limit of 2 and groups A, B, C of which A is answered, B and C are returned.
std::vector<ReviewGroup> IntelligenceTasks::stillUnanswered(std::vector<ReviewGroup> gathered, const Ledger& ledger,
                                                          std::size_t limit) {
    // A transaction the ledger no longer holds does not wait. One with a suggestion from a source
    // other than the model still does, since the model has not been asked.
    const auto waitsForAnAnswer = [&ledger](const UUID& id) {
        const LedgerTransaction* transaction = ledger.transaction(id);
        return transaction && transaction->needsReview() &&
               !(transaction->suggestion && transaction->suggestion->source == MatchMethod::ai);
    };
    std::vector<ReviewGroup> kept;
    for (ReviewGroup& group : gathered) {
        if (kept.size() >= limit) break;
        if (std::any_of(group.transactionIDs.begin(), group.transactionIDs.end(), waitsForAnAnswer)) {
            kept.push_back(std::move(group));
        }
    }
    return kept;
}

std::string IntelligenceTasks::merchantPrompt(const LedgerTransaction& transaction, const ReviewGroup& group,
                                              const Ledger& ledger) {
    std::vector<std::string> lines;
    lines.push_back("Identify this transaction.");
    lines.push_back(SuggestionCheck::describe(transaction, ledger));
    lines.push_back("Times seen: " + std::to_string(group.count()));
    // An earlier answer of the model is held back, since it would otherwise be presented to it as
    // Mossbridge's own guess.
    if (group.suggestion && group.suggestion->source != MatchMethod::ai) {
        const Suggestion& own = *group.suggestion;
        // The guess carries names and reasons read from bank text, so its long digit runs are hidden too.
        lines.push_back("Mossbridge's own guess (may be wrong): " +
                        SuggestionCheck::redactDigits(own.merchantName.value_or("unknown merchant")) + ", " +
                        categoryOrKind(ledger, own.categoryID, own.kind) + ". " +
                        SuggestionCheck::redactDigits(own.reason));
    }
    const std::vector<std::string> examples = StyleExamples::examples(transaction, ledger, 6);
    if (!examples.empty()) {
        lines.push_back("How this person filed similar transactions:");
        for (const std::string& example : examples) lines.push_back("- " + example);
    }
    // Two lists are enough for the prompt: a category whose group is not expense goes among the
    // income ones.
    std::vector<std::string> expense, income;
    for (const LedgerCategory& category : ledger.categories) {
        (category.group == CategoryGroup::expense ? expense : income).push_back(category.name);
    }
    lines.push_back("Allowed expense categories: " + joined(expense, ", "));
    lines.push_back("Allowed income categories: " + joined(income, ", "));
    lines.push_back("For a transfer between the person's own accounts, use kind transfer and category none.");
    return joinLines(lines);
}

// Takes the groups one at a time. With autoFile on, accepted answers are collected and filed in
// one write after the loop; otherwise, or when a group cannot be filed, the answer is stored at
// once as a suggestion. Stopping only ends the loop, so filings collected up to then are still
// written and reported.
void IntelligenceTasks::lookAt(const std::vector<ReviewGroup>& groups, bool autoFile, IntelligenceHost& host,
                               const ModelGateway& model, const CancellationToken& cancel) {
    // The capped count is also the total shown in the progress text: the user sees how many groups
    // this run will take, not how many are waiting.
    const std::size_t count = std::min(groups.size(), kMaximumGroupsPerRun);
    const std::set<std::string> rejected = host.ledger().rejectedAIKeys();
    std::vector<Ledger::AIFilingRequest> requests;
    // For each request, the merchant its answer's name found when asked.
    std::vector<std::optional<SuggestedMerchants::Asked>> askedFor;
    // Counts groups, whereas the filing total further down counts transactions; the two messages
    // word them accordingly.
    std::size_t suggested = 0;
    std::size_t refused = 0;  // answers the check turned down
    std::size_t failed = 0;   // exchanges the model or its server failed
    std::string failure;      // what the last of them said

    for (std::size_t p = 0; p < count; ++p) {
        if (cancel.isCancelled()) break;
        const ReviewGroup& group = groups[p];
        host.setProgress(IntelligenceTexts::progress(p + 1, count), group.id);
        // A snapshot for this group: the prompt is built from one state of the ledger, and the
        // same state is used afterwards to find which merchant the answer's name meant when the
        // model was asked. Taken anew each round, it includes suggestions stored in earlier
        // rounds.
        const Ledger copy = host.ledger();
        // Must come before front(), which is undefined on an empty vector.
        if (group.transactionIDs.empty()) continue;
        const LedgerTransaction* first = copy.transaction(group.transactionIDs.front());
        if (!first) continue;
        const LedgerTransaction transaction = *first;

        ModelGuess guess;
        // Handlers are tried in order, so the cancel and timeout ones have to stand before the
        // std::exception one. Neither adds to a counter, so a group lost to a timeout brings no
        // error message.
        try {
            guess = model.guessMerchant(merchantPrompt(transaction, group, copy), cancel);
        } catch (const ModelCancelled&) {
            continue;  // the user's stop is no failure
        } catch (const ModelTimeout&) {
            continue;  // this group gets nothing
        } catch (const std::exception& error) {
            // An exchange that fails while the run is being stopped was cut off by the stop.
            if (!cancel.isCancelled()) {
                ++failed;
                // Only the latest text is kept, while the counter covers them all, so the final
                // message gives one description for the whole number.
                failure = error.what();
            }
            continue;
        }
        // Read again because the model call may have taken a while: the answer has to fit the
        // categories and merchants that exist now, not those in the prompt.
        const Ledger checked = host.ledger();
        std::optional<Suggestion> suggestion =
            SuggestionCheck::validate(guess.merchant, guess.category, guess.kind, checked, transaction.amount);
        if (!suggestion) {
            ++refused;
            continue;
        }
        suggestion->reason = guess.reason.empty() ? std::string(kModelName) + "'s best match." : guess.reason;

        // The merchant the answer's name found when the model was asked: renamed or merged into another while it
        // answered, or before the answer's write has its turn, the answer lands on what that merchant became.
        const std::optional<SuggestedMerchants::Asked> named = SuggestedMerchants::askedFor(copy, suggestion->merchantName);

        // A group without a key, or with one the user rejected, is not filed even with autoFile
        // on; its answer goes on to become a suggestion the user can approve or not.
        if (autoFile && !group.key.empty() && !rejected.contains(group.key)) {
            requests.push_back(Ledger::AIFilingRequest{group.transactionIDs, group.key, suggestion->merchantName,
                                                       suggestion->kind, suggestion->categoryID, suggestion->reason});
            // Pushed together with the request above, since the filing write pairs the two lists
            // by index.
            askedFor.push_back(named);
            continue;
        }
        const std::string evidence = ModelEvidence::suggestion(checked, *suggestion);
        // Counted only once it is stored: a group filed meanwhile has nothing left to suggest for, and its write
        // changes nothing. The body tells, since only it sees the ledger the write goes over.
        auto wrote = std::make_shared<bool>(false);
        // The body may run again on replay, after this loop is gone, so it captures copies and a
        // shared flag, no references. It works out the merchant name and the evidence afresh from
        // the ledger it is given.
        const auto suggest = [answered = *suggestion, named, ids = group.transactionIDs, wrote](Ledger& ledger) {
            Suggestion landing = answered;
            landing.merchantName = SuggestedMerchants::nameNow(ledger, named, answered.merchantName);
            LedgerDelta delta = ledger.setSuggestion(landing, ModelEvidence::suggestion(ledger, landing), ids);
            // A replay must not touch the flag, which reports on the first run only.
            if (!replayingChange()) *wrote = delta.changedCount(RecordKind::transaction) > 0;
            return delta;
        };
        const TaskWrite write{std::string(kModelName) + "'s suggestion for " + group.displayName, "model suggestion",
                              RecordKind::transaction, group.transactionIDs, suggestionText(*suggestion, evidence),
                              false};
        const bool stored = host.edit(write, suggest);
        if (stored && *wrote) ++suggested;
    }

    std::vector<std::string> confirmations;
    if (!requests.empty()) {
        // One write, so that one undo reverses the whole run; what it filed is counted over the ledger it wrote.
        // A write that would file nothing (every group was filed or decided meanwhile) changes nothing, so that
        // no undo step sits on the log that takes back nothing.
        auto filed = std::make_shared<std::size_t>(0);
        // The ids and answers start empty and are filled by the loop below, covering every group
        // of the run, since they all go in as one write.
        TaskWrite write{std::string(kModelName) + "'s filings", "model filings", RecordKind::transaction, {}, {}, true};
        for (const Ledger::AIFilingRequest& request : requests) {
            write.ids.insert(write.ids.end(), request.ids.begin(), request.ids.end());
            write.answers += filingText(request);
        }
        // The time is read once, here, and captured, so a later run of the body hands scriptedNow
        // the same value and not the clock at that moment.
        const bool saved = host.edit(write, [requests, askedFor, filed, now = host.now()](Ledger& ledger) {
            std::vector<Ledger::AIFilingRequest> landing = requests;
            // Each name is worked out from the original request, never from an earlier result, so
            // running the body again starts from the model's own answer.
            for (std::size_t i = 0; i < landing.size(); ++i)
                landing[i].merchantName = SuggestedMerchants::nameNow(ledger, askedFor[i], requests[i].merchantName);
            // Whether anything gets filed is only known afterwards, so the filing is done on a
            // copy. If it files nothing, the ledger passed in is left untouched.
            Ledger filing = ledger;
            LedgerDelta delta = filing.fileByAI(landing, Date{scriptedNow(now.secondsSinceReferenceDate)});
            // Has to be counted over the copy and before it is moved, because the original ledger
            // does not yet hold the new marks.
            const std::size_t filings = filedByModel(filing, delta);
            if (!replayingChange()) *filed = filings;
            if (filings == 0) return LedgerDelta();
            ledger = std::move(filing);
            return delta;
        });
        // Both tests are needed: the edit can succeed and still have filed nothing.
        if (saved && *filed > 0) {
            confirmations.push_back(std::string(kModelName) + " filed " + plural(*filed, "transaction") +
                                    ". They're marked so you can check them in Review, and Undo reverses the whole "
                                    "run.");
        }
    }
    if (suggested > 0) {
        confirmations.push_back("It suggested merchants for " + plural(suggested, "group") +
                                "; approve them in Review.");
    }
    std::vector<std::string> failures;
    const auto couldNotDo = [autoFile](std::size_t many) {
        // With autoFile on, 2 gives "file 2 groups"; with it off, 1 gives "suggest merchants for 1
        // group". Either reads on from "couldn't".
        return (autoFile ? "file " : "suggest merchants for ") + plural(many, "group");
    };
    if (refused > 0) {
        failures.push_back(IntelligenceTexts::couldNot(
            couldNotDo(refused),
            std::string(refused == 1 ? "its answer" : "its answers") + " didn't pass Mossbridge's checks"));
    }
    if (failed > 0) failures.push_back(IntelligenceTexts::couldNot(couldNotDo(failed), failure));
    // One run can set both messages, as when some groups were filed and others refused. If nothing
    // was stored, refused or failed, the host's messages stay as they were.
    if (!confirmations.empty()) host.setStatusMessage(joined(confirmations, " "));
    if (!failures.empty()) host.setErrorMessage(joined(failures, " "));
}

// MARK: - Merchant names

std::vector<Merchant> IntelligenceTasks::tidyCandidates(const Ledger& ledger) {
    // Fetched once and passed to each check, so the set is not built again for every merchant.
    const std::set<std::string> names = MerchantNames::directoryNames();
    std::vector<Merchant> candidates;
    for (const Merchant& merchant : ledger.merchants) {
        if (MerchantNames::needsTidying(merchant, names)) candidates.push_back(merchant);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Merchant& a, const Merchant& b) {
        const int order = TextUtil::compare(a.name, b.name);
        if (order != 0) return order < 0;
        return a.id < b.id;  // the map has no order of its own; this keeps runs repeatable
    });
    // Cut only after sorting, so that names and ids decide which merchants make the limit, not the
    // order of the map.
    if (candidates.size() > kMaximumTidyCandidates) candidates.resize(kMaximumTidyCandidates);
    return candidates;
}

std::string IntelligenceTasks::tidyPrompt(const Merchant& merchant) {
    // A merchant without keys has no bank text to show, so its name stands in and appears on both
    // lines of the prompt.
    const std::string& bankText = merchant.keys.empty() ? merchant.name : merchant.keys.front();
    return "Current name: " + SuggestionCheck::redactDigits(merchant.name) +
           "\nBank text: " + SuggestionCheck::redactDigits(bankText) + "\nGive the merchant's tidy name.";
}

// Returns false only when no merchant needs tidying. True means the model's run began, even if it
// was stopped, each answer was turned down or the write failed. The started callback runs at most
// once, before the first model call, and may be empty.
bool IntelligenceTasks::tidyMerchantNames(IntelligenceHost& host, const ModelGateway& model,
                                          const CancellationToken& cancel, const std::function<void()>& started) {
    const std::vector<Merchant> candidates = tidyCandidates(host.ledger());
    if (candidates.empty()) return false;
    if (started) started();

    // Held by id, since names are the very thing being changed, and gathered first so that one
    // edit, and so one undo, covers them all.
    std::vector<std::pair<UUID, std::string>> renames;
    for (const Merchant& merchant : candidates) {
        // Stopping keeps the names accepted so far; they are still written below.
        if (cancel.isCancelled()) break;
        std::string answer;
        try {
            answer = model.tidyName(tidyPrompt(merchant), cancel);
        } catch (const std::exception&) {
            // A failed exchange is passed over without a message, and the merchant keeps its name.
            continue;
        }
        std::optional<std::string> accepted = MerchantNames::acceptRename(merchant.name, answer);
        // The prompt showed long digit runs as "#"; a name that copies them back is not a tidy name.
        if (!accepted || accepted->find('#') != std::string::npos) continue;
        renames.emplace_back(merchant.id, std::move(*accepted));
    }
    if (!renames.empty()) {
        auto recorded = std::make_shared<bool>(false);
        TaskWrite write{"the tidied merchant names", "merchant tidying", RecordKind::merchant, {}, {}, true};
        for (const auto& [id, name] : renames) {
            write.ids.push_back(id);
            write.answers += id.text() + '=' + name + '\n';
        }
        const bool saved = host.edit(write, [renames, recorded, now = host.now()](Ledger& ledger) {
            LedgerDelta delta = ledger.tidyMerchantNames(renames, Date{scriptedNow(now.secondsSinceReferenceDate)});
            // The status message depends on a change record in the delta, so an edit that recorded
            // none says nothing, even though it was saved.
            if (!replayingChange()) *recorded = delta.changedCount(RecordKind::change) > 0;
            return delta;
        });
        if (saved && *recorded) {
            host.setStatusMessage(std::string(kModelName) + " tidied merchant names. Undo puts them back.");
        }
    }
    return true;
}

// MARK: - Layouts

std::string IntelligenceTasks::newLayoutID() {
    // Keeps the first group of the UUID's text, eight hex digits: 1F0C9A3E-… becomes
    // "custom-1f0c9a3e". That is 32 random bits, which makes a repeat unlikely but not impossible.
    return "custom-" + TextUtil::lowercased(UUID::random().text().substr(0, 8));
}

// The outcome carries a check only if the model's reading could be turned into a profile; each
// earlier exit leaves it empty and explains itself in the message.
LayoutOutcome IntelligenceTasks::proposeLayout(const std::string& fileName, const std::string& data,
                                               const ModelGateway& model, const CancellationToken& cancel,
                                               const std::string& id) {
    const std::string model_ = kModelName;
    const auto rows = LayoutProposal::sampleRows(data, kLayoutSampleRows);
    // Decided before the model is called, so a file with one row or none costs no exchange.
    if (rows.size() < 2) {
        return {std::nullopt, "The file is too short for " + model_ + " to work out its columns."};
    }
    const std::string prompt =
        "First rows of the file:\n" + LayoutProposal::promptText(rows) + "\n\nWhich column holds what?";
    LayoutGuess guess;
    try {
        guess = model.proposeLayout(prompt, cancel);
    } catch (const ModelTimeout&) {
        return {std::nullopt, model_ + " took too long to read this file."};
    } catch (const std::exception& error) {
        return {std::nullopt, IntelligenceTexts::couldNot("read this file", error.what())};
    }
    // The guess is fitted to the same sample rows the model saw; the check after it is given the
    // file's full data.
    const std::optional<ImportProfile> profile = LayoutProposal::makeProfile(guess, rows, id);
    if (!profile) return {std::nullopt, model_ + "'s reading of the columns didn't fit this file."};
    LayoutCheck check = LayoutProposal::check(*profile, fileName, data);
    // Copied out first because the braces below are evaluated left to right: by the time the
    // message is built, the check has been moved from.
    std::string message = check.note;
    return {std::move(check), std::move(message)};
}

// MARK: - Charge explanations

std::string IntelligenceTasks::explanationFacts(const LedgerTransaction& transaction, const Ledger& ledger) {
    // These lines serve twice in explain: as the prompt and as the only source the answer's claims
    // are checked against. A fact left out here cannot support an answer.
    std::vector<std::string> lines;
    lines.push_back(SuggestionCheck::describe(transaction, ledger));
    lines.push_back("Date: " + DateText::medium(transaction.date));
    const std::string key = MerchantText::readKey(transaction.rawDescription);
    // Without this test, a description that yields no key would match every other one that yields
    // none.
    if (!key.empty()) {
        std::size_t seen = 0;
        std::optional<LocalDate> first;
        // Goes through the whole ledger, in no assumed order, so the earliest date is tracked
        // along the way. The transaction itself is counted when the ledger holds it, which is why
        // a repeat is only reported from two on. Three charges with the same key on 5 January, 5
        // February and 5 March give 3 times, first on 5 January.
        for (const LedgerTransaction& other : ledger.transactions) {
            if (other.supersededBy || other.voided) continue;
            if (MerchantText::readKey(other.rawDescription) != key) continue;
            ++seen;
            if (!first || other.date < *first) first = other.date;
        }
        if (seen >= 2) {
            lines.push_back("The same bank text appears " + std::to_string(seen) + " times, first on " +
                            DateText::medium(*first) + ".");
        }
    }
    if (const Merchant* merchant = ledger.merchant(transaction.merchantID)) {
        lines.push_back("Filed under merchant: " + SuggestionCheck::redactDigits(merchant->name));
    }
    if (const LedgerCategory* category = ledger.category(transaction.categoryID)) {
        lines.push_back("Filed in category: " + category->name);
    }
    return joinLines(lines);
}

ChargeExplanation IntelligenceTasks::explain(const LedgerTransaction& transaction, const Ledger& ledger,
                                             const ModelGateway& model, const CancellationToken& cancel) {
    const std::string facts = explanationFacts(transaction, ledger);
    try {
        const ModelExplanation answer = model.explain("Explain this charge.\n" + facts, cancel);
        const bool grounded = Grounding::isGrounded(answer.text, {facts});
        // An answer that is not grounded is still returned, but never as confident, whatever the
        // model said of itself.
        return {answer.text, grounded && answer.isConfident, grounded, false};
    } catch (const ModelTimeout&) {
        // Failure texts are the program's own words, so they are marked grounded; the last flag
        // tells them apart from a real answer.
        return {IntelligenceTexts::tookTooLong(), false, true, true};
    } catch (const std::exception& error) {
        return {IntelligenceTexts::couldNot("explain this charge", error.what()), false, true, true};
    }
}

// MARK: - Report summaries

std::string IntelligenceTasks::narrativeKey(const ReportFilter& filter, std::int64_t revision) {
    // Builds a text that differs when the filter or the ledger revision differs, so a summary kept
    // under it is not matched with other numbers.
    const auto ids = [](const std::set<UUID>& set) {
        std::vector<std::string> texts;
        for (const UUID& id : set) texts.push_back(id.text());
        // Sorted as text, so the key does not rest on how UUID orders itself.
        std::sort(texts.begin(), texts.end());
        return joined(texts, ",");
    };
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    // The order is fixed and empty id lists keep their place. A USD filter for January 2024 at
    // revision 12, with no ids chosen, can give
    // "true|assigned|true|false|USD|12|2024-01-01|2024-01-31||".
    return joined({flag(filter.wholeHousehold), filter.peopleMode == PeopleMode::cards ? "cards" : "assigned",
                   flag(filter.includeShared), flag(filter.includeUnassigned), filter.currency,
                   std::to_string(revision), filter.span.start.iso(), filter.span.end.iso(), ids(filter.personIDs),
                   ids(filter.accountIDs)},
                  "|");
}

std::string IntelligenceTasks::narrativePrompt(const std::vector<ReportFact>& facts) {
    std::vector<std::string> lines;
    for (const ReportFact& fact : facts) lines.push_back(fact.id + ": " + fact.text);
    return "Facts:\n" + joinLines(lines) + "\n\nWrite three to five bullets about what stands out. Use only these facts.";
}

// The outcome holds either bullets or a message, never both, so a caller can tell success by the
// message being absent.
NarrativeOutcome IntelligenceTasks::writeNarrative(const std::vector<ReportFact>& facts, const ModelGateway& model,
                                                   const CancellationToken& cancel) {
    try {
        const std::vector<DraftBullet> drafts = model.writeNarrative(narrativePrompt(facts), cancel);
        // Checked against the same facts that went into the prompt; if no bullet comes through,
        // the user is told so and shown none.
        std::vector<GroundedBullet> bullets = Grounding::checkBullets(drafts, facts);
        if (bullets.empty()) {
            return {{}, std::string(kModelName) +
                            "'s summary didn't match the numbers, so it isn't shown. The key facts are below."};
        }
        return {std::move(bullets), std::nullopt};
    } catch (const ModelTimeout&) {
        return {{}, IntelligenceTexts::tookTooLong()};
    } catch (const std::exception& error) {
        return {{}, IntelligenceTexts::couldNot("write a summary", error.what())};
    }
}

// MARK: - Questions

std::string IntelligenceTasks::askInstructions(const Ledger& ledger, LocalDate today) {
    return std::string(ModelInstructions::question) + FinanceQueries::context(ledger, today);
}

// A reply without figures passes even when nothing was looked up, as there is no number to verify.
// One with figures and no lookup fails, since its numbers cannot have come from the ledger tools.
// Otherwise the results of all lookups are taken together, so one reply may draw on several.
bool IntelligenceTasks::answerIsGrounded(const std::string& reply, const std::vector<ToolCallLog::Entry>& lookups) {
    if (!Grounding::hasFigures(reply)) return true;
    if (lookups.empty()) return false;
    std::vector<std::string> results;
    for (const ToolCallLog::Entry& entry : lookups) results.push_back(entry.result);
    return Grounding::isGrounded(reply, results);
}

// Makes an answer without calling the model. Being switched off takes precedence, and the reason
// is then ignored. The closing flags match those of a failed question in ask.
AskAnswer IntelligenceTasks::refusal(const std::string& question, bool switchedOn,
                                     const std::optional<std::string>& reason) {
    std::string text = !switchedOn ? IntelligenceTexts::turnedOff()
                                   : reason.value_or(std::string(kModelName) + " isn't available.");
    return AskAnswer{UUID::random(), question, std::move(text), {}, true, true};
}

AskAnswer IntelligenceTasks::ask(const std::string& question, const Ledger& ledger, LocalDate today,
                                 const ModelGateway& model, const CancellationToken& cancel) {
    // Shared with the tools, which append to it while the model works. Holding it here keeps the
    // lookups readable after the tools are moved away, and also when the call throws.
    auto log = std::make_shared<ToolCallLog>();
    std::vector<ModelTool> tools = AskTools::all(ledger, today, log);
    const std::string instructions = askInstructions(ledger, today);
    try {
        std::string reply = model.answer(question, instructions, std::move(tools), cancel);
        std::vector<ToolCallLog::Entry> lookups = log->entries();
        // Has to run before the return below, which moves the reply and the lookups into the
        // answer.
        const bool grounded = answerIsGrounded(reply, lookups);
        return AskAnswer{UUID::random(), question, std::move(reply), std::move(lookups), grounded, false};
    } catch (const ModelTimeout&) {
        // Lookups finished before the time ran out are still attached, so the user can see what
        // was found.
        return AskAnswer{UUID::random(), question,
                         std::string(kModelName) + " took too long to answer. Try a simpler question.", log->entries(),
                         true, true};
    } catch (const std::exception& error) {
        return AskAnswer{UUID::random(), question, IntelligenceTexts::couldNot("answer that", error.what()),
                         log->entries(), true, true};
    }
}

}  // namespace mossbridge
