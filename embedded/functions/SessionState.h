// What the SQL functions of one connection read and change while a statement runs.
#pragma once

#include "SequenceInfo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

// A row of V$SESSION_LONGOPS, kept up to date by DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS.
struct LongOperation {
    std::optional<std::string> opName;
    std::int64_t target = 0; // an object number; 0 for none
    std::string sofar;       // numbers as text
    std::string totalWork;
    std::optional<std::string> targetDesc;
    std::optional<std::string> units;
    std::string startTime; // DATE text, when the row was first set
    std::string lastUpdateTime;
    bool operator==(const LongOperation&) const = default;
};

// What DBMS_APPLICATION_INFO set for the session, as V$SESSION and SYS_CONTEXT show it.
struct ApplicationInfo {
    std::optional<std::string> module;
    std::optional<std::string> action;
    std::optional<std::string> clientInfo;
    std::vector<LongOperation> longOperations; // the row index is the position + 1
    bool operator==(const ApplicationInfo&) const = default;
};

struct SessionState {
    using SequenceKey = std::pair<std::string, std::string>; // owner, name

    std::string user; // the default schema: the session's user, or a view's owner while it binds
    std::string sessionUser;    // the user the session logged on as
    std::string timeZone;       // SESSIONTIMEZONE
    std::string statementTime;  // SYSDATE, fixed for the running statement
    std::int64_t sessionId = 0; // SID, unique among the live sessions of the database file
    ApplicationInfo application;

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
    // The views whose queries are being bound, outermost first, as (owner, name).
    std::vector<std::pair<std::string, std::string>> viewsBeingBound;
};

} // namespace dbupdate::embedded
