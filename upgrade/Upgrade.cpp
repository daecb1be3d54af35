// Executes steps through the one query object, listing and counting every change.
#include "Upgrade.h"

#include "AttentionBackup.h"
#include "DatabaseError.h"
#include "KeyRanges.h"
#include "LocalTime.h"
#include "StatementObject.h"
#include "StepError.h"
#include "StepName.h"
#include "common/AsciiCase.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace dbupdate::upgrade {

namespace {

std::string columnTypeSql(const std::string& tableName, const std::string& columnName) {
    return "SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = '" + tableName +
           "' AND COLUMN_NAME = '" + columnName + "'";
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "+05:30" -> 330; anything not of the form sign, HH, colon, MM -> nullopt.
std::optional<std::int32_t> offsetMinutes(const std::string& zone) {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !isDigit(zone[1]) || !isDigit(zone[2]) || !isDigit(zone[4]) || !isDigit(zone[5]))
        return std::nullopt;
    std::int32_t minutes =
        ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[4] - '0') * 10 + (zone[5] - '0');
    return zone[0] == '-' ? -minutes : minutes;
}

// After each committed chunk: long enough for a writer that waits for the database's one write
// lock (the embedded engine tries it every millisecond) to take it before the next chunk.
constexpr std::chrono::milliseconds pauseBetweenChunks{5};

} // namespace

void Upgrade::run(std::span<const Step> steps) {
    for (const Step& step : steps)
        run(step);
}

void Upgrade::run(const Step& step) {
    if (stopRequested_ && stopRequested_->load())
        throw RunStopped();
    try {
        std::visit([this](const auto& record) { runStep(record); }, step);
    } catch (const DatabaseError& error) {
        throw StepError(error.what(), stepName(step));
    }
}

bool Upgrade::restructure(const std::string& caption, ChangeKind kind,
                          const std::function<bool()>& tookEffect) {
    if (session_)
        session_->action(actionOf(query_.text()));
    appendStep(caption, {.kind = kind, .table = lockedObjectOf(query_.text())});
    return finishListed(tookEffect);
}

void Upgrade::changeOneRow(const std::string& caption, const std::function<bool()>& tookEffect) {
    if (session_)
        session_->action(actionOf(query_.text()));
    appendStep(caption,
               {.kind = ChangeKind::Rows, .table = lockedObjectOf(query_.text()), .oneRow = true});
    finishListed(tookEffect);
}

void Upgrade::appendStep(const std::string& caption, const StepChange& change) {
    sink_.appendStep(caption);
    sink_.change(change);
}

bool Upgrade::finishListed(const std::function<bool()>& tookEffect) {
    try {
        query_.execute();
        if (!tookEffect())
            throw DatabaseError(std::string(changeWithoutEffect));
        sink_.setOutcome("Ok");
        ++good_;
        return true;
    } catch (const DatabaseError& error) {
        query_.close();
        sink_.setOutcome(std::string("ошибка: ") + error.what());
        ++bad_;
        return false;
    }
}

std::int32_t Upgrade::tableCount(const std::string& tableName) {
    return objectCount("user_tables", "table_name", tableName);
}

std::int32_t Upgrade::objectCount(const std::string& view, const std::string& nameColumn,
                                  const std::string& name) {
    query_.setText("SELECT COUNT(*) FROM " + view + " WHERE " + nameColumn + " = '" + name + "'");
    query_.open();
    const std::int32_t count = query_.fieldAsInteger(0);
    query_.close();
    return count;
}

void Upgrade::runStep(const TableProbe& step) {
    if (tableCount(step.tableName) != 0)
        return;
    query_.setText(step.createSql);
    restructure("Создание таблицы \"" + step.captionName + "\"", ChangeKind::Dictionary,
                [&] { return tableCount(step.tableName) != 0; });
}

bool Upgrade::opens(const std::string& probeSql) {
    try {
        query_.setText(probeSql);
        query_.open();
        query_.close();
        return true;
    } catch (const DatabaseError&) {
        query_.close();
        return false;
    }
}

void Upgrade::runStep(const ColumnProbe& step) {
    if (opens(step.probeSql))
        return;
    query_.setText(step.changeSql);
    restructure(step.caption, ChangeKind::Dictionary, [&] { return opens(step.probeSql); });
}

