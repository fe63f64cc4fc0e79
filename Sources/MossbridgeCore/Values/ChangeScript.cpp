/*
 * Serves a running change its recorded times, steps and found records through two thread-local
 * variables, which Use sets and its destructor puts back. Without a script, lookups return their
 * input or nothing.
 */
#include "Values/ChangeScript.h"

namespace mossbridge {

namespace {

// The script in use on this thread, and the next of its times to hand out.
thread_local ChangeScript* scriptInUse = nullptr;
thread_local std::size_t nextTime = 0;

}  // namespace

// The outer script and its position are saved before the body overwrites them, so an outer use
// resumes where it stopped.
ChangeScript::Use::Use(ChangeScript& script) : ids_(script.ids), outer_(scriptInUse), outerNext_(nextTime) {
    scriptInUse = &script;
    nextTime = 0;
}

ChangeScript::Use::~Use() {
    scriptInUse = outer_;
    nextTime = outerNext_;
}

double scriptedNow(double current) {
    ChangeScript* script = scriptInUse;
    if (!script) return current;
    // With times {10, 20}, two reads give 10 and 20; a third at 30 appends 30 and moves the
    // position to 3.
    if (nextTime < script->times.size()) return script->times[nextTime++];
    script->times.push_back(current);
    nextTime = script->times.size();
    return current;
}

Date scriptedNow(Date current) { return Date{scriptedNow(current.secondsSinceReferenceDate)}; }

bool replayingChange() { return scriptInUse && scriptInUse->replay; }

UUID scriptedStep(const UUID& stepID) {
    if (!scriptInUse) return stepID;
    const auto found = scriptInUse->steps.find(stepID);
    return found == scriptInUse->steps.end() ? stepID : found->second;
}

bool scriptedStepMadeHere(const UUID& stepID) { return scriptInUse && scriptInUse->madeHere.contains(stepID); }

void keepScriptedFound(const UUID& key, const UUID& record) {
    // A replay writes nothing, so the first run's record stands.
    if (scriptInUse && !scriptInUse->replay) scriptInUse->found[key] = record;
}

std::optional<UUID> scriptedFound(const UUID& key) {
    if (!scriptInUse) return std::nullopt;
    const auto found = scriptInUse->found.find(key);
    if (found == scriptInUse->found.end()) return std::nullopt;
    return found->second;
}

}  // namespace mossbridge
