// An expression with its names resolved against the catalogue, its rules and types checked and
// its literals bound: all that the SQLite text is then written from.
#pragma once

#include "FunctionSignatures.h"
#include "Source.h"
#include "ValueKind.h"
#include "embedded/functions/SessionState.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace dbupdate::embedded {

struct BoundQuery;

struct BoundExpr {
    enum class Form {
        Null,
        Literal,         // binding
        Column,          // column
        User,            // USER
        Rownum,          // ROWNUM in a select list
        Sysdate,         // SYSDATE
        SessionTimeZone, // SESSIONTIMEZONE
        DbTimeZone,      // DBTIMEZONE
        Nextval,         // sequence, reference
        Currval,         // sequence, reference
        Not,             // args[0]
        IsNull,          // args[0]; negated for IS NOT NULL
        Sign,            // a run of signs before args[0]; negated when it is one negation
        Arithmetic,      // op: + - * /; args[0], args[1]
        Comparison,      // op: = <> < > <= >= LIKE …; args[0], args[1] [, LIKE's escape]
        Logical,         // op: AND or OR; args: the flattened operands
        Concat,          // args: the flattened operands of ||
        Between,         // args: subject, low, high
        In,              // args: subject, the list
        Aggregate,       // op: COUNT, MAX, MIN, SUM, AVG; star, distinct; args[0] unless star
        Numeric,         // numeric: the exact function; ofDate for TRUNC or ROUND of a date
        Nvl,             // args: the two operands
        Nvl2,            // args: test, when not null, when null
        Coalesce,        // args
        Decode,          // args: subject, search, result, …[, default]
        Scalar,          // signature; args
        Case,            // args as in Expr; simple, hasElse
        Subquery,        // query: yields its one row's value of select item `item`
        Exists,          // query
        InSubquery,      // args[0] IN query; args: the subject
        DateArithmetic,  // op: + or -; args: a date, then a number or (for -) a date
        Extreme,         // op: GREATEST or LEAST; args
        Extract,         // op: YEAR, MONTH or DAY; args[0]
        LastDay,         // args[0]
        Cast,            // args[0] as castType; converted unless converts is false
    };

    Form form = Form::Null;
    ValueKind kind = ValueKind::Unknown;
    bool aggregate = false;              // contains an aggregate function
    bool columnOutsideAggregate = false; // refers to a column outside any aggregate
    // Compares with blank-padded semantics against another such value: a CHAR or NCHAR value,
    // a text literal, USER.
    bool blankPadded = false;
    // A text value that meets a number: read as one when the statement runs (ORA-01722).
    bool readAsNumber = false;
    std::vector<BoundExpr> args;

    std::size_t binding = 0;              // Literal: its parameter among the bindings
    const SourceColumn* column = nullptr; // Column
    // Column of an enclosing statement's table that has no SQLite name of its own: the table
    // it is qualified with inside a subquery.
    std::string qualifier;
    SessionState::SequenceKey sequence; // Nextval, Currval
    int reference = 0;                  // Nextval, Currval: the statement's reference number
    std::string op;                     // Arithmetic, Comparison, Logical, Aggregate
    bool negated = false;
    bool star = false;
    bool distinct = false;
    bool ofDate = false;
    bool simple = false;
    bool hasElse = false;
    // Between: a NUMBER column between two literals of INTEGER or REAL form, which SQLite orders
    // exactly against the column's values of those forms, so its index on the column can serve.
    bool boundsInStoredOrder = false;
    std::string_view numeric;                     // Numeric: the registered function
    const FunctionSignature* signature = nullptr; // Scalar
    std::shared_ptr<const BoundQuery> query;      // Subquery, Exists, InSubquery
    std::size_t item = 0;                         // Subquery: from 0
    std::optional<ColumnType> castType;           // Cast
    bool converts = false;                        // Cast: the value needs converting
};

} // namespace dbupdate::embedded
