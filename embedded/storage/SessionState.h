// What the SQL functions of one connection read and change while a statement runs.
#pragma once

#include "SequenceInfo.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace dbupdate::embedded {

struct SessionState {
    using SequenceKey = std::pair<std::string, std::string>; // owner, name

    std::string user;
    std::string timeZone;      // SESSIONTIMEZONE
    std::string statementTime; // SYSDATE, fixed for the running statement

    // The sequences the running statement may advance, loaded before it runs; written back
    // after it, also when it fails, because NEXTVAL is never rolled back.
    std::map<SequenceKey, SequenceInfo> activeSequences;
    std::map<SequenceKey, std::int64_t> advancedSequences; // NEXTVAL calls
    // Numbers the NEXTVAL references of the running statement, so that each row draws one
    // value per sequence however often it names it.
    int nextvalOccurrences = 0;
    // Per sequence, the references that have drawn the current row's value: one drawing
    // again marks the next row.
    std::map<SequenceKey, std::set<int>> rowReferences;
    // The sequences whose NEXTVAL the running statement's text names: there CURRVAL is one
    // more reference drawing the row's value, wherever it stands in the row.
    std::set<SequenceKey> statementNextvals;
    // CURRVAL: the last NEXTVAL of this session per sequence.
    std::map<SequenceKey, std::int64_t> currentValues;
};

} // namespace dbupdate::embedded
