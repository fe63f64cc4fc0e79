#pragma once

// Records with every field set to a distinct, non-default value, for round
// trips and equality tests.

#include <string>

#include "Records/Models.h"

namespace mossbridge::testing {

// "00000000-0000-4000-8000-0000000000NN" for small n.
UUID testUUID(int n);
LocalDate testDate(int year, int month, int day);

// Every optional present, every list non-empty.
LedgerTransaction fullTransaction();
Account fullAccount();
Rule fullRule();
ImportBatch fullBatch();
ChangeSet fullChangeSet();
LedgerSettings fullSettings();

// The JSON object with `key` removed, or with `key` set to `value`.
Json without(Json json, const std::string& key);
Json with(Json json, const std::string& key, Json value);

}  // namespace mossbridge::testing
