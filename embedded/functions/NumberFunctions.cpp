// The SQL functions that store, compute, compare and aggregate numbers exactly.
#include "NumberFunctions.h"

#include "embedded/error/EngineError.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/StoredNumber.h"

#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

bool isOracleNull(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(value) == 0);
}

// Runs `body`, turning an Oracle error into the function's error.
template <class Body> void guarded(sqlite3_context* context, Body body) {
    try {
        body();
    } catch (const EngineError& error) {
        ErrorSlot::fail(context, error);
    }
}

// Any value read as a number, as Oracle's implicit conversion does.
Decimal numberOf(sqlite3_value* value) {
    if (auto decimal = decimalOf(value))
        return *decimal;
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "BINARY"});
    if (sqlite3_value_type(value) == SQLITE_FLOAT)
        throw EngineError(ErrorKind::NumericOverflow);
    throw EngineError(ErrorKind::InvalidNumber);
}

bool anyNull(int count, sqlite3_value** args) {
    for (int i = 0; i < count; ++i)
        if (isOracleNull(args[i]))
            return true;
    return false;
}

bool bothIntegers(sqlite3_value** args) {
    return sqlite3_value_type(args[0]) == SQLITE_INTEGER &&
           sqlite3_value_type(args[1]) == SQLITE_INTEGER;
}

// Numeric order of two non-NULL values; doubles and integers compare exactly in SQLite.
int compareNumbers(sqlite3_value* a, sqlite3_value* b) {
    const int aType = sqlite3_value_type(a);
    const int bType = sqlite3_value_type(b);
    const bool aNative = aType == SQLITE_INTEGER || aType == SQLITE_FLOAT;
    const bool bNative = bType == SQLITE_INTEGER || bType == SQLITE_FLOAT;
    if (aNative && bNative) {
        if (aType == SQLITE_INTEGER && bType == SQLITE_INTEGER) {
            const auto x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        if (aType == SQLITE_FLOAT && bType == SQLITE_FLOAT)
            return x < y ? -1 : (x > y ? 1 : 0);
        if (std::isinf(x) || std::isinf(y))
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compare(numberOf(a), numberOf(b));
}

void resultInt(sqlite3_context* context, long long value) {
    sqlite3_result_int64(context, value);
}

template <class Operation>
void arithmetic(sqlite3_context* context, sqlite3_value** args, Operation operation) {
    if (anyNull(2, args)) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context,
            [&] { resultStoredNumber(context, operation(numberOf(args[0]), numberOf(args[1]))); });
}

void oraAdd(sqlite3_context* context, int, sqlite3_value** args) {
    long long sum = 0;
    if (bothIntegers(args) &&
        !__builtin_add_overflow(sqlite3_value_int64(args[0]), sqlite3_value_int64(args[1]), &sum))
        return resultInt(context, sum);
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) { return a + b; });
}

void oraSubtract(sqlite3_context* context, int, sqlite3_value** args) {
    long long difference = 0;
    if (bothIntegers(args) && !__builtin_sub_overflow(sqlite3_value_int64(args[0]),
                                                      sqlite3_value_int64(args[1]), &difference))
        return resultInt(context, difference);
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) { return a - b; });
}

void oraMultiply(sqlite3_context* context, int, sqlite3_value** args) {
    long long product = 0;
    if (bothIntegers(args) && !__builtin_mul_overflow(sqlite3_value_int64(args[0]),
                                                      sqlite3_value_int64(args[1]), &product))
        return resultInt(context, product);
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) { return a * b; });
}

void oraDivide(sqlite3_context* context, int, sqlite3_value** args) {
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) {
        if (b.sign() == 0)
            throw EngineError(ErrorKind::DivisorZero);
        return a / b;
    });
}

void oraMod(sqlite3_context* context, int, sqlite3_value** args) {
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) { return a.remainder(b); });
}

