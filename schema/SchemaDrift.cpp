// How a schema, as its dictionary shows it, differs from what the whole upgrade leaves.
#include "SchemaDrift.h"

#include <algorithm>
#include <map>
#include <set>

namespace dbupdate::schema {

namespace {

using upgrade::Record;
using upgrade::text;
using upgrade::value;

std::string joined(const std::vector<std::string>& parts) {
    std::string list;
    for (const std::string& part : parts)
        list += (list.empty() ? "" : ",") + part;
    return list;
}

// Runs of blanks and line breaks as one blank, none at the ends.
std::string singleSpaced(const std::string& text) {
    std::string spaced;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank && (spaced.empty() || spaced.back() == ' '))
            continue;
        spaced += blank ? ' ' : c;
    }
    if (!spaced.empty() && spaced.back() == ' ')
        spaced.pop_back();
    return spaced;
}

std::string describe(const TargetColumn& column) {
    if (column.typeOnly)
        return column.type;
    return column.type + (column.defaultText ? " DEFAULT " + *column.defaultText : "") +
           (column.nullable ? "" : " NOT NULL");
}

std::string describe(const Record& column, bool typeOnly) {
    const std::string type = upgrade::declaredType(column).value_or(text(column, "DATA_TYPE"));
    if (typeOnly)
        return type;
    const auto defaultText = value(column, "DATA_DEFAULT");
    return type + (defaultText ? " DEFAULT " + singleSpaced(*defaultText) : "") +
           (text(column, "NULLABLE") == "N" ? " NOT NULL" : "");
}

std::string describe(const TargetKey& key, const std::string& table) {
    return (key.primary ? "PRIMARY KEY " : "FOREIGN KEY ") + table + "(" + joined(key.columns) +
           ")" + (key.primary ? "" : " REFERENCES " + key.referencedTable);
}

std::string deviceType(const std::string& name, const std::string& possibility) {
    return name + ", possibility " + possibility;
}

class Comparison {
public:
    Comparison(const upgrade::SchemaSnapshot& schema, const TargetSchema& target)
        : schema_(schema), target_(target) {
        for (const Record& constraint : schema.constraints)
            constraints_[text(constraint, "CONSTRAINT_NAME")] = &constraint;
        for (const Record& column : schema.constraintColumns)
            constraintColumns_[text(column, "CONSTRAINT_NAME")].push_back(
                text(column, "COLUMN_NAME"));
        tables_.insert(schema.tables.begin(), schema.tables.end());
        for (const auto& [table, rows] : schema.rows) {
            const std::vector<Record>& columns = columnsOf(table);
            std::vector<Record>& records = rows_[table];
            for (const upgrade::Row& row : rows) {
                Record record;
                for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
                    record[text(columns[i], "COLUMN_NAME")] = row[i];
                records.push_back(std::move(record));
            }
        }
    }

    Drift run() {
        std::set<std::string> known = {target_.deviceTypeTable, target_.taskTypeTable};
        std::set<std::string> knownKeys;
        for (const TargetTable& table : target_.tables) {
            known.insert(table.name);
            for (const TargetKey& key : table.keys)
                knownKeys.insert(key.name);
            compareTable(table);
        }
        compareIndexes(known, knownKeys);
        compareSequences();
        compareTriggers();
        compareDeviceTypes();
        compareTaskTypes();
        compareIdentity();
        for (const std::string& table : schema_.tables)
            if (!known.count(table))
                drift_.unknown.push_back("table " + table);
        for (const Record& constraint : schema_.constraints) {
            const std::string type = text(constraint, "CONSTRAINT_TYPE");
            if ((type == "P" || type == "U" || type == "R") &&
                known.count(text(constraint, "TABLE_NAME")) &&
                !knownKeys.count(text(constraint, "CONSTRAINT_NAME")))
                drift_.unknown.push_back("constraint " + text(constraint, "CONSTRAINT_NAME"));
        }
        return std::move(drift_);
    }

private:
    void differ(std::string object, std::string expected, std::string found) {
        if (expected != found)
            drift_.differences.push_back(
                {std::move(object), std::move(expected), std::move(found)});
    }

    const std::vector<Record>& columnsOf(const std::string& table) const {
        static const std::vector<Record> none;
        const auto found = schema_.columns.find(table);
        return found == schema_.columns.end() ? none : found->second;
    }

