#pragma once

// Every stored record type and the values nested in them.

#include "Records/EntryModels.h"
#include "Records/FilingModels.h"
#include "Records/FilingRecords.h"
#include "Records/HouseholdModels.h"
#include "Records/ImportRecords.h"
#include "Records/ModelsJSON.h"
#include "Records/PaymentServiceModel.h"
#include "Records/SettingsModel.h"
#include "Records/SpendingAssignment.h"
#include "Records/TransactionModel.h"
#include "Values/PlatformWords.h"