// REMAINDER(m, n): m - n * N, N the integer nearest m / n, the even one of two as near.
void oraRemainder(sqlite3_context* context, int, sqlite3_value** args) {
    arithmetic(context, args, [](const Decimal& m, const Decimal& n) {
        if (n.sign() == 0)
            throw EngineError(ErrorKind::DivisorZero);
        const Decimal truncated = m.remainder(n);
        const int twiceRest = compare((truncated + truncated).abs(), n.abs());
        if (twiceRest < 0)
            return truncated;
        if (twiceRest == 0) {
            const Decimal quotient = (m - truncated) / n;
            if (quotient.remainder(Decimal(2)).sign() == 0)
                return truncated;
        }
        // The quotient moves one away from zero: the rest moves by n toward it.
        return m.sign() * n.sign() > 0 ? truncated - n : truncated + n;
    });
}

void oraPower(sqlite3_context* context, int, sqlite3_value** args) {
    arithmetic(context, args, [](const Decimal& a, const Decimal& b) { return a.power(b); });
}

template <class Operation>
void unary(sqlite3_context* context, sqlite3_value** args, Operation operation) {
    if (isOracleNull(args[0])) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] { resultStoredNumber(context, operation(numberOf(args[0]))); });
}

void oraNumber(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return a; });
}

void oraNegate(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return -a; });
}

void oraAbs(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return a.abs(); });
}

void oraSign(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return Decimal(a.sign()); });
}

void oraCeil(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return a.rounded(0, Decimal::Rounding::Up); });
}

void oraFloor(sqlite3_context* context, int, sqlite3_value** args) {
    unary(context, args, [](const Decimal& a) { return a.rounded(0, Decimal::Rounding::Down); });
}

// ROUND(n[, d]) and TRUNC(n[, d]): d is truncated to an integer, as Oracle does.
void roundTo(sqlite3_context* context, int count, sqlite3_value** args,
             Decimal::Rounding rounding) {
    if (anyNull(count, args)) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        int scale = 0;
        if (count == 2) {
            const Decimal places = numberOf(args[1]).rounded(0, Decimal::Rounding::TowardZero);
            scale = static_cast<int>(std::clamp<std::int64_t>(
                places.toInt64().value_or(places.sign() * 1'000'000), -1'000'000, 1'000'000));
        }
        resultStoredNumber(context, numberOf(args[0]).rounded(scale, rounding));
    });
}

void oraRound(sqlite3_context* context, int count, sqlite3_value** args) {
    roundTo(context, count, args, Decimal::Rounding::HalfAwayFromZero);
}

void oraTrunc(sqlite3_context* context, int count, sqlite3_value** args) {
    roundTo(context, count, args, Decimal::Rounding::TowardZero);
}

// ora_compare(a, b): -1, 0 or 1 in numeric order; NULL when either is NULL.
void oraCompare(sqlite3_context* context, int, sqlite3_value** args) {
    if (anyNull(2, args)) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] { resultInt(context, compareNumbers(args[0], args[1])); });
}

// ora_greatest(n, …), ora_least(n, …): the argument first in numeric order; NULL when any is.
template <int Order> void oraExtreme(sqlite3_context* context, int count, sqlite3_value** args) {
    if (anyNull(count, args)) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        int chosen = 0;
        for (int i = 1; i < count; ++i)
            if (compareNumbers(args[i], args[chosen]) * Order > 0)
                chosen = i;
        sqlite3_result_value(context, args[chosen]);
    });
}

// ora_sortkey(n): a BLOB that sorts as n does; infinities first and last.
void oraSortKey(sqlite3_context* context, int, sqlite3_value** args) {
    if (isOracleNull(args[0])) {
        sqlite3_result_null(context);
        return;
    }
    guarded(context, [&] {
        std::string key;
        if (sqlite3_value_type(args[0]) == SQLITE_FLOAT &&
            !std::isfinite(sqlite3_value_double(args[0]))) {
            const double value = sqlite3_value_double(args[0]);
            if (std::isnan(value))
                key.push_back('\x04');
            else if (value > 0)
                key.push_back('\x03');
        } else {
            key = numberOf(args[0]).sortKey();
        }
        sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    });
}

