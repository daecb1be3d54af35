// One sequence's definition and numbers, as NEXTVAL advances them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dbupdate::embedded {

struct SequenceInfo {
    std::string owner;
    std::string name;
    std::int64_t nextValue = 1;
    std::int64_t lastNumber = 1; // the high-water mark USER_SEQUENCES shows
    std::int64_t incrementBy = 1;
    std::int64_t minValue = 1;
    std::optional<std::int64_t> maxValue; // nullopt: NOMAXVALUE
    std::int64_t cache = 20;
    bool cycle = false;
    bool order = false;

    // NEXTVAL: the value it returns, or nullopt past the limit of a NOCYCLE sequence.
    std::optional<std::int64_t> advance() {
        std::int64_t value = nextValue;
        const bool ascending = incrementBy > 0;
        const bool beyond = ascending ? (maxValue && value > *maxValue) : value < minValue;
        if (beyond) {
            if (!cycle)
                return std::nullopt;
            value = ascending ? minValue : maxValue.value_or(-1);
        }
        nextValue = value + incrementBy;
        // The high-water mark moves a whole cache ahead, as Oracle writes it to disk.
        if (ascending ? value >= lastNumber : value <= lastNumber)
            lastNumber = value + incrementBy * (cache > 1 ? cache : 1);
        return value;
    }
};

} // namespace dbupdate::embedded
