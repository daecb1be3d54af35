// Executes steps through the one query object, listing and counting every change.
#include "Upgrade.h"

#include "DatabaseError.h"
#include "LocalTime.h"
#include "StepError.h"
#include "StepName.h"
#include "common/AsciiCase.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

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

// A name of its own for each backup, so that an earlier backup never blocks a later one.
std::string backupTableName(const std::string& prefix) {
    return prefix + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toStdString();
}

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

void Upgrade::restructure(const std::string& caption) {
    if (session_)
        session_->action(caption);
    sink_.appendStep(caption);
    finishListed();
}

void Upgrade::finishListed() {
    try {
        query_.execute();
        sink_.setOutcome("Ok");
        ++good_;
    } catch (const DatabaseError& error) {
        sink_.setOutcome(std::string("ошибка: ") + error.what());
        ++bad_;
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
    restructure("Создание таблицы \"" + step.captionName + "\"");
}

void Upgrade::runStep(const ColumnProbe& step) {
    try {
        query_.setText(step.probeSql);
        query_.open();
        query_.close();
    } catch (const DatabaseError&) {
        query_.close();
        query_.setText(step.changeSql);
        restructure(step.caption);
    }
}

std::optional<std::string> Upgrade::columnDataType(const std::string& tableName,
                                                   const std::string& columnName) {
    query_.setText(columnTypeSql(tableName, columnName));
    query_.open();
    std::optional<std::string> dataType;
    if (!query_.endOfData())
        dataType = upperAscii(query_.fieldAsText("data_type"));
    query_.close();
    return dataType;
}

bool Upgrade::anyRow(const std::string& sql) {
    query_.setText(sql);
    query_.open();
    const bool found = !query_.endOfData();
    query_.close();
    return found;
}

void Upgrade::copyInChunks(const ColumnTypeCorrection& step, const std::string& rowsLeftSql,
                           const std::string& chunkSql, const std::string& anyLeftSql) {
    query_.setText(rowsLeftSql);
    query_.open();
    StepProgress progress;
    progress.rowsTotal = std::stoll(query_.fieldAsText(0));
    query_.close();
    if (session_) {
        session_->action(step.caption);
        session_->startLongStep();
    }
    sink_.appendStep(step.caption);
    const auto started = std::chrono::steady_clock::now();
    const auto report = [&] {
        sink_.progress(progress);
        if (session_)
            session_->longStepProgress(step.caption, step.tableName, progress.rowsDone,
                                       progress.rowsTotal);
    };
    report();
    // The count bounds the chunks that surely find rows; past it, the probe decides, so rows
    // the count missed are caught up before the switch.
    while (progress.rowsDone < progress.rowsTotal || anyRow(anyLeftSql)) {
        query_.setText(chunkSql);
        query_.execute();
        progress.rowsDone = std::min(progress.rowsTotal, progress.rowsDone + step.chunkRows);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (progress.rowsDone > 0)
            progress.timeLeft = std::chrono::duration_cast<std::chrono::seconds>(
                elapsed * (progress.rowsTotal - progress.rowsDone) / progress.rowsDone);
        report();
    }
}

void Upgrade::runStep(const ColumnTypeCorrection& step) {
    const std::optional<std::string> dataType = columnDataType(step.tableName, step.columnName);
    const bool tempExists = columnDataType(step.tableName, step.tempColumnName).has_value();
    bool triggerExists = objectCount("user_triggers", "trigger_name", step.syncTriggerName) != 0;
    const bool wanted = dataType == step.wantedDataType;
    if (wanted && !tempExists && !triggerExists)
        return;

    // What is left of the switch once the values are where they belong; the last is listed.
    std::vector<std::string> remaining;
    bool appended = false;
    if (wanted) {
        if (tempExists) {
            copyInChunks(step, step.rowsBackLeftSql, step.copyBackChunkSql, step.anyBackLeftSql);
            appended = true;
            remaining.push_back(step.retireTempSql);
        }
    } else if (dataType || !tempExists) {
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
        copyInChunks(step, step.rowsLeftSql, step.copyChunkSql, step.anyLeftSql);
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
    if (appended)
        finishListed();
    else
        restructure(step.caption);
}

void Upgrade::runStep(const ColumnLength& step) {
    query_.setText(step.probeSql);
    query_.open();
    bool wanted = query_.fieldAsInteger(0) == step.targetLength;
    query_.close();
    if (wanted)
        return;
    query_.setText(step.changeSql);
    restructure(step.caption);
}

void Upgrade::runStep(const KeyChange& step) {
    query_.setText("SELECT COUNT(*) FROM user_cons_columns WHERE constraint_name = '" +
                   step.constraintName + "'");
    query_.open();
    std::int32_t columns = query_.fieldAsInteger(0);
    if (columns == step.wantedColumnCount) {
        query_.close();
        return;
    }
    if (columns > 0) {
        try {
            query_.close();
            query_.setText(step.dropConstraintSql);
            query_.execute();
            query_.setText(step.dropIndexSql);
            query_.execute();
        } catch (const DatabaseError&) {
            // The index went with the constraint, or there was nothing to drop.
        }
    } else {
        query_.close();
    }
    query_.setText(step.addConstraintSql);
    restructure(step.caption);
}

void Upgrade::runStep(const CheckPossibility& step) {
    query_.setText("SELECT possibility FROM type_unit WHERE type_id = " +
                   std::to_string(step.typeId));
    query_.open();
    // A type without a row has nothing to correct; listing an update of no row would
    // report a correction that never happened.
    bool correct = query_.endOfData() || query_.fieldAsInteger("possibility") == step.possibility;
    query_.close();
    if (correct)
        return;
    query_.setText("UPDATE type_unit SET possibility = " + std::to_string(step.possibility) +
                   ",name = '" + step.typeName +
                   "' WHERE type_id = " + std::to_string(step.typeId));
    restructure("Исправление типа " + step.typeName);
}

void Upgrade::runStep(const CreateType& step) {
    query_.setText("SELECT COUNT(*) FROM type_unit WHERE type_id = " + std::to_string(step.typeId));
    query_.open();
    bool exists = query_.fieldAsInteger(0) != 0;
    query_.close();
    if (exists)
        return;
    query_.setText("INSERT INTO type_unit(type_id,name,possibility) VALUES(" +
                   std::to_string(step.typeId) + ",'" + step.typeName + "'," +
                   std::to_string(step.possibility) + ")");
    restructure("Новый тип " + step.typeName);
}

void Upgrade::runStep(const TaskTypeSync& step) {
    for (std::size_t i = 0; i < step.typeIds.size(); ++i) {
        const std::string id = std::to_string(step.typeIds[i]);
        const std::string name(step.names[i]);
        query_.setText("SELECT * FROM type_task WHERE type_id = " + id);
        query_.open();
        if (query_.endOfData()) {
            query_.close();
            query_.setText("INSERT INTO type_task(type_id,name,access_) VALUES(" + id + ",'" +
                           name + "'," + std::to_string(step.accessLevels[i]) + ")");
            restructure("Новый тип заданий \"" + name + "\"");
        } else if (query_.fieldAsText("name") != name) {
            query_.setText("UPDATE type_task SET name = '" + name + "' WHERE type_id = " + id);
            restructure("Изменение задания \"" + name + "\"");
        } else {
            query_.close();
        }
    }
}

void Upgrade::runStep(const ConditionalRename& step) {
    query_.setText(step.probeSql);
    query_.open();
    std::string stored =
        QString::fromStdString(query_.fieldAsText(step.fieldName)).toUpper().toStdString();
    query_.close();
    if (stored != step.expectedUpperCase)
        return;
    query_.setText(step.changeSql);
    restructure(step.caption);
}

void Upgrade::runStep(const UnlistedStatement& step) {
    query_.setText(step.sql);
    query_.execute();
}

void Upgrade::runStep(const IdentityRecord& step) {
    // Each object on its own: a run that stopped between the two leaves the index to the next.
    if (tableCount(step.tableName) == 0) {
        query_.setText(step.createSql);
        restructure(step.createCaption);
    }
    if (objectCount("user_indexes", "index_name", step.oneRowIndexName) == 0) {
        query_.setText(step.oneRowIndexSql);
        restructure(step.oneRowIndexCaption);
    }

    query_.setText(step.selectSql);
    query_.open();
    if (query_.rowCount() != 0) {
        bool current = query_.fieldAsText("version") == step.version;
        query_.close();
        if (current)
            return;
        query_.setText(step.updateVersionSql);
        restructure(step.updateVersionCaption);
        return;
    }

    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::int32_t> instances(0, 2147483646);
    const std::int32_t instance = instances(generator);
    query_.close();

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
    restructure(step.insertCaption);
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
            if (!backUpOldAttention(step))
                return;
            query_.setText(step.dropSql);
            restructure(step.dropCaption);
            mustCreate = true;
        }
    }
    // Each object on its own: a run that stopped after the table leaves the rest to the next.
    if (mustCreate) {
        query_.setText(step.createSql);
        restructure(step.createCaption);
    }
    if (objectCount("user_sequences", "sequence_name", step.sequenceName) == 0) {
        query_.setText(step.createSequenceSql);
        restructure(step.createSequenceCaption);
    }
    if (objectCount("user_triggers", "trigger_name", step.triggerName) == 0) {
        query_.setParameterCheck(false);
        query_.setText(step.createTriggerSql);
        restructure(step.createTriggerCaption);
        query_.setParameterCheck(true);
    }
}

bool Upgrade::backUpOldAttention(const AttentionTable& step) {
    query_.setText("CREATE TABLE " + backupTableName(step.backupTablePrefix) +
                   " AS SELECT * FROM " + step.tableName);
    try {
        query_.execute();
        return true;
    } catch (const DatabaseError& error) {
        // Some column types cannot be copied (LONG RAW): the old table and its rows stay, and
        // the drop is listed as failed for the operator to see.
        sink_.appendStep(step.dropCaption);
        sink_.setOutcome(std::string("ошибка: ") + error.what());
        ++bad_;
        return false;
    }
}

} // namespace dbupdate::upgrade