    void compareTable(const TargetTable& table) {
        if (!tables_.count(table.name)) {
            differ("table " + table.name, "exists", "missing");
            return;
        }
        std::map<std::string, const Record*> columns;
        std::vector<std::string> actualOrder;
        for (const Record& column : columnsOf(table.name))
            columns[text(column, "COLUMN_NAME")] = &column;
        std::set<std::string> targetNames;
        std::vector<std::string> expectedOrder;
        for (const TargetColumn& column : table.columns) {
            targetNames.insert(column.name);
            const auto found = columns.find(column.name);
            const std::string object = "column " + table.name + "." + column.name;
            if (found == columns.end()) {
                differ(object, describe(column), "missing");
                continue;
            }
            expectedOrder.push_back(column.name);
            differ(object, describe(column), describe(*found->second, column.typeOnly));
        }
        for (const Record& column : columnsOf(table.name)) {
            const std::string name = text(column, "COLUMN_NAME");
            if (targetNames.count(name))
                actualOrder.push_back(name);
            else
                drift_.unknown.push_back("column " + table.name + "." + name);
        }
        // Only a table the upgrade creates has an order of its own.
        if (table.created)
            differ("column order of " + table.name, joined(expectedOrder), joined(actualOrder));
        for (const TargetKey& key : table.keys)
            compareKey(key, table.name);
    }

    void compareKey(const TargetKey& key, const std::string& table) {
        const auto found = constraints_.find(key.name);
        const std::string object = "constraint " + key.name;
        if (found == constraints_.end()) {
            differ(object, describe(key, table), "missing");
            return;
        }
        const Record& constraint = *found->second;
        const std::string type = text(constraint, "CONSTRAINT_TYPE");
        const std::string kind = type == "P"   ? "PRIMARY KEY "
                                 : type == "R" ? "FOREIGN KEY "
                                 : type == "U" ? "UNIQUE "
                                               : "CHECK ";
        std::string actual = kind + text(constraint, "TABLE_NAME") + "(" +
                             joined(constraintColumns_[key.name]) + ")";
        if (type == "R") {
            const auto parent = constraints_.find(text(constraint, "R_CONSTRAINT_NAME"));
            actual += " REFERENCES " + (parent == constraints_.end()
                                            ? text(constraint, "R_OWNER") + "." +
                                                  text(constraint, "R_CONSTRAINT_NAME")
                                            : text(*parent->second, "TABLE_NAME"));
        }
        differ(object, describe(key, table), actual);
    }

    void compareIndexes(const std::set<std::string>& knownTables,
                        const std::set<std::string>& knownKeys) {
        std::map<std::string, std::map<int, std::string>> parts;
        for (const Record& part : schema_.indexColumns)
            parts[text(part, "INDEX_NAME")][std::stoi(text(part, "COLUMN_POSITION"))] =
                text(part, "COLUMN_NAME") + (text(part, "DESCEND") == "DESC" ? " DESC" : "");
        for (const Record& part : schema_.indexExpressions)
            parts[text(part, "INDEX_NAME")][std::stoi(text(part, "COLUMN_POSITION"))] =
                singleSpaced(text(part, "COLUMN_EXPRESSION"));
        std::map<std::string, std::string> indexes;
        for (const Record& index : schema_.indexes) {
            const std::string name = text(index, "INDEX_NAME");
            std::vector<std::string> ordered;
            for (const auto& [position, part] : parts[name])
                ordered.push_back(part);
            indexes[name] = (text(index, "UNIQUENESS") == "UNIQUE" ? "UNIQUE INDEX " : "INDEX ") +
                            text(index, "TABLE_NAME") + "(" + joined(ordered) + ")";
            if (!knownKeys.count(name) && knownTables.count(text(index, "TABLE_NAME")) &&
                std::none_of(target_.indexes.begin(), target_.indexes.end(),
                             [&](const TargetIndex& known) { return known.name == name; }) &&
                !keyIndex(name))
                drift_.unknown.push_back("index " + name);
        }
        for (const TargetIndex& index : target_.indexes) {
            const auto found = indexes.find(index.name);
            differ("index " + index.name,
                   (index.unique ? "UNIQUE INDEX " : "INDEX ") + index.table + "(" +
                       joined(index.parts) + ")",
                   found == indexes.end() ? "missing" : found->second);
        }
    }

