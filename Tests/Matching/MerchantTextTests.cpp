/*
 * Checks how a raw bank description becomes a normalized text, a core without its bank wrappers,
 * an optional payment service with a counterpart, and a short merchant key with a display name.
 * The table-driven tests first pin the single steps and the whole reading, row by row. A reading
 * can be had in three ways: from the constructor, through the cached read, and from
 * readWithEveryPattern, which takes no shortcuts. The later tests hold these against each other on
 * generated texts, from several threads and after the cache has overflowed. The generators are
 * deterministic, so a failing text comes back on the next run.
 */
#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using mossbridge::MerchantText;

namespace {

// These two give the optional columns of the tables one spelling for absent and present, so that a
// row can mix them with plain string literals.
std::optional<std::string> none() { return std::nullopt; }
std::optional<std::string> some(const char* text) { return std::string(text); }

// The literals are broken after some escapes because a hex escape takes in every hex digit that
// follows it: "\x0dE" would be read as one escape, while "\x0d" "E" is a carriage return and then
// the letter. Keep the breaks when editing rows where A to F or a digit comes next. The expected
// values also show that white space outside ASCII counts as a space, and that upper-casing can
// lengthen a word, as sharp s becomes SS.
TEST(MerchantTextNormalize, UpperCasesAndCollapsesWhiteSpace) {
    const struct {
        const char* name;
        const char* input;
        const char* expected;
    } kCases[] = {
        {"lower case comes out upper", "starbucks store", "STARBUCKS STORE"},
        {"inner runs of spaces and tabs", "A  \t B\t\tC", "A B C"},
        {"line breaks of every kind", "A\r\nB\vC\fD\x0d" "E", "A B C D E"},
        {"no-break space and next line", "A\xC2\xA0" "B\xC2\x85" "C", "A B C"},
        {"line and paragraph separators, ideographic space", "A\xE2\x80\xA8" "B\xE2\x80\xA9" "C\xE3\x80\x80" "D",
         "A B C D"},
        {"ends trimmed", "  \t SHELL OIL \n", "SHELL OIL"},
        {"full upper-casing of sharp s", "stra\xC3\x9F" "e", "STRASSE"},
        {"accented letters upper-cased", "caf\xC3\xA9 ol\xC3\xA9", "CAF\xC3\x89 OL\xC3\x89"},
        {"empty", "", ""},
        {"blank", " \t\r\n\xC2\xA0 ", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MerchantText::normalize(c.input), c.expected);
    }
}

// normalize gives an empty string for blank input, but normalizeName gives nullopt, so callers
// have one absent value to test for, whether the name was missing, empty or blank. A name with
// text goes through the same trimming, collapsing and upper-casing.
TEST(MerchantTextNormalize, BlankMerchantNameIsAbsent) {
    EXPECT_EQ(MerchantText::normalizeName(std::nullopt), std::nullopt);
    EXPECT_EQ(MerchantText::normalizeName(std::string("")), std::nullopt);
    EXPECT_EQ(MerchantText::normalizeName(std::string(" \t  \t")), std::nullopt);
    EXPECT_EQ(MerchantText::normalizeName(std::string(" costco  whse ")), some("COSTCO WHSE"));
}

// Each row follows one description through all the fields. Take "ZELLE PAYMENT TO JOHN SMITH
// 12345678": no wrapper is cut, so core equals normalized; via becomes Zelle and counterpart keeps
// "JOHN SMITH 12345678"; the key is then built from the counterpart, not the core, and ends before
// the number, giving "JOHN SMITH". Processor prefixes such as "SQ *" behave differently from
// wrappers: they stay in core and set no via, and go when the key is made.
TEST(MerchantTextReading, ReadsEveryKindOfDescription) {
    const struct {
        const char* name;
        const char* raw;
        const char* normalized;
        const char* core;
        // In these rows via and counterpart are either both set or both absent.
        std::optional<std::string> via;
        std::optional<std::string> counterpart;
        const char* key;
    } kCases[] = {
        {"authorized-on prefix, store number and card-number tail",
         "PURCHASE AUTHORIZED ON 03/05 STARBUCKS STORE 12345 SAN FRANCISCO CA S384123456789 CARD 1234",
         "PURCHASE AUTHORIZED ON 03/05 STARBUCKS STORE 12345 SAN FRANCISCO CA S384123456789 CARD 1234",
         "STARBUCKS STORE 12345 SAN FRANCISCO CA", none(), none(), "STARBUCKS STORE"},
        {"point-of-sale prefix, possessive and store number", "POS DEBIT Trader Joe's #552 Oakland CA",
         "POS DEBIT TRADER JOE'S #552 OAKLAND CA", "TRADER JOE'S #552 OAKLAND CA", none(), none(), "TRADER JOES"},
        {"city and state without a store number", "SAFEWAY SAN JOSE CA", "SAFEWAY SAN JOSE CA", "SAFEWAY SAN JOSE CA",
         none(), none(), "SAFEWAY SAN JOSE"},
        {"ACH debit with an originator tail", "ACH DEBIT COMCAST CABLE 8772345678 PPD ID: 0000123456",
         "ACH DEBIT COMCAST CABLE 8772345678 PPD ID: 0000123456", "COMCAST CABLE 8772345678", none(), none(),
         "COMCAST CABLE"},
        {"two leading wrappers in one pass", "PURCHASE AUTHORIZED ON 3/5 POS DEBIT GROCERY OUTLET",
         "PURCHASE AUTHORIZED ON 3/5 POS DEBIT GROCERY OUTLET", "GROCERY OUTLET", none(), none(), "GROCERY OUTLET"},
        {"wallet prefix with a dash", "APPLE PAY - BLUE BOTTLE", "APPLE PAY - BLUE BOTTLE", "BLUE BOTTLE", none(),
         none(), "BLUE BOTTLE"},
        {"debit card number prefix", "DBT CRD 1234 WALGREENS #123", "DBT CRD 1234 WALGREENS #123", "WALGREENS #123",
         none(), none(), "WALGREENS"},
        {"four stacked prefixes lose three", "POS POS POS POS SHELL", "POS POS POS POS SHELL", "POS SHELL", none(),
         none(), "POS SHELL"},
        {"wrapper word alone keeps itself", "POS", "POS", "POS", none(), none(), "POS"},
        {"card-number tail goes before the plain card tail", "CHEVRON 0123 P123456789 CARD 9999",
         "CHEVRON 0123 P123456789 CARD 9999", "CHEVRON 0123", none(), none(), "CHEVRON"},
        {"plain card tail", "NETFLIX CARD 4321", "NETFLIX CARD 4321", "NETFLIX", none(), none(), "NETFLIX"},
        {"check-card prefix and date tail", "CHECKCARD 0305 NETFLIX.COM ON 03/05 XYZ",
         "CHECKCARD 0305 NETFLIX.COM ON 03/05 XYZ", "NETFLIX.COM", none(), none(), "NETFLIX"},
        {"processor prefix stays in core, leaves the key", "SQ *Blue Bottle Coffee San Francisco CA",
         "SQ *BLUE BOTTLE COFFEE SAN FRANCISCO CA", "SQ *BLUE BOTTLE COFFEE SAN FRANCISCO CA", none(), none(),
         "BLUE BOTTLE COFFEE SAN FRANCISCO"},
        {"processor prefix without spaces", "TST*RED HOUSE CAFE", "TST*RED HOUSE CAFE", "TST*RED HOUSE CAFE", none(),
         none(), "RED HOUSE CAFE"},
        {"shop prefix", "SP AFFORDANCE STUDIO", "SP AFFORDANCE STUDIO", "SP AFFORDANCE STUDIO", none(), none(),
         "AFFORDANCE STUDIO"},
        {"processor prefix alone is kept", "SQ *", "SQ *", "SQ *", none(), none(), "SQ"},
        {"cash app is not a processor prefix", "SQC*JANE DOE", "SQC*JANE DOE", "SQC*JANE DOE", some("Cash App"),
         some("JANE DOE"), "JANE DOE"},
        {"zelle with reference numbers", "ZELLE PAYMENT TO JOHN SMITH 12345678", "ZELLE PAYMENT TO JOHN SMITH 12345678",
         "ZELLE PAYMENT TO JOHN SMITH 12345678", some("Zelle"), some("JOHN SMITH 12345678"), "JOHN SMITH"},
        {"zelle from", "Zelle from Ana Ruiz", "ZELLE FROM ANA RUIZ", "ZELLE FROM ANA RUIZ", some("Zelle"),
         some("ANA RUIZ"), "ANA RUIZ"},
        {"zelle without to or from is not recognised", "ZELLE PAYMENT JOHN SMITH", "ZELLE PAYMENT JOHN SMITH",
         "ZELLE PAYMENT JOHN SMITH", none(), none(), "ZELLE PAYMENT JOHN SMITH"},
        {"paypal", "PAYPAL *SPOTIFY", "PAYPAL *SPOTIFY", "PAYPAL *SPOTIFY", some("PayPal"), some("SPOTIFY"),
         "SPOTIFY"},
        {"paypal transfer", "PAYPAL INST XFER EBAY INC", "PAYPAL INST XFER EBAY INC", "PAYPAL INST XFER EBAY INC",
         some("PayPal"), some("EBAY INC"), "EBAY INC"},
        {"first service that matches decides", "PP*GOOGLE *X", "PP*GOOGLE *X", "PP*GOOGLE *X", some("PayPal"),
         some("GOOGLE *X"), "GOOGLE X"},
        {"counterpart loses a processor prefix in the key", "VENMO *TST* LUNCH SPOT", "VENMO *TST* LUNCH SPOT",
         "VENMO *TST* LUNCH SPOT", some("Venmo"), some("TST* LUNCH SPOT"), "LUNCH SPOT"},
        {"first word of the key is never a reference", "VENMO PAYMENT 1023456789 JANE",
         "VENMO PAYMENT 1023456789 JANE", "VENMO PAYMENT 1023456789 JANE", some("Venmo"), some("1023456789 JANE"),
         "1023456789 JANE"},
        {"google", "GOOGLE *YouTube", "GOOGLE *YOUTUBE", "GOOGLE *YOUTUBE", some("Google"), some("YOUTUBE"),
         "YOUTUBE"},
        {"apple cash", "APPLE CASH SENT TO MOM", "APPLE CASH SENT TO MOM", "APPLE CASH SENT TO MOM",
         some("Apple Cash"), some("MOM"), "MOM"},
        {"web shop order code and domain", "AMAZON.COM*2K4AB1CD3 AMZN.COM/BILL WA",
         "AMAZON.COM*2K4AB1CD3 AMZN.COM/BILL WA", "AMAZON.COM*2K4AB1CD3 AMZN.COM/BILL WA", none(), none(), "AMAZON"},
        {"order code then a country", "AMZN Mktp US*RT4KZ1AB2", "AMZN MKTP US*RT4KZ1AB2", "AMZN MKTP US*RT4KZ1AB2",
         none(), none(), "AMZN MKTP"},
        {"letters of the whole text when the key is empty", "--- ABC.COM/X", "--- ABC.COM/X", "--- ABC.COM/X", none(),
         none(), "ABC COM X"},
        {"only punctuation", "*** --- ###", "*** --- ###", "*** --- ###", none(), none(), ""},
        {"empty", "", "", "", none(), none(), ""},
        {"blank", " \t \xC2\xA0\n", "", "", none(), none(), ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The constructor is tested field by field, so that a failure names the field that went
        // wrong. Comparing whole readings would hide which step changed.
        const MerchantText reading(c.raw);
        EXPECT_EQ(reading.normalized, c.normalized);
        EXPECT_EQ(reading.core, c.core);
        EXPECT_EQ(reading.via, c.via);
        EXPECT_EQ(reading.counterpart, c.counterpart);
        EXPECT_EQ(reading.key, c.key);
        // Once the fields are known to be right, a whole-object comparison is enough to show that
        // read gives the same result as the constructor.
        EXPECT_EQ(MerchantText::read(c.raw), reading);
    }
}

// The order of the endings matters. In "PIZZA CA US" the country goes first, which leaves two
// tokens, and a state code is not taken from two, so "PIZZA CA" remains. "JOE PIZZA CA US" still
// has three tokens after US is gone, so CA goes as well. A second state code stays even when three
// tokens are left: "JOE PIZZA NY CA" gives "JOE PIZZA NY".
TEST(MerchantTextKey, FollowsTheKeyRule) {
    const struct {
        const char* name;
        const char* text;
        const char* key;
    } kCases[] = {
        {"two tokens keep a state code", "PIZZA CA", "PIZZA CA"},
        {"three tokens lose a state code", "JOE PIZZA CA", "JOE PIZZA"},
        {"two tokens keep US", "PIZZA US", "PIZZA US"},
        {"three tokens lose USA", "JOE PIZZA USA", "JOE PIZZA"},
        {"three tokens with state and US lose only US", "PIZZA CA US", "PIZZA CA"},
        {"four tokens with state and US lose both", "JOE PIZZA CA US", "JOE PIZZA"},
        {"only one state code goes", "JOE PIZZA NY CA", "JOE PIZZA NY"},
        {"apostrophe joins", "MACY'S", "MACYS"},
        {"right single quotation mark joins", "MACY\xE2\x80\x99S", "MACYS"},
        {"hyphen splits", "CHICK-FIL-A", "CHICK FIL A"},
        {"slash in the first word splits", "WAL/MART", "WAL MART"},
        {"web address after the first word ends the key", "A WAL/MART", "A"},
        {"ampersand stays", "AT&T BILL", "AT&T BILL"},
        {"domain suffix before a slash", "SHOP.COM/BILL", "SHOP BILL"},
        {"domain suffix inside a longer word stays", "SHOP.COMX", "SHOP COMX"},
        {"short suffix", "SHOP.CO", "SHOP"},
        {"first word beginning with #", "#12 TACOS", "12 TACOS"},
        {"star code with digits removes the rest", "ETSY*AB12 PLANTS", "ETSY"},
        {"star word without digits stays", "UBER *EATS", "UBER EATS"},
        {"accented letter keeps its base letter", "CAF\xC3\x89 ROMA", "CAFE ROMA"},
        {"a combining accent is folded the same way", "CAFE\xCC\x81 ROMA", "CAFE ROMA"},
        {"a letter of another script still splits", "CAF\xD0\x96 ROMA", "CAF ROMA"},
        {"lower-case letters separate", "ABcDE", "AB DE"},
        {"reference token stops the key", "PEETS 0123 BERKELEY", "PEETS"},
        {"long mixed word stops the key", "KAISER AB12CD PERM", "KAISER"},
        {"empty", "", ""},
    };
    // makeKey gets the text directly, without normalize or stripWrappers before it. It does not
    // upper-case: in "ABcDE" the lower-case letter acts as a separator and the key is "AB DE".
    // Text must therefore be normalized before it comes here, or its lower-case letters are lost.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MerchantText::makeKey(c.text), c.key);
    }
}

// Many rows sit in pairs on either side of a limit. "12" is an ordinary word and "123" a
// reference. With a mix of letters and digits, "AB123" has five characters and stays, while
// "ABC123" has six and counts. A single digit is not enough in the nine characters of "ABCDEFGH1"
// but is in the ten of "ABCDEFGHI1". Moving a limit changes where keys end, and so which
// descriptions share one.
TEST(MerchantTextKey, ReferenceTokens) {
    const struct {
        const char* word;
        bool expected;
    } kCases[] = {
        {"#1", true},          {"#", true},           {"1234", true},          {"123", true},
        {"12", false},         {"AB12", false},       {"ABC123", true},        {"AB123", false},
        {"A1", false},         {"1A2B3C", true},      {"ABCDEFGH1", false},    {"ABCDEFGHI1", true},
        {"WWW.SHOP", true},    {"A/B", true},         {"A.B", false},          {"A.BC", true},
        {"SHOP", false},       {"", false},           {"AB-1234", true},       {"1-2", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(MerchantText::isReferenceToken(c.word), c.expected);
    }
}

// Digits and punctuation become breaks between words, and a run of them makes one space, so
// "#12-AB.CD//9 E" gives "AB CD E". The reading falls back on this when the key rule leaves
// nothing, as with "--- ABC.COM/X". Accented Latin letters fold to their base letter here too, but
// a letter of another script splits the word.
TEST(MerchantTextHelpers, LettersOnly) {
    EXPECT_EQ(MerchantText::lettersOnly("#12-AB.CD//9 E"), "AB CD E");
    EXPECT_EQ(MerchantText::lettersOnly("123 *"), "");
    EXPECT_EQ(MerchantText::lettersOnly("CAF\xC3\x89X"), "CAFEX");
    EXPECT_EQ(MerchantText::lettersOnly("CAF\xD0\x96X"), "CAF X");
}

TEST(MerchantTextHelpers, StripWrappersAndFacilitator) {
    EXPECT_EQ(MerchantText::stripWrappers("REFUND AUTHORIZED ON 12/31 TARGET T-1234"), "TARGET T-1234");
    // Without the space that ends it, the prefix stays; the date tail still goes.
    EXPECT_EQ(MerchantText::stripWrappers("PURCHASE AUTHORIZED ON 12/31"), "PURCHASE AUTHORIZED");
    // The ID tail stays in this text and just the space at the end goes, whereas the next text
    // loses its whole tail.
    EXPECT_EQ(MerchantText::stripWrappers("PAYMENT ACME WEB ID: 123 "), "PAYMENT ACME WEB ID: 123");
    EXPECT_EQ(MerchantText::stripWrappers("ACME TEL ID:9911"), "ACME");
    // A processor prefix goes only if a name is left after it. "SP" has no star to mark it, so
    // what follows decides: "SP 2GO" loses it and "SP -GO" does not. "TST* " has nothing behind
    // the prefix and comes back unchanged, with its trailing space, so this step does not trim
    // text it leaves alone.
    EXPECT_EQ(MerchantText::stripFacilitator("TOAST * BISTRO"), "BISTRO");
    EXPECT_EQ(MerchantText::stripFacilitator("SP 2GO"), "2GO");
    EXPECT_EQ(MerchantText::stripFacilitator("SP -GO"), "SP -GO");
    EXPECT_EQ(MerchantText::stripFacilitator("TST* "), "TST* ");
}

// Bank text with accented Latin letters keys and reads as the same words without their accents, so that "CAFÉ
// RÉMY" and "CAFE REMY" are one merchant with a readable name; every key of plain ASCII text is what it was.
TEST(MerchantTextKey, AccentedLatinLettersFoldToTheirBaseLetters) {
    // The rows cover both ways of writing an accent, as one character and as a base letter with a
    // combining mark, because banks' text may hold either and both must give one key. Letters such
    // as Ø and Ł have no Unicode decomposition, so dropping combining marks would not be enough
    // for them; the row that gives "SOREN LODZ STRASSE" guards that.
    const struct {
        const char* raw;
        const char* key;
        const char* name;
    } kCases[] = {
        {"CAF\xC3\x89 R\xC3\x89MY", "CAFE REMY", "Cafe Remy"},
        {"CR\xC3\x8APERIE \xC3\x80LA", "CREPERIE ALA", "Creperie Ala"},
        {"M\xC3\x9CNCHNER STRA\xC3\x9F" "E", "MUNCHNER STRASSE", "Munchner Strasse"},
        {"caf\xC3\xA9 r\xC3\xA9my", "CAFE REMY", "Cafe Remy"},
        {"POS DEBIT A\xC3\x87" "A\xC3\x8D BOWL #12 SAN JOS\xC3\x89 CA", "ACAI BOWL", "Acai Bowl"},
        {"SQ *PE\xC3\x91" "A CAF\xC3\x89", "PENA CAFE", "Pena Cafe"},
        {"S\xC3\x98REN \xC5\x81\xC3\x93" "D\xC5\xB9 STRA\xE1\xBA\x9E" "E", "SOREN LODZ STRASSE", "Soren Lodz Strasse"},
        {"CAFE\xCC\x81 RE\xCC\x81MY", "CAFE REMY", "Cafe Remy"},
        // Plain ASCII keeps its key exactly.
        {"CAFE REMY", "CAFE REMY", "Cafe Remy"},
        {"STARBUCKS STORE 10423", "STARBUCKS STORE", "Starbucks Store"},
        {"AMZN Mktp US*2K4LM81Q2", "AMZN MKTP", "Amzn Mktp"},
        {"TST* NOODLE BAR", "NOODLE BAR", "Noodle Bar"},
        {"MACY'S #0412 SAN JOSE CA", "MACYS", "Macys"},
        {"CHICK-FIL-A #01234", "CHICK FIL A", "Chick Fil A"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.raw);
        const MerchantText reading(c.raw);
        EXPECT_EQ(reading.key, c.key);
        // The display name follows the key, not the core: "MACY'S" has already lost its apostrophe
        // in the key, so the name is "Macys".
        EXPECT_EQ(reading.displayName(), c.name);
        EXPECT_EQ(MerchantText::read(c.raw), reading);
        EXPECT_EQ(MerchantText::readWithEveryPattern(c.raw), reading);
    }
}

// Short upper-case words without a vowel, such as BP, CVS and TJ, are taken as initials and stay
// in capitals, while ABC, IHOP and BYD are written as words. Capitals in the input matter, since
// "bp" becomes "Bp". A word starts only after white space, which is why nothing is raised after
// the hyphen in "7-eleven" or the ampersand in "At&t". Outer spaces go and inner runs become one.
TEST(MerchantTextHelpers, TitleCase) {
    const struct {
        const char* input;
        const char* expected;
    } kCases[] = {
        {"AT&T", "At&t"},
        {"BP", "BP"},
        {"CVS", "CVS"},
        {"KFC", "KFC"},
        {"TJ MAXX", "TJ Maxx"},
        {"BYD", "Byd"},
        {"ABC", "Abc"},
        {"IHOP", "Ihop"},
        {"7-ELEVEN", "7-eleven"},
        {"24 HOUR FITNESS", "24 Hour Fitness"},
        {"  mcdonald's   bp ", "Mcdonald's Bp"},
        {"\xC3\x89" "COLE", "\xC3\x89" "cole"},
        {"\xC3\xA9" "cole", "\xC3\x89" "cole"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MerchantText::titleCase(c.input), c.expected);
    }
    // Runs the whole chain once: the wrapper is stripped, the key becomes "AT&T BILL PAYMENT", and
    // displayName puts that in title case.
    EXPECT_EQ(MerchantText("POS DEBIT AT&T BILL PAYMENT").displayName(), "At&t Bill Payment");
}

// The reading skips a pattern when the text lacks the literal wording every
// match of it needs. These texts sit on and around each wrapper's wording
// (cut short, run together, spaced oddly, in lower case, with look-alike
// and accented characters) so that a check stricter than its pattern shows
// up as a reading that differs from running every pattern.
std::vector<std::string> textsAroundEveryWrapper() {
    // Near misses stand beside the real wordings: "POSH " beside "POS ", "SPX " beside "SP ",
    // "ZELLETO " beside "ZELLE TO ". The empty head at the end lets the bodies and tails be tried
    // without any wrapper. A new wrapper pattern needs its wording added here, or its shortcut
    // goes untested by this set.
    const std::vector<std::string> heads = {
        "PURCHASE AUTHORIZED ON 03/05 ", "PURCHASE INTL AUTHORIZED ON 3/5 ", "RECURRING PAYMENT AUTHORIZED ON 12/31 ",
        "PURCHASE RETURN AUTHORIZED ON 1/1 ", "RETURN OF PURCHASE AUTHORIZED ON 11/9 ", "REFUND AUTHORIZED ON 01/02 ",
        "MONEY TRANSFER AUTHORIZED ON 7/14 ", "AUTHORIZED ON 03/05 ", "PURCHASE AUTHORIZED ON 3/5/24 ",
        "POS PURCHASE ", "POS DEBIT ", "POS ", "POS - ", "POSH ", "DEBIT CARD PURCHASE ", "DEBIT CARD ",
        "DEBIT PURCHASE ", "DEBIT ", "DBT CRD 1234 ", "DBT CRD 12 ", "CHECKCARD 0305 ", "CHECKCARD ",
        "CHECK CARD 0305 - ", "CHECK CARD ", "VISA DDA PUR ", "ACH DEBIT ", "ACH CREDIT ", "ACH ", "APLPAY ",
        "APL*PAY ", "APPLE PAY ", "APPLE PAY - ", "POS DEBIT PURCHASE AUTHORIZED ON 03/05 ",
        "PURCHASE AUTHORIZED ON 03/05 POS DEBIT ", "CHECKCARD 0305 POS ",
        "SQ *", "SQ*", "SQ * ", "TST* ", "TST*", "SPO *", "PY *", "PAR*", "FSP * ", "BT*", "CKO*", "SMP *", "LS *",
        "POY*", "CLR*", "SAQ*", "TOAST *", "TOAST*", "SUMUP *", "ZTL*", "HLU*", "EB *", "SP ", "SP", "SPX ",
        "PAYPAL *", "PAYPAL*", "PAYPAL  *", "PP*", "PP *", "PP", "PAYPAL INST XFER ", "PAYPAL TRANSFER ", "PAYPAL ",
        "VENMO *", "VENMO*", "VENMO PAYMENT ", "VENMO CASHOUT ", "VENMO ", "SQC*", "SQC *", "SQC ",
        "CASH APP*", "CASH APP *", "CASH APP ", "CASHAPP*", "ZELLE TO ", "ZELLE FROM ", "ZELLE PAYMENT TO ",
        "ZELLE PAYMENT FROM ", "ZELLE TRANSFER TO ", "ZELLE TRANSFER FROM ", "ZELLE ", "ZELLE PAYMENT ", "ZELLETO ",
        "GOOGLE *", "GOOGLE*", "GOOGLE ", "APPLE CASH SENT TO ", "APPLE CASH SENT ", "APPLE CASH RECEIVED FROM ",
        "APPLE CASH RECEIVED ", "APPLE CASH TRANSFER ", "APPLE CASH TRANSFER TO ", "APPLE CASH ", "APPLE CASHSENT ",
        "POS DEBIT SQ *", "PURCHASE AUTHORIZED ON 03/05 PAYPAL *", "ACH DEBIT ZELLE TO ", "SQ *PAYPAL *",
        "TST* VENMO *", "SP GOOGLE *", "",
    };
    // The empty, blank and lone-star bodies leave a head with nothing to name. The others bring in
    // text that is not ASCII, among it a full-width asterisk that looks like the "*" of the
    // processor prefixes but is a different character.
    const std::vector<std::string> bodies = {
        "STARBUCKS STORE 12345", "TRADER JOE'S #552 OAKLAND CA", "AMAZON.COM*2K4AB12 AMZN.COM/BILL WA", "ANA RUIZ",
        "", " ", "*", "JOHN SMITH 12345678901", "NETFLIX.COM", "CVS/PHARMACY #0123", "A", "7-ELEVEN 33441",
        "CAF\xC3\x89 OL\xC3\x89", "STRA\xC3\x9F" "E", "E\xCC\x81" "COLE", "\xEF\xBC\x8A SHOP",
        "\xE5\x92\x96\xE5\x95\xA1", "\xF0\x9F\x98\x80 EMOJI BAR",
    };
    // Complete tails are mixed with ones that fall short or run on, such as " CARD 12", " ON
    // 03/05X" and " CARDS 1234", so both outcomes of a tail check are met.
    const std::vector<std::string> tails = {
        "", " S384123456789 CARD 1234", " P000000000 CARD 9999", " CARD 1234", " CARD 12", " ON 03/05",
        " ON 3/5 SAN JOSE", " ON 03/05X", " PPD ID: 123456789", " WEB ID:99", " CCD ID: ", " TEL ID:A1", " IAT ID: X Y",
        " ID: 12", " SAN FRANCISCO CA", " SEATTLE WA USA", " #12", " ONLINE", " CARDS 1234",
    };
    std::vector<std::string> texts;
    // Every head meets every body and tail, so one more head adds 18 × 19 = 342 texts, before the
    // cut-short forms below.
    for (const auto& head : heads)
        for (const auto& body : bodies)
            for (const auto& tail : tails) texts.push_back(head + body + tail);
    // Every wrapper cut short at each length, alone and before a name.
    for (const auto& head : heads)
        for (std::size_t length = 0; length <= head.size(); ++length) {
            // The loop runs to the full length inclusive, so the empty and the whole head are both
            // covered. "PAYPAL *" cut at six gives "PAYPAL" and "PAYPALANA", the second with the
            // name run into the wording.
            texts.push_back(head.substr(0, length));
            texts.push_back(head.substr(0, length) + "ANA");
        }
    // The same wording as people type it: lower case, spaced oddly, broken
    // by tabs, line breaks and no-break spaces.
    const std::size_t written = texts.size();
    // The bound is the size taken before the loop, because the loop appends to the same vector and
    // would otherwise go on to rework its own output. Taking one text in seven keeps the set
    // small. Both new texts are pushed after the inner loop has finished with texts[i], since
    // growing the vector can move its elements.
    for (std::size_t i = 0; i < written; i += 7) {
        std::string lower;
        std::string spaced;
        for (char c : texts[i]) {
            // Only the ASCII capitals are changed, so the bytes of longer UTF-8 characters pass
            // through whole.
            lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            // i / 7 numbers the sampled texts, and its remainder by three picks the separator:
            // sample 0 gets double spaces, sample 1 a tab with a line break, sample 2 a no-break
            // space, and so on in turn.
            if (c == ' ')
                spaced += (i / 7) % 3 == 0 ? "  " : (i / 7) % 3 == 1 ? "\t\n" : "\xC2\xA0";
            else
                spaced.push_back(c);
        }
        texts.push_back(" " + lower + " ");
        texts.push_back(spaced);
    }
    return texts;
}

// Random strings of bank words, wrapper wording and stray characters.
std::vector<std::string> jumbledTexts(std::size_t count) {
    // Wrapper wordings appear both whole and in parts, such as "SQ*" beside "SQ" and "*", so that
    // chance can join parts into a wrapper or break one up.
    const std::vector<std::string> pieces = {
        "PURCHASE", "AUTHORIZED", "ON", "03/05", "3/5", "POS", "DEBIT", "CARD", "1234", "S384123456789", "PPD",
        "WEB", "ID:", "ID: 5", "SQ", "*", "SQ*", "TST*", "SP", "PAYPAL", "PP*", "VENMO", "CASH", "APP", "SQC*",
        "ZELLE", "TO", "FROM", "PAYMENT", "TRANSFER", "GOOGLE", "APPLE", "SENT", "RECEIVED", "CHECKCARD", "ACH",
        "CREDIT", "APLPAY", "APL*PAY", "PAY", "DBT", "CRD", "VISA", "DDA", "PUR", "REFUND", "INST", "XFER",
        "CASHOUT", "AMAZON.COM", "#12", "STORE", "CA", "USA", "O'NEIL", "\xC3\x89", "\xCC\x81", "-", "", "tst",
        "paypal", "\xC2\xA0",
    };
    // The seed is fixed and the numbers are reduced with %, not through a standard distribution.
    // The standard fixes the output of mt19937 but leaves the distributions to each library, so
    // this gives the same texts everywhere. Changing the order of the draws or the list of pieces
    // changes the texts that follow.
    std::mt19937 random(20261212);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        // Gives one to eight pieces.
        const auto words = 1 + random() % 8;
        for (std::uint32_t w = 0; w < words; ++w) {
            // One text in five or so starts with a separator draw, which tests leading spaces.
            // Between pieces about one draw in six adds nothing, so "PAYPAL" and "TO" can run
            // together; the rest are mostly single spaces, with a double one now and then.
            if (w > 0 || random() % 5 == 0) text += random() % 6 == 0 ? "" : random() % 9 == 0 ? "  " : " ";
            text += pieces[random() % pieces.size()];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// readWithEveryPattern is the yardstick here: the constructor may skip a pattern, but must end
// with an equal reading for all texts. The built-in merchant phrases are added under several heads
// so that real names, which may contain wrapper-like words, are tried as well.
TEST(MerchantTextShortcuts, ReadingEqualsRunningEveryPattern) {
    std::vector<std::string> texts = textsAroundEveryWrapper();
    const std::vector<std::string> jumbled = jumbledTexts(40000);
    texts.insert(texts.end(), jumbled.begin(), jumbled.end());
    for (const auto& entry : mossbridge::BuiltInKnowledge::merchants())
        for (std::string phrase : entry.phrases) {
            // The phrase is a copy, so cutting the final '~' leaves the built-in table as it was.
            // The mark goes so that the text holds just the phrase's words.
            if (!phrase.empty() && phrase.back() == '~') phrase.pop_back();
            for (const char* head : {"", "POS DEBIT ", "SQ *", "PAYPAL *", "PURCHASE AUTHORIZED ON 03/05 "})
                texts.push_back(head + phrase + " #4411 SAN JOSE CA");
        }

    std::size_t unwrapped = 0;
    std::size_t differing = 0;
    for (const auto& text : texts) {
        const MerchantText reading(text);
        const MerchantText plain = MerchantText::readWithEveryPattern(text);
        // Counts texts on which some wrapper or service took effect, for the check at the end that
        // the set is not mostly plain names.
        if (reading.via || reading.core != reading.normalized) ++unwrapped;
        // The counter rises on every difference because it is stepped before it is compared, but
        // only the first ten are printed. One faulty shortcut could otherwise flood the log with
        // thousands of lines; the check below still reports the full count.
        if (!(reading == plain) && ++differing <= 10) {
            ADD_FAILURE() << "reading of \"" << text << "\" differs: key \"" << reading.key << "\" against \""
                          << plain.key << "\", core \"" << reading.core << "\" against \"" << plain.core << "\"";
        }
    }
    EXPECT_EQ(differing, 0u);
    // The set must exercise the wrappers, not just pass by them.
    EXPECT_GT(unwrapped, texts.size() / 4);
}

// The 400 texts are all distinct through their final number, and four threads go over the same
// list three times. They thus compete to fill the same entries at first and mostly look them up
// later, and each result is compared with a freshly built reading.
TEST(MerchantTextCache, GivesTheUncachedReadingFromManyThreads) {
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i)
        texts.push_back("POS DEBIT SHOP " + std::to_string(i % 37) + "X STORE #" + std::to_string(i));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is captured by reference and outlives the threads. Each thread adds to its own
        // element of mismatches, which needs no lock as long as the vector is not resized.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (const auto& text : texts)
                    if (!(MerchantText::read(text) == MerchantText(text))) ++mismatches[static_cast<std::size_t>(t)];
        });
    }
    // The joins must come before the counts are read, since they make the threads' writes visible
    // here. A std::thread destroyed while still joinable would also end the program.
    for (auto& thread : threads) thread.join();
    for (int count : mismatches) EXPECT_EQ(count, 0);
}