std::string Upgrade::dataType(const std::string& tableName, const std::string& columnName) {
    query_.setText(columnTypeSql(tableName, columnName));
    query_.open();
    std::string type =
        query_.endOfData() ? std::string() : upperAscii(query_.fieldAsText("data_type"));
    query_.close();
    return type;
}

bool Upgrade::anyRow(const std::string& sql) {
    query_.setText(sql);
    query_.open();
    const bool found = !query_.endOfData();
    query_.close();
    return found;
}

void Upgrade::copyInChunks(const ColumnTypeCorrection& step, const ChunkedCopy& copy) {
    query_.setText(copy.rowsLeftSql);
    query_.open();
    StepProgress progress;
    progress.rowsTotal = std::stoll(query_.fieldAsText(0));
    query_.close();
    const std::string operation = "CONVERT " + step.tableName + "." + step.columnName;
    if (session_) {
        session_->action(operation);
        session_->startLongStep();
    }
    appendStep(step.caption, {.kind = ChangeKind::Rows, .table = step.tableName});
    const auto started = std::chrono::steady_clock::now();
    const auto report = [&] {
        if (progress.rowsTotal == 0)
            return;
        // The server first: a DBA's view is never behind what the operator is shown.
        if (session_)
            session_->longStepProgress(operation, step.tableName, progress.rowsDone,
                                       progress.rowsTotal);
        sink_.progress(progress);
    };
    report();
    const auto copied = [&](std::int64_t rows) {
        progress.rowsDone = std::min(progress.rowsTotal, progress.rowsDone + rows);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (progress.rowsDone > 0)
            progress.timeLeft = std::chrono::duration_cast<std::chrono::seconds>(
                elapsed * (progress.rowsTotal - progress.rowsDone) / progress.rowsDone);
        report();
        std::this_thread::sleep_for(pauseBetweenChunks);
    };
    const bool byKey = copyByKeyRanges(step, copy, progress.rowsTotal, copied);
    // Without key ranges the count bounds the chunks that surely find rows; past it (or past
    // the ranges) the probe decides, so rows the count or the ranges missed are caught up
    // before the switch.
    while ((!byKey && progress.rowsDone < progress.rowsTotal) || anyRow(copy.anyLeftSql)) {
        query_.setText(copy.chunkSql);
        query_.execute();
        copied(step.chunkRows);
    }
}

bool Upgrade::copyByKeyRanges(const ColumnTypeCorrection& step, const ChunkedCopy& copy,
                              std::int64_t rowsLeft,
                              const std::function<void(std::int64_t)>& copied) {
    if (rowsLeft == 0 || !anyRow(step.keyColumnSql))
        return false;
    query_.setText(step.keyBoundsSql);
    query_.open();
    const std::optional<std::int64_t> lowest = wholeKey(query_.fieldAsText(0));
    const std::optional<std::int64_t> highest = wholeKey(query_.fieldAsText(1));
    query_.close();
    if (!lowest || !highest)
        return false;
    KeyRangeWalk walk(*lowest, *highest, rowsLeft, step.chunkRows);
    while (!walk.finished()) {
        const KeyRange range = walk.range();
        query_.setText(copy.rangeRowsLeftSql.text(range.lowest, range.highest));
        query_.open();
        const std::int64_t rows = std::stoll(query_.fieldAsText(0));
        query_.close();
        if (!walk.take(rows))
            continue;
        for (std::int64_t left = rows; left > 0; left -= step.chunkRows) {
            query_.setText(copy.rangeChunkSql.text(range.lowest, range.highest));
            query_.execute();
            copied(std::min(left, step.chunkRows));
        }
    }
    return true;
}