    bool keyIndex(const std::string& name) const {
        return std::any_of(schema_.constraints.begin(), schema_.constraints.end(),
                           [&](const Record& key) { return text(key, "INDEX_NAME") == name; });
    }

    void compareSequences() {
        std::set<std::string> present;
        for (const Record& sequence : schema_.sequences)
            present.insert(text(sequence, "SEQUENCE_NAME"));
        for (const std::string& sequence : target_.sequences)
            differ("sequence " + sequence, "exists",
                   present.count(sequence) ? "exists" : "missing");
        for (const std::string& sequence : present)
            if (std::find(target_.sequences.begin(), target_.sequences.end(), sequence) ==
                target_.sequences.end())
                drift_.unknown.push_back("sequence " + sequence);
    }

    void compareTriggers() {
        std::map<std::string, std::string> present;
        for (const Record& trigger : schema_.triggers)
            present[text(trigger, "TRIGGER_NAME")] =
                singleSpaced(text(trigger, "DESCRIPTION") + " " + text(trigger, "TRIGGER_BODY"));
        for (const TargetTrigger& trigger : target_.triggers) {
            const auto found = present.find(trigger.name);
            differ("trigger " + trigger.name, singleSpaced(trigger.text),
                   found == present.end() ? "missing" : found->second);
            present.erase(trigger.name);
        }
        for (const auto& [name, body] : present)
            drift_.unknown.push_back("trigger " + name);
    }

    // The rows of a reference table by their TYPE_ID; nullopt when the table is missing.
    std::optional<std::map<std::string, const Record*>> rowsById(const std::string& table) const {
        const auto rows = rows_.find(table);
        if (rows == rows_.end())
            return std::nullopt;
        std::map<std::string, const Record*> byId;
        for (const Record& row : rows->second)
            byId[text(row, "TYPE_ID")] = &row;
        return byId;
    }

    void compareDeviceTypes() {
        auto rows = rowsById(target_.deviceTypeTable);
        if (!rows) {
            differ("table " + target_.deviceTypeTable, "exists", "missing");
            return;
        }
        for (const TargetDeviceType& type : target_.deviceTypes) {
            const std::string id = std::to_string(type.id);
            const std::string expected = deviceType(type.name, std::to_string(type.possibility));
            const auto found = rows->find(id);
            if (found != rows->end())
                differ(
                    "device type " + id, expected,
                    deviceType(text(*found->second, "NAME"), text(*found->second, "POSSIBILITY")));
            else if (type.required)
                differ("device type " + id, expected, "missing");
            rows->erase(id);
        }
        for (const auto& [id, row] : *rows)
            differ("device type " + id, "none",
                   deviceType(text(*row, "NAME"), text(*row, "POSSIBILITY")));
    }

    void compareTaskTypes() {
        auto rows = rowsById(target_.taskTypeTable);
        if (!rows) {
            differ("table " + target_.taskTypeTable, "exists", "missing");
            return;
        }
        for (const TargetTaskType& type : target_.taskTypes) {
            const std::string id = std::to_string(type.id);
            const auto found = rows->find(id);
            differ("task type " + id, type.name,
                   found == rows->end() ? "missing" : text(*found->second, "NAME"));
            rows->erase(id);
        }
        for (const auto& [id, row] : *rows)
            differ("task type " + id, "none", text(*row, "NAME"));
    }

    void compareIdentity() {
        const auto rows = rows_.find(target_.identityTable);
        if (rows == rows_.end())
            return; // the missing table is told with the tables
        const std::string expected = "one row, version " + target_.version;
        const std::vector<Record>& identity = rows->second;
        differ("identity row of " + target_.identityTable, expected,
               identity.empty()       ? "no row"
               : identity.size() == 1 ? "one row, version " + text(identity.front(), "VERSION")
                                      : std::to_string(identity.size()) + " rows");
    }

    const upgrade::SchemaSnapshot& schema_;
    const TargetSchema& target_;
    std::map<std::string, const Record*> constraints_;
    std::map<std::string, std::vector<std::string>> constraintColumns_;
    std::set<std::string> tables_;
    std::map<std::string, std::vector<Record>> rows_; // the reference rows by column name
    Drift drift_;
};

} // namespace

Drift compare(const upgrade::SchemaSnapshot& schema, const TargetSchema& target) {
    return Comparison(schema, target).run();
}

} // namespace dbupdate::schema
