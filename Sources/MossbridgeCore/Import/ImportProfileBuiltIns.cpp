/*
 * Builds the fixed list of bank layouts and hands it out as one shared, read-only vector. Each
 * entry is a plain value: the headers or column positions that identify an export, and the names
 * of the columns its fields are read from. The list is filled on the first call to builtIns and
 * later calls return the same object. Moving an entry changes detection, so a new one needs its
 * place chosen with care.
 */
#include "Import/ImportProfile.h"

// The bank exports recognised without any set-up. Their order is detection
// order: among header layouts of equal score the earlier one wins, and the
// headerless ones are tried in this order before saved headerless layouts.

namespace mossbridge {

namespace {

using Texts = std::vector<std::string>;

// Each block appends a default profile and fills it through a reference that ends with the block,
// so no reference is still in use when the next entry is appended. Fields a block does not mention
// keep the struct's defaults, such as absent optionals and empty lists.
std::vector<ImportProfile> makeBuiltIns() {
    using enum SignConvention;
    std::vector<ImportProfile> list;
    // One slot for each block below, so the vector never reallocates while it is filled. A
    // seventeenth entry would still work, at the cost of one reallocation.
    list.reserve(16);

    {
        ImportProfile& p = list.emplace_back();
        p.id = "chase-checking";
        p.name = "Chase checking or savings";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Details", "Posting Date", "Description", "Amount"};
        // Transaction Date heads several card layouts below, while this one is dated by Posting
        // Date alone.
        p.forbiddenHeaders = Texts{"Transaction Date"};
        p.dateColumn = "Posting Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.checkNumberColumn = "Check or Slip #";
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "chase-card";
        p.name = "Chase credit card";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Transaction Date", "Post Date", "Description", "Amount"};
        // These two headers mark the Apple Card and Capital One exports, which also have a
        // Transaction Date column.
        p.forbiddenHeaders = Texts{"Clearing Date", "Card No."};
        p.dateColumn = "Transaction Date";
        p.postedDateColumn = "Post Date";
        p.descriptionColumn = "Description";
        // Category is read from but not listed among the required headers, so recognition does not
        // depend on it.
        p.categoryColumn = "Category";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "apple-card";
        p.name = "Apple Card";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Transaction Date", "Clearing Date", "Description", "Amount (USD)"};
        p.dateColumn = "Transaction Date";
        p.postedDateColumn = "Clearing Date";
        p.descriptionColumn = "Description";
        p.merchantColumn = "Merchant";
        p.categoryColumn = "Category";
        p.amountColumn = "Amount (USD)";
        // Purchases are listed as positive here, unlike in the Chase card layout: 12.50 in the
        // file becomes -12.50 in the parsed row.
        p.signConvention = positiveIsMoneyOut;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "citi-card";
        p.name = "Citi credit card";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Status", "Date", "Description", "Debit", "Credit"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        // Money out and money in have separate columns, so amountColumn stays absent and
        // usesDebitCredit() is true. Both must be set for that. The sign convention describes a
        // single amount column and merely repeats the default here.
        p.debitColumn = "Debit";
        p.creditColumn = "Credit";
        p.signConvention = positiveIsMoneyIn;
        p.statusColumn = "Status";
        p.pendingValues = Texts{"Pending"};
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "capital-one-card";
        p.name = "Capital One credit card";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Transaction Date", "Posted Date", "Card No.", "Description", "Debit", "Credit"};
        p.dateColumn = "Transaction Date";
        p.postedDateColumn = "Posted Date";
        p.descriptionColumn = "Description";
        p.categoryColumn = "Category";
        p.debitColumn = "Debit";
        p.creditColumn = "Credit";
        p.signConvention = positiveIsMoneyIn;
        p.cardNumberColumn = "Card No.";
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "wells-fargo";
        // No accountType is set for this layout or the headerless one below, so code using them
        // has to cope with an absent type.
        p.name = "Wells Fargo";
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Date", "Description", "Amount", "Status"};
        p.forbiddenHeaders = Texts{"Clearing Date", "Posting Date"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.statusColumn = "Status";
        p.pendingValues = Texts{"Pending"};
        p.checkNumberColumn = "Check #";
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "wells-fargo-classic";
        p.name = "Wells Fargo (no header)";
        // This must be set explicitly, because a profile has a header by default.
        p.hasHeader = false;
        // These names are not in the file: they label its columns by position, and the column
        // fields below refer to them. Their order is therefore part of the format. Marker is not
        // used by any field, but dropping it would shift Check # and Description one place to the
        // left.
        p.headerlessColumns = Texts{"Date", "Amount", "Marker", "Check #", "Description"};
        p.headerlessShape = HeaderlessShape::wellsFargoClassic;
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.checkNumberColumn = "Check #";
        // Fixes the reading of ambiguous dates: 03/04/2024 is March 4.
        p.dateLayout = DateLayout::monthDayYear;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "comenity-card";
        p.name = "Comenity store card (Macy's and others)";
        p.accountType = AccountType::creditCard;
        p.hasHeader = false;
        // The description comes third here, not last as in the Wells Fargo layout. Type labels the
        // fourth position and no field reads it.
        p.headerlessColumns = Texts{"Date", "Amount", "Description", "Type"};
        p.headerlessShape = HeaderlessShape::comenity;
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyOut;
        p.dateLayout = DateLayout::monthDayYear;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "discover-card";
        p.name = "Discover card";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        // Only the abbreviated Trans. Date differs from the headers required for the Chase card,
        // and the two layouts have opposite signs. Mixing them up would turn purchases into money
        // in.
        p.requiredHeaders = Texts{"Trans. Date", "Post Date", "Description", "Amount"};
        p.dateColumn = "Trans. Date";
        p.postedDateColumn = "Post Date";
        p.descriptionColumn = "Description";
        p.categoryColumn = "Category";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyOut;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "amex-card";
        p.name = "American Express";
        p.accountType = AccountType::creditCard;
        p.hasHeader = true;
        // Card Member is what separates this from other exports with Date, Description and Amount;
        // it also supplies the cardholder.
        p.requiredHeaders = Texts{"Date", "Description", "Card Member", "Amount"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyOut;
        p.cardholderColumn = "Card Member";
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "bank-of-america";
        p.name = "Bank of America checking";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Date", "Description", "Amount", "Running Bal."};
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.isBuiltIn = true;
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "dcu-checking";
        p.name = "DCU checking";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        // The capitals follow the export, though column names are matched without regard to case.
        p.requiredHeaders = Texts{"DATE", "TRANSACTION TYPE", "DESCRIPTION", "AMOUNT", "CURRENT BALANCE", "ID"};
        p.dateColumn = "DATE";
        p.descriptionColumn = "DESCRIPTION";
        p.amountColumn = "AMOUNT";
        p.signConvention = positiveIsMoneyIn;
        p.dateLayout = DateLayout::monthDayYear;
        p.isBuiltIn = true;
        // None of the required headers names a currency, so it is stated here for the whole file.
        p.currency = "USD";
        p.externalIDColumn = "ID";
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "schwab-checking";
        p.name = "Schwab checking";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Date", "Description", "Withdrawal", "Deposit", "RunningBalance", "Status"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Description";
        // Withdrawal plays the debit part and Deposit the credit part; the field names describe
        // the role, not the wording in the file.
        p.debitColumn = "Withdrawal";
        p.creditColumn = "Deposit";
        p.signConvention = positiveIsMoneyIn;
        p.statusColumn = "Status";
        p.pendingValues = Texts{"Pending"};
        p.checkNumberColumn = "CheckNumber";
        p.dateLayout = DateLayout::monthDayYear;
        p.isBuiltIn = true;
        p.currency = "USD";
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "bank-of-ireland";
        p.name = "Bank of Ireland checking";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        // The description column is called Details in this export, a header that the Chase
        // checking layout requires as well, next to Description.
        p.requiredHeaders = Texts{"Date", "Details", "Debit", "Credit", "Balance"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Details";
        p.debitColumn = "Debit";
        p.creditColumn = "Credit";
        p.signConvention = positiveIsMoneyIn;
        // The day comes first: 03/04/2024 is 3 April, where the American layouts above read March
        // 4.
        p.dateLayout = DateLayout::dayMonthYear;
        p.isBuiltIn = true;
        p.currency = "EUR";
        // The required headers are everyday words that another bank's export could share, so this
        // layout also carries spellings of the bank's name to look for in the file name.
        p.fileNameHints = Texts{"bankofireland", "bank-of-ireland", "bank_of_ireland", "boi"};
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "monzo";
        p.name = "Monzo";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        // Local amount helps to recognise the export, but the money is read from Amount, paired
        // with the Currency column.
        p.requiredHeaders = Texts{"Transaction ID", "Date", "Type", "Name", "Amount", "Currency", "Local amount"};
        p.dateColumn = "Date";
        p.descriptionColumn = "Name";
        // The same column serves as description and merchant.
        p.merchantColumn = "Name";
        p.categoryColumn = "Category";
        p.amountColumn = "Amount";
        p.signConvention = positiveIsMoneyIn;
        p.dateLayout = DateLayout::dayMonthYear;
        p.isBuiltIn = true;
        // The currency is taken from a column, so no fixed currency is set as in the neighbouring
        // layouts.
        p.currencyColumn = "Currency";
        p.externalIDColumn = "Transaction ID";
    }
    {
        ImportProfile& p = list.emplace_back();
        p.id = "n26-de";
        p.name = "N26 (German export)";
        p.accountType = AccountType::checking;
        p.hasHeader = true;
        p.requiredHeaders = Texts{"Datum", "Empfänger", "Transaktionstyp", "Verwendungszweck", "Betrag (EUR)"};
        p.dateColumn = "Datum";
        // The payment's purpose text becomes the description, and the payee in Empfänger becomes
        // the merchant.
        p.descriptionColumn = "Verwendungszweck";
        p.merchantColumn = "Empfänger";
        p.categoryColumn = "Kategorie";
        p.amountColumn = "Betrag (EUR)";
        p.signConvention = positiveIsMoneyIn;
        p.dateLayout = DateLayout::yearMonthDay;
        p.isBuiltIn = true;
        // Matches the currency written into the amount column's own header.
        p.currency = "EUR";
    }
    return list;
}

}  // namespace

// The list lives until the process ends, so callers may keep the reference or pointers to its
// entries. If building it throws, the next call tries again.
const std::vector<ImportProfile>& ImportProfile::builtIns() {
    // A function-local static is initialised exactly once, thread-safely.
    static const std::vector<ImportProfile> list = makeBuiltIns();
    return list;
}

}  // namespace mossbridge