void Upgrade::runStep(const ColumnTypeCorrection& step) {
    const std::string dataType = this->dataType(step.tableName, step.columnName);
    const bool tempExists = !this->dataType(step.tableName, step.tempColumnName).empty();
    bool triggerExists = objectCount("user_triggers", "trigger_name", step.syncTriggerName) != 0;
    const bool wanted = dataType == step.wantedDataType;
    if (wanted && !tempExists && !triggerExists)
        return;

    // What is left of the switch once the values are where they belong; the last is listed.
    std::vector<std::string> remaining;
    bool appended = false;
    if (wanted) {
        if (tempExists) {
            copyInChunks(step, step.copyBack);
            appended = true;
            remaining.push_back(step.retireTempSql);
        }
    } else if (!dataType.empty() || !tempExists) {
        // Also when the column is missing: the first statement then fails and ends the run.
        if (!tempExists) {
            query_.setText(step.addTempSql);
            query_.execute();
        }
        if (!triggerExists) {
            query_.setParameterCheck(false);
            query_.setText(step.createSyncTriggerSql);
            try {
                query_.execute();
            } catch (const DatabaseError&) {
                query_.setParameterCheck(true);
                throw;
            }
            query_.setParameterCheck(true);
            triggerExists = true;
        }
        copyInChunks(step, step.copy);
        appended = true;
        remaining.push_back(step.retireColumnSql);
        remaining.push_back(step.renameTempSql);
    } else {
        remaining.push_back(step.renameTempSql);
    }
    if (triggerExists)
        remaining.push_back(step.dropSyncTriggerSql);

    for (std::size_t i = 0; i + 1 < remaining.size(); ++i) {
        query_.setText(remaining[i]);
        query_.execute();
    }
    query_.setText(remaining.back());
    const auto corrected = [&] {
        return this->dataType(step.tableName, step.columnName) == step.wantedDataType &&
               this->dataType(step.tableName, step.tempColumnName).empty() &&
               objectCount("user_triggers", "trigger_name", step.syncTriggerName) == 0;
    };
    if (appended)
        finishListed(corrected);
    else
        restructure(step.caption, ChangeKind::Dictionary, corrected);
}

void Upgrade::runStep(const ColumnLength& step) {
    const auto wanted = [&] {
        query_.setText(step.probeSql);
        query_.open();
        const bool length = query_.fieldAsInteger(0) == step.targetLength;
        query_.close();
        return length;
    };
    if (wanted())
        return;
    query_.setText(step.changeSql);
    restructure(step.caption, ChangeKind::Dictionary, wanted);
}

void Upgrade::runStep(const KeyChange& step) {
    const auto keyColumns = [&] {
        return objectCount("user_cons_columns", "constraint_name", step.constraintName);
    };
    const std::int32_t columns = keyColumns();
    if (columns == step.wantedColumnCount)
        return;
    if (columns > 0) {
        try {
            query_.setText(step.dropConstraintSql);
            query_.execute();
            query_.setText(step.dropIndexSql);
            query_.execute();
        } catch (const DatabaseError&) {
            // The index went with the constraint, or there was nothing to drop.
        }
    }
    query_.setText(step.addConstraintSql);
    restructure(step.caption, ChangeKind::Index,
                [&] { return keyColumns() == step.wantedColumnCount; });
}

void Upgrade::runStep(const CheckPossibility& step) {
    const auto correct = [&] {
        query_.setText("SELECT possibility FROM type_unit WHERE type_id = " +
                       std::to_string(step.typeId));
        query_.open();
        // A type without a row has nothing to correct; listing an update of no row would
        // report a correction that never happened.
        const bool mask =
            query_.endOfData() || query_.fieldAsInteger("possibility") == step.possibility;
        query_.close();
        return mask;
    };
    if (correct())
        return;
    query_.setText("UPDATE type_unit SET possibility = " + std::to_string(step.possibility) +
                   ",name = '" + step.typeName +
                   "' WHERE type_id = " + std::to_string(step.typeId));
    changeOneRow("Исправление типа " + step.typeName, correct);
}

void Upgrade::runStep(const CreateType& step) {
    const auto exists = [&] {
        query_.setText("SELECT COUNT(*) FROM type_unit WHERE type_id = " +
                       std::to_string(step.typeId));
        query_.open();
        const bool row = query_.fieldAsInteger(0) != 0;
        query_.close();
        return row;
    };
    if (exists())
        return;
    query_.setText("INSERT INTO type_unit(type_id,name,possibility) VALUES(" +
                   std::to_string(step.typeId) + ",'" + step.typeName + "'," +
                   std::to_string(step.possibility) + ")");
    changeOneRow("Новый тип " + step.typeName, exists);
}

