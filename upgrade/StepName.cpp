// How a step is named to the operator when an error stops the run inside it.
#include "StepName.h"

namespace dbupdate::upgrade {

namespace {

std::string probed(const std::string& table, const std::string& column) {
    return "проверка таблицы " + table + ", поле " + column;
}

struct Namer {
    std::string operator()(const TableProbe& step) const {
        return "Создание таблицы \"" + step.captionName + "\"";
    }
    std::string operator()(const ColumnProbe& step) const { return step.caption; }
    std::string operator()(const ColumnTypeCorrection& step) const { return step.caption; }
    std::string operator()(const ColumnLength& step) const { return step.caption; }
    std::string operator()(const KeyChange& step) const { return step.caption; }
    std::string operator()(const CheckPossibility& step) const {
        return "Исправление типа " + step.typeName;
    }
    std::string operator()(const CreateType& step) const { return "Новый тип " + step.typeName; }
    std::string operator()(const TaskTypeSync&) const { return probed("TYPE_TASK", "NAME"); }
    std::string operator()(const ConditionalRename& step) const { return step.caption; }
    std::string operator()(const UnlistedStatement& step) const {
        return "выполнение \"" + step.sql + "\"";
    }
    std::string operator()(const IdentityRecord& step) const {
        return probed(step.tableName, "VERSION");
    }
    std::string operator()(const AttentionTable& step) const { return step.createCaption; }
};

} // namespace

std::string stepName(const Step& step) {
    return std::visit(Namer{}, step);
}

} // namespace dbupdate::upgrade
