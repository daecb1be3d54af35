// Binds ALTER SEQUENCE: new limits, step, cache or cycling, checked against the numbers already
// handed out, or RESTART.
#include "Binders.h"
#include "embedded/error/EngineError.h"

#include <cmath>

namespace dbupdate::embedded {

BoundAlterSequence bindAlterSequence(BindContext& context, const AlterSequence& alter) {
    const std::string owner = context.owner(alter.name);
    auto found = context.catalog.findSequence(owner, alter.name.name.name);
    if (!found)
        throw EngineError(ErrorKind::SequenceNotFound);
    BoundAlterSequence bound{&alter, *found};
    SequenceInfo& sequence = bound.sequence;
    const std::int64_t increment = alter.incrementBy.value_or(sequence.incrementBy);
    const bool ascending = increment > 0;
    if (alter.minValue)
        sequence.minValue = alter.minValue->value_or(ascending ? 1 : smallestDescending);
    if (alter.maxValue) {
        sequence.maxValue = *alter.maxValue;
        if (!ascending && !sequence.maxValue)
            sequence.maxValue = -1;
    }
    if (sequence.maxValue && sequence.minValue >= *sequence.maxValue)
        throw EngineError(ErrorKind::SequenceLimits);

    std::int64_t next = sequence.nextValue;
    if (alter.restart) {
        next = alter.restartWith.value_or(ascending ? sequence.minValue
                                                    : sequence.maxValue.value_or(-1));
        if (next < sequence.minValue)
            throw EngineError(ErrorKind::SequenceStart);
        if (sequence.maxValue && next > *sequence.maxValue)
            throw EngineError(ErrorKind::SequenceStartAboveMaximum);
    } else {
        // New limits may not leave out the number the sequence gives next.
        if (alter.maxValue && sequence.maxValue && *sequence.maxValue < next)
            throw EngineError(ErrorKind::SequenceMaximumBelowCurrent);
        if (alter.minValue && sequence.minValue > next)
            throw EngineError(ErrorKind::SequenceMinimumAboveCurrent);
        // The next number is one new step after the last one given.
        next += increment - sequence.incrementBy;
    }
    sequence.incrementBy = increment;
    sequence.cache = alter.cache.value_or(sequence.cache);
    sequence.cycle = alter.cycle.value_or(sequence.cycle);
    sequence.order = alter.order.value_or(sequence.order);
    if (sequence.cycle && sequence.cache > 1 && sequence.maxValue) {
        const auto span = static_cast<long double>(*sequence.maxValue) -
                          static_cast<long double>(sequence.minValue);
        const auto step = std::fabs(static_cast<long double>(increment));
        if (static_cast<long double>(sequence.cache) >= std::ceil(span / step))
            throw EngineError(ErrorKind::CacheExceedsCycle);
    }
    // The numbers cached ahead are given up: the high-water mark is the next number.
    sequence.nextValue = next;
    sequence.lastNumber = next;
    return bound;
}

} // namespace dbupdate::embedded
