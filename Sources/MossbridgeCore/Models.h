#pragma once

// Every stored record type and the values nested in them.

#include "EntryModels.h"
#include "FilingModels.h"
#include "FilingRecords.h"
#include "HouseholdModels.h"
#include "ImportRecords.h"
#include "ModelsJSON.h"
#include "PaymentServiceModel.h"
#include "PlatformWords.h"
#include "SettingsModel.h"
#include "SpendingAssignment.h"
#include "TransactionModel.h"
