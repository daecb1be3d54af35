// The words found in SQL texts: names quoted, qualified or not ASCII, and no punctuation.
#include "upgrade/TextWords.h"

#include <gtest/gtest.h>

namespace dbupdate::upgrade {
namespace {

TEST(TextWords, WordsOfEachForm) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"SELECT \"Unit_Power\".power_ FROM app.t1",
         {"SELECT", "Unit_Power", "power_", "FROM", "app", "t1"}},
        {"CREATE SEQUENCE S$ATTENTION#2", {"CREATE", "SEQUENCE", "S$ATTENTION#2"}},
        {"UPDATE Тип SET n=1", {"UPDATE", "Тип", "SET", "n", "1"}},
        {" (,;) ", {}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(wordsOf(text), words) << text;
}

TEST(TextWords, NamesMentionedAsWrittenAndInUpperCase) {
    EXPECT_EQ(
        namesMentioned("select x from \"Mixed\""),
        (std::set<std::string>{"select", "SELECT", "x", "X", "from", "FROM", "Mixed", "MIXED"}));
}

} // namespace
} // namespace dbupdate::upgrade
