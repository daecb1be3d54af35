// Executes steps through the one query object, listing and counting every change.
#pragma once

#include "Query.h"
#include "SessionInfo.h"
#include "Step.h"
#include "StepSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace dbupdate::upgrade {

// The error of a change the server answered with success that its step's probe, run again,
// does not find.
inline constexpr std::string_view changeWithoutEffect =
    "изменение не вступило в силу: сервер ответил успехом, но повторная проверка его не нашла";

class Upgrade {
public:
    Upgrade(Query& query, StepSink& sink) : query_(query), sink_(sink) {}

    // Runs the steps in order. A DatabaseError outside the step runner ends the run: it
    // propagates to the caller as a StepError naming the step, and the lines listed so far
    // stay with the sink.
    void run(std::span<const Step> steps);
    void run(const Step& step);

    // Before each step, a request set from another thread ends the run with RunStopped.
    void stopBetweenStepsWhen(const std::atomic<bool>& requested) { stopRequested_ = &requested; }

    // Each change and long step is then named to the server as the session's action.
    void reportTo(SessionInfo& session) { session_ = &session; }

    // Lists `caption` as a change of `kind` (its table read from the query's text), executes
    // the query's current text and records "Ok" or the error. Only DatabaseError is caught;
    // every call lists exactly one line. A server can answer success to a change it did not
    // make, so after success `tookEffect` (the step's own probe, run again) must find the
    // change, or the line fails. True when the line is "Ok".
    bool restructure(const std::string& caption, ChangeKind kind,
                     const std::function<bool()>& tookEffect);
    // The same for a change that writes one row.
    void changeOneRow(const std::string& caption, const std::function<bool()>& tookEffect);

    std::int32_t good() const { return good_; }
    std::int32_t bad() const { return bad_; }

private:
    // The number of the connected schema's tables of this upper-case name.
    std::int32_t tableCount(const std::string& tableName);
    // The number of the connected schema's objects of this upper-case name in a user_* view.
    std::int32_t objectCount(const std::string& view, const std::string& nameColumn,
                             const std::string& name);
    // Whether a row-returning probe runs without error (a column it names exists).
    bool opens(const std::string& probeSql);
    // The column's upper-case DATA_TYPE, or empty when the table lacks it.
    std::string dataType(const std::string& tableName, const std::string& columnName);
    // Renames an older attention table to a backup name (listed as its drop); when another
    // table's key refers to it, copies it and sends the drop, which the server refuses. False
    // (with the drop listed as failed) when the copy, the drop or the rename fails: the old
    // table stays, and the new table's objects are not made, since they would land on it.
    bool moveOldAttentionAside(const AttentionTable& step);
    bool backUpOldAttention(const AttentionTable& step);
    // Drops the keys, indexes and triggers a renamed old table took into its backup, which
    // hold the names the new table takes; the backup keeps its columns and rows, as a copy
    // would. False (with the creation listed as failed) when one cannot be dropped.
    bool clearBackups(const AttentionTable& step);
    // Copies in chunks until the copy's probe finds no row, showing the step's line with its
    // progress against the count of rows left.
    void copyInChunks(const ColumnTypeCorrection& step, const ChunkedCopy& copy);
    // The chunks by ranges of the step's key, when the table has that key indexed and its
    // bounds are whole numbers; `copied` takes each chunk's rows. False when it copied nothing
    // that way.
    bool copyByKeyRanges(const ColumnTypeCorrection& step, const ChunkedCopy& copy,
                         std::int64_t rowsLeft, const std::function<void(std::int64_t)>& copied);
    bool anyRow(const std::string& sql);
    // Lists `caption` and tells the sink what it changes.
    void appendStep(const std::string& caption, const StepChange& change);
    // Executes the query's current text for the line appended last and records its outcome;
    // true when it is "Ok".
    bool finishListed(const std::function<bool()>& tookEffect);

    void runStep(const TableProbe& step);
    void runStep(const ColumnProbe& step);
    void runStep(const ColumnTypeCorrection& step);
    void runStep(const ColumnLength& step);
    void runStep(const KeyChange& step);
    void runStep(const CheckPossibility& step);
    void runStep(const CreateType& step);
    void runStep(const TaskTypeSync& step);
    void runStep(const ConditionalRename& step);
    void runStep(const UnlistedStatement& step);
    void runStep(const IdentityRecord& step);
    void runStep(const AttentionTable& step);

    Query& query_;
    StepSink& sink_;
    const std::atomic<bool>* stopRequested_ = nullptr;
    SessionInfo* session_ = nullptr;
    std::int32_t good_ = 0;
    std::int32_t bad_ = 0;
};

} // namespace dbupdate::upgrade