void Upgrade::runStep(const TaskTypeSync& step) {
    for (std::size_t i = 0; i < step.typeIds.size(); ++i) {
        const std::string id = std::to_string(step.typeIds[i]);
        const std::string name(step.names[i]);
        // The stored name, or nullopt when the type has no row.
        const auto storedName = [&]() -> std::optional<std::string> {
            query_.setText("SELECT * FROM type_task WHERE type_id = " + id);
            query_.open();
            std::optional<std::string> stored;
            if (!query_.endOfData())
                stored = query_.fieldAsText("name");
            query_.close();
            return stored;
        };
        const std::optional<std::string> stored = storedName();
        if (!stored) {
            query_.setText("INSERT INTO type_task(type_id,name,access_) VALUES(" + id + ",'" +
                           name + "'," + std::to_string(step.accessLevels[i]) + ")");
            changeOneRow("Новый тип заданий \"" + name + "\"",
                         [&] { return storedName().has_value(); });
        } else if (*stored != name) {
            query_.setText("UPDATE type_task SET name = '" + name + "' WHERE type_id = " + id);
            changeOneRow("Изменение задания \"" + name + "\"",
                         [&] { return storedName() == name; });
        }
    }
}

void Upgrade::runStep(const ConditionalRename& step) {
    const auto renamed = [&] {
        query_.setText(step.probeSql);
        query_.open();
        const std::string stored =
            QString::fromStdString(query_.fieldAsText(step.fieldName)).toUpper().toStdString();
        query_.close();
        return stored != step.expectedUpperCase;
    };
    if (renamed())
        return;
    query_.setText(step.changeSql);
    changeOneRow(step.caption, renamed);
}

void Upgrade::runStep(const UnlistedStatement& step) {
    if (!step.changedRowsProbeSql.empty()) {
        query_.setText(step.changedRowsProbeSql);
        query_.open();
        const std::int32_t changedRows = query_.fieldAsInteger(std::size_t{0});
        query_.close();
        if (changedRows == 0)
            return;
    }
    query_.setText(step.sql);
    query_.execute();
}

void Upgrade::runStep(const IdentityRecord& step) {
    // Each object on its own: a run that stopped between the two leaves the index to the next.
    const auto tableExists = [&] { return tableCount(step.tableName) != 0; };
    if (!tableExists()) {
        query_.setText(step.createSql);
        restructure(step.createCaption, ChangeKind::Dictionary, tableExists);
    }
    const auto indexExists = [&] {
        return objectCount("user_indexes", "index_name", step.oneRowIndexName) != 0;
    };
    if (!indexExists()) {
        query_.setText(step.oneRowIndexSql);
        restructure(step.oneRowIndexCaption, ChangeKind::Index, indexExists);
    }

    // The stored version, or nullopt when the table has no row.
    const auto storedVersion = [&]() -> std::optional<std::string> {
        query_.setText(step.selectSql);
        query_.open();
        std::optional<std::string> version;
        if (query_.rowCount() != 0)
            version = query_.fieldAsText("version");
        query_.close();
        return version;
    };
    if (const std::optional<std::string> version = storedVersion()) {
        if (*version == step.version)
            return;
        query_.setText(step.updateVersionSql);
        changeOneRow(step.updateVersionCaption, [&] { return storedVersion() == step.version; });
        return;
    }

    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::int32_t> instances(0, 2147483646);
    const std::int32_t instance = instances(generator);

    std::optional<std::int32_t> offset;
    try {
        query_.setText(step.sessionTimeZoneSql);
        query_.open();
        offset = offsetMinutes(query_.fieldAsText(0));
        query_.close();
    } catch (const DatabaseError&) {
        query_.close();
    }
    if (!offset)
        offset = localStandardOffsetMinutes();

    query_.setText(step.insertSqlPrefix + std::to_string(instance) + "," + std::to_string(*offset) +
                   ",'" + step.version + "',(SELECT SYSDATE FROM DUAL))");
    changeOneRow(step.insertCaption, [&] { return storedVersion() == step.version; });
}

