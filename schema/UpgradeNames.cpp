// Every name the upgrade's statements use, so that a plan can leave out what they never touch.
#include "UpgradeNames.h"

#include "UpgradePlan.h"

#include <string_view>
#include <vector>

namespace dbupdate::schema {

namespace {

using Texts = std::vector<std::string_view>;

// The texts of a step that name database objects.
struct StepTexts {
    Texts operator()(const upgrade::TableProbe& step) const {
        return {step.tableName, step.createSql};
    }
    Texts operator()(const upgrade::ColumnProbe& step) const {
        return {step.probeSql, step.changeSql};
    }
    Texts operator()(const upgrade::ColumnTypeCorrection& step) const {
        // keyColumnSql reads the dictionary alone, as the other probes of the step do.
        Texts texts = {step.tableName,          step.columnName,      step.tempColumnName,
                       step.syncTriggerName,    step.addTempSql,      step.createSyncTriggerSql,
                       step.keyBoundsSql,       step.retireColumnSql, step.renameTempSql,
                       step.dropSyncTriggerSql, step.retireTempSql};
        for (const upgrade::ChunkedCopy* copy : {&step.copy, &step.copyBack})
            texts.insert(texts.end(), {copy->rowsLeftSql, copy->chunkSql, copy->anyLeftSql,
                                       copy->rangeRowsLeftSql.before, copy->rangeRowsLeftSql.after,
                                       copy->rangeChunkSql.before, copy->rangeChunkSql.after});
        return texts;
    }
    Texts operator()(const upgrade::ColumnLength& step) const {
        return {step.probeSql, step.changeSql};
    }
    Texts operator()(const upgrade::KeyChange& step) const {
        return {step.constraintName, step.dropConstraintSql, step.dropIndexSql,
                step.addConstraintSql};
    }
    // The reference-data steps build their statements on TYPE_UNIT and TYPE_TASK.
    Texts operator()(const upgrade::CheckPossibility&) const { return {"TYPE_UNIT"}; }
    Texts operator()(const upgrade::CreateType&) const { return {"TYPE_UNIT"}; }
    Texts operator()(const upgrade::TaskTypeSync&) const { return {"TYPE_TASK"}; }
    Texts operator()(const upgrade::ConditionalRename& step) const {
        return {step.probeSql, step.changeSql};
    }
    Texts operator()(const upgrade::UnlistedStatement& step) const { return {step.sql}; }
    Texts operator()(const upgrade::IdentityRecord& step) const {
        return {step.tableName,       step.createSql,       step.oneRowIndexName,
                step.oneRowIndexSql,  step.selectSql,       step.sessionTimeZoneSql,
                step.insertSqlPrefix, step.updateVersionSql};
    }
    Texts operator()(const upgrade::AttentionTable& step) const {
        return {step.tableName,         step.currentProbeSql, step.backupTablePrefix,
                step.dropSql,           step.createSql,       step.sequenceName,
                step.createSequenceSql, step.triggerName,     step.createTriggerSql};
    }
};

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#';
}

void addWords(std::string_view text, std::set<std::string>& words) {
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (isNameCharacter(c)) {
            word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
}

void addSteps(const std::vector<upgrade::Step>& steps, std::set<std::string>& words) {
    for (const upgrade::Step& step : steps)
        for (std::string_view text : std::visit(StepTexts{}, step))
            addWords(text, words);
}

} // namespace

const std::set<std::string>& upgradeNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> words;
        addSteps(mainSequence(), words);
        for (const StepGroup& group : stepGroups())
            addSteps(group.steps, words);
        return words;
    }();
    return names;
}

} // namespace dbupdate::schema
