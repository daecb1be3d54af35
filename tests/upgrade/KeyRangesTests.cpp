// The key ranges of a chunked copy over tables of differently spread keys: they adjoin and
// cover every key, hold at most a chunk unless one key holds more, and take few counts.
#include "upgrade/KeyRanges.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace dbupdate::upgrade {
namespace {

constexpr std::int64_t chunk = 10000;

using RowsByKey = std::map<std::int64_t, std::int64_t>;

RowsByKey keys(std::int64_t first, std::int64_t count, std::int64_t rowsEach = 1) {
    RowsByKey rows;
    for (std::int64_t key = first; key < first + count; ++key)
        rows[key] = rowsEach;
    return rows;
}

RowsByKey both(RowsByKey one, const RowsByKey& other) {
    one.insert(other.begin(), other.end());
    return one;
}

std::int64_t rowsIn(const RowsByKey& rows, KeyRange range) {
    std::int64_t total = 0;
    for (auto row = rows.lower_bound(range.lowest);
         row != rows.end() && row->first <= range.highest; ++row)
        total += row->second;
    return total;
}

TEST(KeyRanges, EveryKeyIsCoveredOnceInRangesOfAboutAChunk) {
    struct Case {
        std::string name;
        RowsByKey rows;
        // Counting statements: one per chunk, and a few per change of density; a walk that
        // stepped key by key, or narrowed a key at a time, would take thousands.
        std::int64_t mostCounts;
    };
    const std::vector<Case> cases = {
        {"dense", keys(0, 100000), 10},
        {"negative", keys(-50000, 100000), 10},
        {"one key", keys(42, 1, 25000), 1},
        {"a key holding more than a chunk amid others", both(keys(0, 20000), keys(20000, 1, 35000)),
         30},
        {"two blocks a long gap apart", both(keys(0, 50000), keys(1'000'000'000'000'000, 50000)),
         200},
        {"sparse",
         [] {
             RowsByKey rows;
             for (std::int64_t key = 0; key < 30000; ++key)
                 rows[key * key] = 1;
             return rows;
         }(),
         40},
        {"copied but for the last keys", both(keys(0, 90000, 0), keys(90000, 10000)), 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::int64_t total = 0;
        for (const auto& [key, rows] : test.rows)
            total += rows;
        const std::int64_t lowest = test.rows.begin()->first;
        const std::int64_t highest = test.rows.rbegin()->first;
        KeyRangeWalk walk(lowest, highest, total, chunk);
        std::int64_t next = lowest;
        std::int64_t covered = 0;
        std::int64_t counts = 0;
        while (!walk.finished()) {
            ASSERT_LE(++counts, test.mostCounts);
            const KeyRange range = walk.range();
            ASSERT_EQ(range.lowest, next);
            ASSERT_LE(range.lowest, range.highest);
            const std::int64_t rows = rowsIn(test.rows, range);
            if (!walk.take(rows))
                continue;
            EXPECT_TRUE(rows <= chunk || range.lowest == range.highest)
                << range.lowest << ".." << range.highest << ": " << rows;
            covered += rows;
            next = range.highest + 1;
        }
        EXPECT_EQ(next, highest + 1);
        EXPECT_EQ(covered, total);
    }
}

TEST(KeyRanges, OnlyWholeKeysOfAtMostEighteenDigitsAreWalked) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42},
        {"-7", -7},
        {"0", 0},
        {"999999999999999999", 999'999'999'999'999'999},
        {"-999999999999999999", -999'999'999'999'999'999},
        {"1000000000000000000", std::nullopt},
        {"12345678901234567890123", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"1E+20", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"+5", std::nullopt},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(wholeKey(text), key) << '"' << text << '"';
}

} // namespace
} // namespace dbupdate::upgrade
