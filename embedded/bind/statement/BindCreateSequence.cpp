// Binds CREATE SEQUENCE: a free name, and limits, start and cache that agree.
#include "Binders.h"
#include "embedded/error/EngineError.h"

#include <cmath>

namespace dbupdate::embedded {

BoundCreateSequence bindCreateSequence(BindContext& context, const CreateSequence& create) {
    BoundCreateSequence bound;
    bound.syntax = &create;
    SequenceInfo& sequence = bound.sequence;
    sequence.owner = context.owner(create.name);
    sequence.name = create.name.name.name;
    if (context.catalog.objectNameUsed(sequence.owner, sequence.name))
        throw EngineError(ErrorKind::NameInUse);
    sequence.incrementBy = create.incrementBy;
    const bool ascending = create.incrementBy > 0;
    sequence.minValue = create.minValue.value_or(ascending ? 1 : smallestDescending);
    sequence.maxValue = create.maxValue;
    if (!ascending && !sequence.maxValue)
        sequence.maxValue = -1;
    sequence.nextValue =
        create.startWith.value_or(ascending ? sequence.minValue : sequence.maxValue.value_or(-1));
    if (sequence.maxValue && sequence.minValue >= *sequence.maxValue)
        throw EngineError(ErrorKind::SequenceLimits);
    if (sequence.nextValue < sequence.minValue)
        throw EngineError(ErrorKind::SequenceStart);
    if (sequence.maxValue && sequence.nextValue > *sequence.maxValue)
        throw EngineError(ErrorKind::SequenceStartAboveMaximum);
    // A cycling sequence may not cache more numbers than one cycle holds (CEIL((MAXVALUE -
    // MINVALUE) / ABS(INCREMENT)), SQL Language Reference, CREATE SEQUENCE).
    if (create.cycle && create.cache > 1) {
        const auto span = static_cast<long double>(sequence.maxValue.value_or(0)) -
                          static_cast<long double>(sequence.minValue);
        const auto step = std::fabs(static_cast<long double>(create.incrementBy));
        if (sequence.maxValue && static_cast<long double>(create.cache) >= std::ceil(span / step))
            throw EngineError(ErrorKind::CacheExceedsCycle);
    }
    sequence.lastNumber = sequence.nextValue;
    sequence.cache = create.cache;
    sequence.cycle = create.cycle;
    sequence.order = create.order;
    return bound;
}

} // namespace dbupdate::embedded