// Aggregate state lives in SQLite's aggregate memory; SQLite calls xFinal once for it,
// also when the statement stops early, which is where it is destroyed.
template <class State> State* stateFor(sqlite3_context* context, bool create) {
    struct Slot {
        bool constructed;
        alignas(State) unsigned char storage[sizeof(State)];
    };
    auto* slot = static_cast<Slot*>(sqlite3_aggregate_context(context, create ? sizeof(Slot) : 0));
    if (!slot)
        return nullptr;
    auto* state = reinterpret_cast<State*>(slot->storage);
    if (!slot->constructed) {
        if (!create)
            return nullptr;
        std::construct_at(state);
        slot->constructed = true;
    }
    return state;
}

template <class State> void destroyState(State* state) {
    if (state)
        std::destroy_at(state);
}

struct SumState {
    std::int64_t count = 0;
    bool exact = true; // the total still fits `integer`
    std::int64_t integer = 0;
    Decimal total;
};

void sumStep(sqlite3_context* context, int, sqlite3_value** args) {
    if (isOracleNull(args[0]))
        return;
    guarded(context, [&] {
        SumState* state = stateFor<SumState>(context, true);
        if (!state)
            throw EngineError(ErrorKind::Internal, {"sqlite", "out of memory"});
        ++state->count;
        long long sum = 0;
        if (state->exact && sqlite3_value_type(args[0]) == SQLITE_INTEGER &&
            !__builtin_add_overflow(state->integer, sqlite3_value_int64(args[0]), &sum)) {
            state->integer = sum;
            return;
        }
        if (state->exact) {
            state->total = Decimal(state->integer);
            state->exact = false;
        }
        state->total = state->total + numberOf(args[0]);
    });
}

void sumFinal(sqlite3_context* context, bool average) {
    SumState* state = stateFor<SumState>(context, false);
    if (!state || state->count == 0) {
        sqlite3_result_null(context);
        destroyState(state);
        return;
    }
    guarded(context, [&] {
        const Decimal total = state->exact ? Decimal(state->integer) : state->total;
        if (!average && state->exact)
            resultInt(context, state->integer);
        else
            resultStoredNumber(context, average ? total / Decimal(state->count) : total);
    });
    destroyState(state);
}

void sumFinal(sqlite3_context* context) {
    sumFinal(context, false);
}

void averageFinal(sqlite3_context* context) {
    sumFinal(context, true);
}

struct ValueDeleter {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};

struct ExtremeState {
    std::unique_ptr<sqlite3_value, ValueDeleter> best;
};

template <int wanted> void extremeStep(sqlite3_context* context, int, sqlite3_value** args) {
    if (isOracleNull(args[0]))
        return;
    guarded(context, [&] {
        ExtremeState* state = stateFor<ExtremeState>(context, true);
        if (!state)
            throw EngineError(ErrorKind::Internal, {"sqlite", "out of memory"});
        if (!state->best || compareNumbers(args[0], state->best.get()) == wanted)
            state->best.reset(sqlite3_value_dup(args[0]));
    });
}

void extremeFinal(sqlite3_context* context) {
    ExtremeState* state = stateFor<ExtremeState>(context, false);
    if (state && state->best)
        sqlite3_result_value(context, state->best.get());
    else
        sqlite3_result_null(context);
    destroyState(state);
}

std::uint64_t magnitudeOf(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// 10^digits for 0..19, else the largest value: every 64-bit magnitude is below it.
std::uint64_t integerLimit(int digits) {
    if (digits < 0)
        return 0;
    std::uint64_t limit = 1;
    for (int i = 0; i < digits; ++i) {
        if (i == 19)
            return UINT64_MAX;
        limit *= 10;
    }
    return limit;
}

} // namespace

