// The Oracle scalar functions the engine knows: arity and value kinds, checked before any SQL
// is written for a call.
#include "FunctionSignatures.h"

#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

namespace {

constexpr std::size_t many = 255;

constexpr FunctionSignature signatures[] = {
    {"UPPER", 1, 1, ValueKind::Text, "ora_upper"},
    {"LOWER", 1, 1, ValueKind::Text, "ora_lower"},
    {"INITCAP", 1, 1, ValueKind::Text, "ora_initcap"},
    {"LENGTH", 1, 1, ValueKind::Number, "ora_length"},
    {"SUBSTR", 2, 3, ValueKind::Text, "ora_substr"},
    {"INSTR", 2, 4, ValueKind::Number, "ora_instr"},
    {"LPAD", 2, 3, ValueKind::Text, "ora_lpad"},
    {"RPAD", 2, 3, ValueKind::Text, "ora_rpad"},
    {"LTRIM", 1, 2, ValueKind::Text, "ora_ltrim"},
    {"RTRIM", 1, 2, ValueKind::Text, "ora_rtrim"},
    {"TRIM BOTH", 1, 2, ValueKind::Text, "ora_trim_both"},
    {"TRIM LEADING", 1, 2, ValueKind::Text, "ora_trim_leading"},
    {"TRIM TRAILING", 1, 2, ValueKind::Text, "ora_trim_trailing"},
    {"REPLACE", 2, 3, ValueKind::Text, "ora_replace"},
    {"TO_CHAR", 1, 3, ValueKind::Text, "ora_to_char"},
    {"TO_DATE", 1, 2, ValueKind::Date, "ora_to_date"},
    {"TO_NUMBER", 1, 2, ValueKind::Number, "ora_to_number"},
    {"ADD_MONTHS", 2, 2, ValueKind::Date, "ora_add_months"},
    {"NEXT_DAY", 2, 2, ValueKind::Date, "ora_next_day"},
    {"MONTHS_BETWEEN", 2, 2, ValueKind::Number, "ora_months_between"},
    {"TRANSLATE", 3, 3, ValueKind::Text, "ora_translate"},
    {"SYS_CONTEXT", 2, 2, ValueKind::Text, "ora_sys_context"},
    {"NVL2", 3, 3, ValueKind::Unknown, ""},
    {"COALESCE", 2, many, ValueKind::Unknown, ""},
    {"DECODE", 3, many, ValueKind::Unknown, ""},
};

} // namespace

const FunctionSignature* findFunctionSignature(std::string_view name) {
    for (const auto& signature : signatures)
        if (signature.name == name)
            return &signature;
    return nullptr;
}

void checkArity(const FunctionSignature& signature, const Expr& call) {
    const std::size_t count = call.args.size();
    if (call.star || call.distinct)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, call.begin);
    if (count >= signature.minArguments && count <= signature.maxArguments)
        return;
    if (signature.minArguments == signature.maxArguments)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, call.begin);
    // The optional NLS parameter of TO_DATE and TO_NUMBER is not supported.
    if (signature.name.starts_with("TO_") && signature.name != "TO_CHAR" &&
        count == signature.maxArguments + 1)
        throw EngineError(ErrorKind::Unimplemented, {}, call.begin);
    throw EngineError(count < signature.minArguments ? ErrorKind::NotEnoughArguments
                                                     : ErrorKind::TooManyArguments,
                      {}, call.begin);
}

std::string_view kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Number:
        return "NUMBER";
    case ValueKind::Date:
        return "DATE";
    case ValueKind::Raw:
        return "BINARY";
    default:
        return "CHAR";
    }
}

ValueKind commonKind(const std::vector<ValueKind>& kinds) {
    ValueKind common = ValueKind::Unknown;
    for (ValueKind kind : kinds) {
        if (kind == ValueKind::Unknown)
            continue;
        if (common == ValueKind::Unknown)
            common = kind;
        else if (kind != common)
            throw EngineError(ErrorKind::InconsistentTypes,
                              {std::string{kindName(common)}, std::string{kindName(kind)}});
    }
    return common;
}

} // namespace dbupdate::embedded
