#include <gtest/gtest.h>

#include "StringUnit.h"

#include <vector>

namespace {

struct WordsCase {
    const char* line;
    int limit;
    std::vector<const char*> words;
    std::vector<qsizetype> starts;
};

// The camera and orientation importers split their lines with this: any control character counts as
// a blank, runs of blanks make one gap, and the limit stops early without touching the rest.
TEST(BlankSeparatedWords, SplitsAtRunsOfBlanksAndControlCharacters)
{
    const WordsCase cases[] = {
        {"", 1 << 30, {}, {}},
        {"   \t ", 1 << 30, {}, {}},
        {"12 3.5  -7", 1 << 30, {"12", "3.5", "-7"}, {0, 3, 8}},
        {"\tname\x01value\r\n", 1 << 30, {"name", "value"}, {1, 6}},
        {"  a b c d", 2, {"a", "b"}, {2, 4}},
        {"a b", 0, {}, {}},
        {"x\xc3\xa4y z", 1 << 30, {"x\xc3\xa4y", "z"}, {0, 4}},
    };
    for (const WordsCase& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const std::vector<TLineWord> words = BlankSeparatedWords(line, c.limit);
        ASSERT_EQ(words.size(), c.words.size()) << c.line;
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text.toString(), QString::fromUtf8(c.words[i])) << c.line;
            EXPECT_EQ(words[i].start, c.starts[i]) << c.line;
        }
    }
}

}  // namespace