void Upgrade::runStep(const AttentionTable& step) {
    bool mustCreate = tableCount(step.tableName) <= 0;
    if (!mustCreate) {
        bool current = true;
        try {
            query_.setText(step.currentProbeSql);
            query_.open();
        } catch (const DatabaseError&) {
            current = false;
        }
        query_.close();
        if (!current) {
            if (!moveOldAttentionAside(step))
                return;
            mustCreate = true;
        }
    }
    if (mustCreate && !clearBackups(step))
        return;
    // Each object on its own: a run that stopped after the table leaves the rest to the next.
    if (mustCreate) {
        query_.setText(step.createSql);
        restructure(step.createCaption, ChangeKind::Dictionary,
                    [&] { return opens(step.currentProbeSql); });
    }
    const auto sequenceExists = [&] {
        return objectCount("user_sequences", "sequence_name", step.sequenceName) != 0;
    };
    if (!sequenceExists()) {
        query_.setText(step.createSequenceSql);
        restructure(step.createSequenceCaption, ChangeKind::Dictionary, sequenceExists);
    }
    const auto triggerExists = [&] {
        return objectCount("user_triggers", "trigger_name", step.triggerName) != 0;
    };
    if (!triggerExists()) {
        query_.setParameterCheck(false);
        query_.setText(step.createTriggerSql);
        restructure(step.createTriggerCaption, ChangeKind::Dictionary, triggerExists);
        query_.setParameterCheck(true);
    }
}

bool Upgrade::moveOldAttentionAside(const AttentionTable& step) {
    Connection& database = query_.connection();
    if (referencedByOtherTables(database, step.tableName)) {
        // A rename would carry the other table's key over to the backup; the drop is refused
        // with the server's reason instead, and the copy guards the rows should it go through.
        if (!backUpOldAttention(step))
            return false;
        query_.setText(step.dropSql);
        return restructure(step.dropCaption, ChangeKind::Rows,
                           [&] { return tableCount(step.tableName) == 0; });
    }
    // A copy an earlier run left of exactly these rows would only be a second backup of them.
    if (const std::optional<std::string> copy =
            findBackup(database, step.tableName, step.backupTablePrefix)) {
        query_.setText("DROP TABLE " + *copy);
        try {
            query_.execute();
        } catch (const DatabaseError&) {
            // Kept, it loses nothing: the renamed table holds the same rows.
            query_.close();
        }
    }
    // The rename moves every row at once: a row another session writes until then goes with
    // the table, and a write after it finds no table instead of one about to be dropped.
    query_.setText(
        "ALTER TABLE " + step.tableName + " RENAME TO " +
        freeBackupName(database, step.backupTablePrefix, QDateTime::currentDateTimeUtc()));
    return restructure(step.dropCaption, ChangeKind::Dictionary,
                       [&] { return tableCount(step.tableName) == 0; });
}

bool Upgrade::backUpOldAttention(const AttentionTable& step) {
    Connection& database = query_.connection();
    if (findBackup(database, step.tableName, step.backupTablePrefix))
        return true;
    // A name of its own for each backup, so that an earlier backup never blocks a later one.
    query_.setText(
        "CREATE TABLE " +
        freeBackupName(database, step.backupTablePrefix, QDateTime::currentDateTimeUtc()) +
        " AS SELECT * FROM " + step.tableName);
    try {
        query_.execute();
        return true;
    } catch (const DatabaseError& error) {
        // Some column types cannot be copied (LONG RAW): the old table and its rows stay, and
        // the drop is listed as failed for the operator to see.
        appendStep(step.dropCaption, {.kind = ChangeKind::Rows, .table = step.tableName});
        sink_.setOutcome(std::string("ошибка: ") + error.what());
        ++bad_;
        return false;
    }
}

bool Upgrade::clearBackups(const AttentionTable& step) {
    Connection& database = query_.connection();
    try {
        for (auto drops : {&backupKeyAndTriggerDrops, &backupIndexDrops})
            for (const std::string& sql : drops(database, step.backupTablePrefix)) {
                query_.setText(sql);
                query_.execute();
            }
        return true;
    } catch (const DatabaseError& error) {
        query_.close();
        appendStep(step.createCaption, {.kind = ChangeKind::Dictionary, .table = step.tableName});
        sink_.setOutcome(std::string("ошибка: ") + error.what());
        ++bad_;
        return false;
    }
}

} // namespace dbupdate::upgrade