void NumberFunctions::putNumber(sqlite3_context* context, sqlite3_value* value,
                                sqlite3_value* precisionArg, sqlite3_value* scaleArg) {
    const bool hasPrecision = sqlite3_value_type(precisionArg) != SQLITE_NULL;
    const bool hasScale = sqlite3_value_type(scaleArg) != SQLITE_NULL;
    const int scale = hasScale ? sqlite3_value_int(scaleArg) : 0;
    // NUMBER(*, s) has Oracle's largest precision; plain NUMBER keeps 38 significant digits.
    const int precision = hasPrecision ? sqlite3_value_int(precisionArg) : Decimal::maxDigits;
    const bool limited = hasPrecision || hasScale;
    if (sqlite3_value_type(value) == SQLITE_INTEGER && scale >= 0) {
        const std::int64_t integer = sqlite3_value_int64(value);
        if (limited && magnitudeOf(integer) >= integerLimit(precision - scale)) {
            ErrorSlot::fail(context, EngineError(ErrorKind::PrecisionExceeded));
            return;
        }
        sqlite3_result_int64(context, integer);
        return;
    }
    guarded(context, [&] {
        Decimal number = numberOf(value);
        if (hasScale)
            number = number.rounded(scale);
        if (limited && number.sign() != 0 && number.magnitude() >= precision - scale)
            throw EngineError(ErrorKind::PrecisionExceeded);
        resultStoredNumber(context, number);
    });
}

void NumberFunctions::putFloat(sqlite3_context* context, sqlite3_value* value,
                               sqlite3_value* bitsArg) {
    const int bits = sqlite3_value_type(bitsArg) == SQLITE_NULL ? 126 : sqlite3_value_int(bitsArg);
    // FLOAT(b) is a NUMBER of ceil(b * log10(2)) significant decimal digits.
    const int digits = static_cast<int>(std::ceil(bits * 0.30103));
    if (sqlite3_value_type(value) == SQLITE_INTEGER &&
        magnitudeOf(sqlite3_value_int64(value)) < integerLimit(digits)) {
        sqlite3_result_value(context, value);
        return;
    }
    guarded(context, [&] { resultStoredNumber(context, numberOf(value).roundedToDigits(digits)); });
}

void NumberFunctions::putBinary(sqlite3_context* context, sqlite3_value* value, bool single) {
    guarded(context, [&] {
        double real = sqlite3_value_type(value) == SQLITE_FLOAT ? sqlite3_value_double(value)
                                                                : numberOf(value).toDouble();
        if (single)
            real = static_cast<float>(real);
        sqlite3_result_double(context, real);
    });
}

void NumberFunctions::registerAll(sqlite3* db) {
    struct Function {
        const char* name;
        int arguments;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function functions[] = {
        {"ora_number", 1, oraNumber},
        {"ora_add", 2, oraAdd},
        {"ora_subtract", 2, oraSubtract},
        {"ora_multiply", 2, oraMultiply},
        {"ora_divide", 2, oraDivide},
        {"ora_negate", 1, oraNegate},
        {"ora_compare", 2, oraCompare},
        {"ora_sortkey", 1, oraSortKey},
        {"ora_abs", 1, oraAbs},
        {"ora_sign", 1, oraSign},
        {"ora_ceil", 1, oraCeil},
        {"ora_floor", 1, oraFloor},
        {"ora_round", 1, oraRound},
        {"ora_round", 2, oraRound},
        {"ora_trunc", 1, oraTrunc},
        {"ora_trunc", 2, oraTrunc},
        {"ora_mod", 2, oraMod},
        {"ora_remainder", 2, oraRemainder},
        {"ora_power", 2, oraPower},
        {"ora_greatest", -1, oraExtreme<1>},
        {"ora_least", -1, oraExtreme<-1>},
    };
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const auto& function : functions)
        sqlite3_create_function_v2(db, function.name, function.arguments, flags, nullptr,
                                   function.call, nullptr, nullptr, nullptr);
    struct Aggregate {
        const char* name;
        void (*step)(sqlite3_context*, int, sqlite3_value**);
        void (*final)(sqlite3_context*);
    };
    static constexpr Aggregate aggregates[] = {
        {"ora_sum", sumStep, sumFinal},
        {"ora_avg", sumStep, averageFinal},
        {"ora_max", extremeStep<1>, extremeFinal},
        {"ora_min", extremeStep<-1>, extremeFinal},
    };
    for (const auto& aggregate : aggregates)
        sqlite3_create_function_v2(db, aggregate.name, 1, flags, nullptr, nullptr, aggregate.step,
                                   aggregate.final, nullptr);
}

} // namespace dbupdate::embedded