TEST(MerchantTextCache, KeepsReadingAfterEviction) {
    // More distinct texts than the cache holds, so every shard evicts.
    const std::size_t count = MerchantText::readCacheCapacity + 2000;
    // Each text is a single word, and the first word of a key is never dropped as a reference, so
    // the expected key is the text itself.
    for (std::size_t i = 0; i < count; ++i) MerchantText::read("M" + std::to_string(i));
    // "M0" was read first and the last text most recently, so the two checks take the oldest and
    // the newest entry. The reading must be right whether it comes from the cache or is made
    // again.
    EXPECT_EQ(MerchantText::read("M0").key, "M0");
    EXPECT_EQ(MerchantText::read("M" + std::to_string(count - 1)).key, "M" + std::to_string(count - 1));

    // A text of 5014 bytes, far longer than a bank description. The check asks only for the right
    // reading and does not depend on whether such a text is cached.
    const std::string outsized = "POS DEBIT " + std::string(5000, 'Q') + " #12";
    EXPECT_EQ(MerchantText::read(outsized), MerchantText(outsized));
}

// "ZELLE TO ANA" is chosen because it fills the optional fields. Equal values must hash alike, or
// unordered containers would fail to find them.
TEST(MerchantTextValue, EqualityAndHashCoverEveryField) {
    const MerchantText a("ZELLE TO ANA");
    MerchantText b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MerchantText>{}(a), std::hash<MerchantText>{}(b));
    // Clears one field and leaves the others as they were, so the inequality can come from the
    // counterpart alone.
    b.counterpart.reset();
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; for this pair a difference shows that the
    // counterpart goes into the hash.
    EXPECT_NE(std::hash<MerchantText>{}(a), std::hash<MerchantText>{}(b));
}

}  // namespace
