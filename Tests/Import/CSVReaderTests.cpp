#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Import/CSVReader.h"

namespace mossbridge {
namespace {

using Fields = std::vector<std::string>;

CSVReaderError::Kind decodeFailure(std::string_view data) {
    try {
        CSVReader::decode(data);
    } catch (const CSVReaderError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "decoding did not fail";
    return CSVReaderError::Kind::empty;
}

TEST(CSVReaderDecode, EncodingsAndByteOrderMarks) {
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } kCases[] = {
        {"plain UTF-8", "Date,Amount\n", "Date,Amount\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "Date,Caf\xC3\xA9", "Date,Caf\xC3\xA9"},
        {"only the UTF-8 mark", "\xEF\xBB\xBF", ""},
        {"UTF-16 little endian", std::string("\xFF\xFE" "a\0,\0\xE9\0", 8), "a,\xC3\xA9"},
        {"UTF-16 big endian", std::string("\xFE\xFF\0a\0,\0\xE9", 8), "a,\xC3\xA9"},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        // Not UTF-8, so Windows-1252: the byte E9 is an e with acute accent, 80 the euro sign.
        {"Windows-1252", "Caf\xE9 \x80" "5", "Caf\xC3\xA9 \xE2\x82\xAC" "5"},
        // A truncated UTF-8 sequence at the end is not UTF-8 either.
        {"truncated UTF-8", "ab\xC3", "ab\xC3\x83"},
        // An unpaired surrogate fails UTF-16; the bytes then read as Windows-1252.
        {"broken UTF-16", std::string("\xFF\xFE\x00\xD8" "a", 5), std::string("\xC3\xBF\xC3\xBE\x00\xC3\x98" "a", 8)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSVReader::decode(c.bytes), c.text);
    }
}

TEST(CSVReaderDecode, Failures) {
    EXPECT_EQ(decodeFailure(""), CSVReaderError::Kind::empty);
    // The five bytes Windows-1252 leaves undefined read as the C1 controls of
    // the same value, so every byte sequence decodes one way or another.
    EXPECT_EQ(CSVReader::decode("a\x81\x8D\x8F\x90\x9D"), "a\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(CSVReaderError(CSVReaderError::Kind::empty), CSVReaderError(CSVReaderError::Kind::empty));
}

TEST(CSVReaderDelimiter, CountsOutsideQuotesOverTwentyLines) {
    std::string lateSemicolons;
    for (int i = 0; i < 20; ++i) lateSemicolons += "a\n";
    lateSemicolons += "a;b;c;d\n";
    const struct {
        const char* name;
        std::string text;
        char32_t expected;
    } kCases[] = {
        {"empty", "", U','},
        {"no candidate", "abc\ndef", U','},
        {"semicolons", "a;b;c\nd;e;f\n", U';'},
        {"one comma, one semicolon", "a,b;c", U','},
        {"tab beats a semicolon tie", "a\tb;c", U'\t'},
        {"tab needs more than the commas", "a,b\tc", U','},
        {"quoted delimiters are not counted", "\"a;b;c;d\",x,y\n", U','},
        {"a quoted line break keeps the quote open", "\"x\n;;;;\",a,b", U','},
        {"only from the 21st line", lateSemicolons, U','},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSVReader::detectDelimiter(c.text), c.expected);
    }
}

TEST(CSVReaderParse, RecordsLinesAndRawText) {
    const struct {
        const char* name;
        std::string text;
        std::vector<CSVRecord> expected;
    } kCases[] = {
        {"final line break adds nothing", "a,b\n", {{1, Fields{"a", "b"}, "a,b"}}},
        {"empty text", "", {}},
        {"CRLF and an empty line",
         "a\r\n\r\nb",
         {{1, Fields{"a"}, "a"}, {2, Fields{""}, ""}, {3, Fields{"b"}, "b"}}},
        {"lone carriage returns break lines", "a\rb", {{1, Fields{"a"}, "a"}, {2, Fields{"b"}, "b"}}},
        {"quoted line feed",
         "\"x\ny\",z\nq",
         {{1, Fields{"x\ny", "z"}, "\"x y\",z"}, {3, Fields{"q"}, "q"}}},
        {"quoted CRLF is one line feed", "\"x\r\ny\"\nq", {{1, Fields{"x\ny"}, "\"x y\""}, {3, Fields{"q"}, "q"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",b", {{1, Fields{"say \"hi\"", "b"}, "\"say \"\"hi\"\"\",b"}}},
        {"trimming around quotes",
         "  a  ,  \"b\"  ,c",
         {{1, Fields{"a", "b  ", "c"}, "  a  ,  \"b\"  ,c"}}},
        {"quote inside an unquoted field", "ab\"c,d", {{1, Fields{"ab\"c", "d"}, "ab\"c,d"}}},
        {"quoted empty field stays", "\"\",x", {{1, Fields{"", "x"}, "\"\",x"}}},
        {"trailing delimiter gives an empty field", "a,", {{1, Fields{"a", ""}, "a,"}}},
        {"no-break spaces are trimmed", "\xC2\xA0" "a\xC2\xA0,b", {{1, Fields{"a", "b"}, "\xC2\xA0" "a\xC2\xA0,b"}}},
        {"unclosed quote takes the rest",
         "a,\"b\nc,d\ne",
         {{1, Fields{"a", "b\nc,d\ne"}, "a,\"b c,d e"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSVReader::parse(c.text, U','), c.expected);
    }
}

// Each field's place in the raw text: where a field holds no doubled quote and nothing after its closing quote,
// its text is found there, with a space for each line break.
TEST(CSVReaderParse, FieldOffsetsPointAtTheFieldsInTheRawText) {
    const struct {
        const char* name;
        std::string text;
        char32_t delimiter;
    } kCases[] = {
        {"plain", "a,bb,,ccc", U','},
        {"spaces trimmed", "  a , b b ,c  ", U','},
        {"quoted", "\"a,b\",  \"c\",d", U','},
        {"line breaks inside quotes", "x,\"one\ntwo\r\nthree\",y", U','},
        {"semicolons", "1;\"two\";3", U';'},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto records = CSVReader::parse(c.text, c.delimiter);
        ASSERT_EQ(records.size(), 1u);
        const CSVRecord& record = records[0];
        ASSERT_EQ(record.fieldOffsets.size(), record.fields.size());
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            std::string spaced = record.fields[i];
            std::replace(spaced.begin(), spaced.end(), '\n', ' ');
            EXPECT_EQ(record.rawText.substr(record.fieldOffsets[i], spaced.size()), spaced) << "field " << i;
        }
    }
}

TEST(CSVReaderParse, OtherDelimiters) {
    EXPECT_EQ(CSVReader::parse("a;b,c", U';'), (std::vector<CSVRecord>{{1, Fields{"a", "b,c"}, "a;b,c"}}));
    EXPECT_EQ(CSVReader::parse("a\tb", U'\t'), (std::vector<CSVRecord>{{1, Fields{"a", "b"}, "a\tb"}}));
    // A delimiter outside ASCII is compared as one scalar, never as its bytes.
    EXPECT_EQ(CSVReader::parse("a\xC2\xA7" "b\xC2\xA8", U'\u00A7'),
              (std::vector<CSVRecord>{{1, Fields{"a", "b\xC2\xA8"}, "a\xC2\xA7" "b\xC2\xA8"}}));
}

TEST(CSVReaderParse, UnclosedQuoteSaysWhatItSwallowed) {
    const struct {
        const char* name;
        std::string text;
        std::int64_t quoteLine;
        std::int64_t swallowed;
    } kCases[] = {
        {"three lines after", "h\na,\"b\nc\nd\ne\n", 2, 3},
        {"no final line break", "a,\"b\nc", 1, 1},
        {"CRLF endings", "a,\"b\r\nc\r\n", 1, 1},
        {"quote on the last line", "x\n\"abc", 2, 0},
        {"closed quote then open quote", "\"a\nb\",\"c\nd", 2, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto records = CSVReader::parse(c.text, U',');
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().unclosedQuoteLine, c.quoteLine);
        EXPECT_EQ(records.back().swallowedLines, c.swallowed);
    }
    const auto closed = CSVReader::parse("\"a\nb\",c\n", U',');
    EXPECT_EQ(closed.at(0).unclosedQuoteLine, 0);
}

TEST(CSVReaderParse, BlankRecords) {
    EXPECT_TRUE(CSVRecord(1, {"  ", "\t", ""}, "").isBlank());
    EXPECT_TRUE(CSVRecord(1, {}, "").isBlank());
    EXPECT_FALSE(CSVRecord(1, {"x"}, "x").isBlank());
    // Line breaks are not spaces here: a field holding one is not blank.
    EXPECT_FALSE(CSVRecord(1, {"\n"}, "\" \"").isBlank());
    EXPECT_TRUE(CSVReader::parse(",,,", U',').at(0).isBlank());
}

TEST(CSVReaderParse, StreamingReaderMatchesWholeParse) {
    const std::string text = "h1,h2\r\n\"a\nb\",2\n\n  x ,\"y\"\"\" \n\"open";
    CSVRecordReader reader(text, U',');
    std::vector<CSVRecord> streamed;
    CSVRecord record;
    while (reader.next(record)) streamed.push_back(record);
    EXPECT_EQ(streamed, CSVReader::parse(text, U','));
    EXPECT_EQ(streamed.size(), 5u);
    EXPECT_FALSE(reader.next(record));
}

// Past its field limit a record keeps nothing more, but the reader still finds where it ends (quotes included),
// and the records after it read as usual.
TEST(CSVReaderParse, FieldLimitBoundsOneRecordAndKeepsTheRest) {
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += i == 3000 ? "\"x,\ny\"," : "1,";
    const std::string text = "a,b,c\n" + wide + "\nd,e\n";
    CSVRecordReader reader(text, U',', 10);
    CSVRecord record;
    ASSERT_TRUE(reader.next(record));
    EXPECT_FALSE(record.tooManyFields);
    EXPECT_EQ(record.fields.size(), 3u);
    ASSERT_TRUE(reader.next(record));
    EXPECT_TRUE(record.tooManyFields);
    EXPECT_EQ(record.line, 2);
    EXPECT_EQ(record.fields.size(), 10u);
    EXPECT_LE(record.rawText.size(), 2 * 11u);
    ASSERT_TRUE(reader.next(record));
    EXPECT_FALSE(record.tooManyFields);
    EXPECT_EQ(record.line, 4) << "the quoted line break inside the wide record still counts";
    EXPECT_EQ(record.fields, (std::vector<std::string>{"d", "e"}));
    EXPECT_FALSE(reader.next(record));

    // Exactly at the limit is no overflow.
    CSVRecordReader exact("1,2,3", U',', 3);
    ASSERT_TRUE(exact.next(record));
    EXPECT_FALSE(record.tooManyFields);
    EXPECT_EQ(record.fields.size(), 3u);
}

// Past its byte bound a record keeps nothing at all, not even the field under way, yet the reader still finds
// where it ends (quotes and the line breaks inside them included), and the records after it read as usual.
TEST(CSVReaderParse, ByteBoundStopsOneRecordAndKeepsTheRest) {
    const std::string longQuoted = "\"" + std::string(5000, 'x') + "\ny,\"\"z\"";
    const struct {
        const char* name;
        std::string record;
        std::int64_t nextLine;
    } kCases[] = {
        {"one long unquoted field", "1," + std::string(5000, 'x') + ",3", 3},
        {"a long quoted field with a line break and a quote", "1," + longQuoted + ",3", 4},
        {"a quote after the bound inside an unquoted field is a character", std::string(2000, 'x') + "\"a,b", 3},
        {"a quoted field opening after the bound", std::string(2000, ',') + "\"a\nb\",c", 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = "a,b\n" + c.record + "\nd,e\n";
        CSVRecordReader reader(text, U',', CSVRecordReader::kUnlimited, 1024);
        CSVRecord record;
        ASSERT_TRUE(reader.next(record));
        EXPECT_FALSE(record.tooLong);
        ASSERT_TRUE(reader.next(record));
        EXPECT_TRUE(record.tooLong);
        EXPECT_FALSE(record.isBlank());
        EXPECT_EQ(record.line, 2);
        EXPECT_TRUE(record.fields.empty());
        EXPECT_LE(record.rawText.size(), 1024u + 2);
        EXPECT_EQ(record.rawText, text.substr(4, record.rawText.size()));
        ASSERT_TRUE(reader.next(record));
        EXPECT_FALSE(record.tooLong);
        EXPECT_EQ(record.line, c.nextLine);
        EXPECT_EQ(record.fields, (std::vector<std::string>{"d", "e"}));
        EXPECT_FALSE(reader.next(record));

        // Unbounded, the same text reads the same records with their fields.
        const auto whole = CSVReader::parse(text, U',');
        ASSERT_EQ(whole.size(), 3u);
        EXPECT_EQ(whole[2].line, c.nextLine);
    }

    // Exactly at the bound is no overflow; a last record past it still comes back.
    CSVRecordReader exact("12345", U',', CSVRecordReader::kUnlimited, 5);
    CSVRecord record;
    ASSERT_TRUE(exact.next(record));
    EXPECT_FALSE(record.tooLong);
    EXPECT_EQ(record.fields, std::vector<std::string>{"12345"});
    CSVRecordReader over("123456", U',', CSVRecordReader::kUnlimited, 5);
    ASSERT_TRUE(over.next(record));
    EXPECT_TRUE(record.tooLong);
    EXPECT_FALSE(over.next(record));
}

TEST(CSVReaderParse, CountsLineBreaks) {
    EXPECT_EQ(CSVReader::countLineBreaks("a\r\nb\rc\nd"), 3u);
    EXPECT_EQ(CSVReader::countLineBreaks(""), 0u);
}

}  // namespace
}  // namespace mossbridge
