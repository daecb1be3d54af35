// The connected schema as the dictionary shows it, read with a fixed number of SELECT
// statements, and rebuilt in an empty schema so that a plan can run the upgrade there.
#include "SchemaCopy.h"

#include "DatabaseError.h"
#include "SqlQuoting.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace dbupdate::upgrade {

namespace {

std::string nameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ",") + quotedName(name);
    return list;
}

// Whether `text` holds `word` as a whole identifier, letter case aside.
bool namesWord(const std::string& text, const std::string& word) {
    auto upper = [](std::string value) {
        for (char& c : value)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return value;
    };
    auto identifierChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
    };
    const std::string haystack = upper(text);
    const std::string needle = upper(word);
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        if ((at == 0 || !identifierChar(haystack[at - 1])) &&
            (at + needle.size() == haystack.size() ||
             !identifierChar(haystack[at + needle.size()])))
            return true;
    return false;
}

bool isPositiveNumber(const std::string& number) {
    return !number.empty() && number != "0" &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A type the engine does not hold is carried as one that answers the upgrade's probes the
// same way: its DATA_TYPE is never FLOAT, and a text type keeps its CHAR_LENGTH.
std::string standInType(const Record& column) {
    const std::string length = text(column, "CHAR_LENGTH");
    return isPositiveNumber(length) ? "NVARCHAR2(" + length + ")" : "NUMBER";
}

std::string literal(const Record& column, const std::optional<std::string>& field) {
    if (!field)
        return "NULL";
    const std::string type = text(column, "DATA_TYPE");
    if (type == "NUMBER" || type == "FLOAT")
        return *field;
    // The copy's engine reads a date from text in the form the contract gives it.
    if (type == "DATE")
        return quotedText(*field);
    return "N" + quotedText(*field);
}

// A bound beyond what a 64-bit sequence holds is the server's "no limit".
bool withinSequenceRange(const std::string& number) {
    return number.size() <= 18;
}

struct Key {
    std::string name;
    std::string type; // P, U, R
    std::string table;
    std::vector<std::string> columns;
    std::string referencedKey;
    std::string referencedOwner;
};

} // namespace

SchemaCopy SchemaCopy::read(Connection& database, const std::set<std::string>* namesInUse) {
    return of(SchemaSnapshot::read(database), namesInUse);
}

namespace {

// The tables a run that uses only `namesInUse` can see: those it names, those whose keys,
// indexes or triggers it names, those whose rows the copy holds, those with triggers (a run
// ends by naming the invalid ones), and every table a foreign key ties to one of these.
std::set<std::string> tablesInUse(const SchemaSnapshot& snapshot,
                                  const std::set<std::string>& namesInUse) {
    std::vector<std::string> prefixes; // a word such as UNIT_ATTENTION$ begins a family of names
    for (const std::string& word : namesInUse)
        if (word.size() > 1 && word.back() == '$')
            prefixes.push_back(word);
    auto named = [&](const std::string& name) {
        return namesInUse.count(name) != 0 ||
               std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                   return name.compare(0, prefix.size(), prefix) == 0;
               });
    };
    std::set<std::string> tables;
    for (const std::string& table : snapshot.tables)
        if (named(table) || snapshot.rows.count(table))
            tables.insert(table);
    std::map<std::string, std::string> tableOfKey;
    for (const Record& constraint : snapshot.constraints) {
        tableOfKey[text(constraint, "CONSTRAINT_NAME")] = text(constraint, "TABLE_NAME");
        if (named(text(constraint, "CONSTRAINT_NAME")))
            tables.insert(text(constraint, "TABLE_NAME"));
    }
    for (const Record& index : snapshot.indexes)
        if (named(text(index, "INDEX_NAME")))
            tables.insert(text(index, "TABLE_NAME"));
    for (const Record& trigger : snapshot.triggers)
        tables.insert(text(trigger, "TABLE_NAME"));
    std::vector<std::pair<std::string, std::string>> references; // child, parent
    for (const Record& constraint : snapshot.constraints)
        if (text(constraint, "CONSTRAINT_TYPE") == "R")
            if (auto parent = tableOfKey.find(text(constraint, "R_CONSTRAINT_NAME"));
                parent != tableOfKey.end())
                references.emplace_back(text(constraint, "TABLE_NAME"), parent->second);
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [child, parent] : references)
            if (tables.count(child) != tables.count(parent)) {
                tables.insert(child);
                tables.insert(parent);
                grew = true;
            }
    }
    return tables;
}

} // namespace

SchemaCopy SchemaCopy::of(const SchemaSnapshot& snapshot, const std::set<std::string>* namesInUse) {
    SchemaCopy copy;
    copy.user_ = snapshot.user;
    const std::set<std::string> tableSet =
        namesInUse ? tablesInUse(snapshot, *namesInUse)
                   : std::set<std::string>(snapshot.tables.begin(), snapshot.tables.end());
    std::vector<std::string> tables;
    for (const std::string& table : snapshot.tables)
        if (tableSet.count(table))
            tables.push_back(table);
    auto columns = snapshot.columns;

    std::map<std::string, Key> keys;
    std::set<std::string> keyIndexes;
    std::map<std::string, std::string> checks; // name -> search condition
    for (const Record& constraint : snapshot.constraints)
        if (const std::string type = text(constraint, "CONSTRAINT_TYPE"); type == "C") {
            checks[text(constraint, "CONSTRAINT_NAME")] = text(constraint, "SEARCH_CONDITION");
        } else if (type == "P" || type == "U" || type == "R") {
            const std::string name = text(constraint, "CONSTRAINT_NAME");
            keys[name] = Key{name,
                             type,
                             text(constraint, "TABLE_NAME"),
                             {},
                             text(constraint, "R_CONSTRAINT_NAME"),
                             text(constraint, "R_OWNER")};
            if (auto index = value(constraint, "INDEX_NAME"))
                keyIndexes.insert(*index);
        }
    // A NOT NULL constraint keeps its name: the copy then generates none while it is built,
    // and a name it generates later never meets one it has still to write.
    std::map<std::pair<std::string, std::string>, std::string> notNullNames;
    for (const Record& keyColumn : snapshot.constraintColumns) {
        const std::string name = text(keyColumn, "CONSTRAINT_NAME");
        const std::string column = text(keyColumn, "COLUMN_NAME");
        if (auto key = keys.find(name); key != keys.end())
            key->second.columns.push_back(column);
        else if (auto check = checks.find(name);
                 check != checks.end() && check->second == quotedName(column) + " IS NOT NULL")
            notNullNames[{text(keyColumn, "TABLE_NAME"), column}] = name;
    }

    std::set<std::pair<std::string, std::string>> primaryKeyColumns;
    for (const auto& [name, key] : keys)
        if (key.type == "P")
            for (const std::string& column : key.columns)
                primaryKeyColumns.insert({key.table, column});

    for (const std::string& table : tables) {
        std::string definition;
        for (const Record& column : columns[table]) {
            const std::string name = text(column, "COLUMN_NAME");
            const auto type = declaredType(column);
            copy.standInTypes_ = copy.standInTypes_ || !type;
            definition += (definition.empty() ? "" : ",") + quotedName(name) + " " +
                          type.value_or(standInType(column));
            if (const auto defaultText = value(column, "DATA_DEFAULT"); type && defaultText)
                definition += " DEFAULT " + *defaultText;
            if (text(column, "NULLABLE") == "N" && !primaryKeyColumns.count({table, name})) {
                if (auto notNull = notNullNames.find({table, name}); notNull != notNullNames.end())
                    definition += " CONSTRAINT " + quotedName(notNull->second);
                definition += " NOT NULL";
            }
        }
        for (const auto& [name, key] : keys)
            if (key.table == table && key.type != "R")
                definition += ",CONSTRAINT " + quotedName(name) +
                              (key.type == "P" ? " PRIMARY KEY (" : " UNIQUE (") +
                              nameList(key.columns) + ")";
        copy.add("CREATE TABLE " + quotedName(table) + "(" + definition + ")");
    }

    for (const auto& [table, rows] : snapshot.rows) {
        const std::vector<Record>& tableColumns = columns[table];
        std::vector<std::string> names;
        for (const Record& column : tableColumns)
            names.push_back(text(column, "COLUMN_NAME"));
        for (const Row& row : rows) {
            std::string values;
            for (std::size_t i = 0; i < tableColumns.size(); ++i)
                values += (values.empty() ? "" : ",") +
                          literal(tableColumns[i], i < row.size() ? row[i] : std::nullopt);
            copy.add("INSERT INTO " + quotedName(table) + "(" + nameList(names) + ") VALUES(" +
                     values + ")");
        }
    }

    for (const auto& [name, key] : keys) {
        if (!tableSet.count(key.table))
            continue;
        auto parent = keys.find(key.referencedKey);
        // A key of another schema is not in the copy; nor is its reference.
        if (key.type != "R" || key.referencedOwner != copy.user_ || parent == keys.end())
            continue;
        // The copy holds the rows of a few tables only: a key from one of them into a table
        // it leaves empty has no parent rows, and is left out.
        copy.add("ALTER TABLE " + quotedName(key.table) + " ADD CONSTRAINT " + quotedName(name) +
                     " FOREIGN KEY (" + nameList(key.columns) + ") REFERENCES " +
                     quotedName(parent->second.table) + "(" + nameList(parent->second.columns) +
                     ")",
                 "", snapshot.rows.count(key.table) && !snapshot.rows.count(parent->second.table));
    }

    std::map<std::string, std::map<std::string, std::string>> indexParts; // by position
    for (const Record& part : snapshot.indexColumns)
        indexParts[text(part, "INDEX_NAME")][text(part, "COLUMN_POSITION")] =
            quotedName(text(part, "COLUMN_NAME")) +
            (text(part, "DESCEND") == "DESC" ? " DESC" : "");
    // An expression stands in the place of the hidden column the server made for it.
    for (const Record& part : snapshot.indexExpressions)
        indexParts[text(part, "INDEX_NAME")][text(part, "COLUMN_POSITION")] =
            text(part, "COLUMN_EXPRESSION");
    for (const Record& index : snapshot.indexes) {
        const std::string name = text(index, "INDEX_NAME");
        const std::string table = text(index, "TABLE_NAME");
        if (keyIndexes.count(name) || !tableSet.count(table) || text(index, "INDEX_TYPE") == "LOB")
            continue;
        std::vector<std::pair<int, std::string>> ordered;
        for (const auto& [position, part] : indexParts[name])
            ordered.push_back({std::stoi(position), part});
        std::sort(ordered.begin(), ordered.end());
        std::string parts;
        for (const auto& [position, part] : ordered)
            parts += (parts.empty() ? "" : ",") + part;
        const std::string unique = text(index, "UNIQUENESS") == "UNIQUE" ? "UNIQUE " : "";
        // What the engine cannot index keeps at least its name, for the probes that look
        // an index up by name.
        copy.statements_.push_back(
            {"CREATE " + unique + "INDEX " + quotedName(name) + " ON " + quotedName(table) + "(" +
                 parts + ")",
             "CREATE INDEX " + quotedName(name) + " ON " + quotedName(table) + "('1')"});
    }

    for (const Record& sequence : snapshot.sequences) {
        if (namesInUse && !namesInUse->count(text(sequence, "SEQUENCE_NAME")))
            continue;
        const std::string name = quotedName(text(sequence, "SEQUENCE_NAME"));
        std::string sql = "CREATE SEQUENCE " + name + " START WITH " +
                          text(sequence, "LAST_NUMBER") + " INCREMENT BY " +
                          text(sequence, "INCREMENT_BY");
        if (const std::string minimum = text(sequence, "MIN_VALUE"); withinSequenceRange(minimum))
            sql += " MINVALUE " + minimum;
        if (const std::string maximum = text(sequence, "MAX_VALUE"); withinSequenceRange(maximum))
            sql += " MAXVALUE " + maximum;
        const std::string cache = text(sequence, "CACHE_SIZE");
        sql += isPositiveNumber(cache) && cache != "1" ? " CACHE " + cache : " NOCACHE";
        sql += text(sequence, "CYCLE_FLAG") == "Y" ? " CYCLE" : " NOCYCLE";
        sql += text(sequence, "ORDER_FLAG") == "Y" ? " ORDER" : " NOORDER";
        copy.add(sql, "CREATE SEQUENCE " + name);
    }

    for (const Record& trigger : snapshot.triggers)
        if (tableSet.count(text(trigger, "TABLE_NAME")))
            copy.add("CREATE OR REPLACE TRIGGER " + text(trigger, "DESCRIPTION") + "\n" +
                         text(trigger, "TRIGGER_BODY"),
                     "", true);
    // A trigger the server holds invalid (a column it names went or was renamed) compiles
    // again only when it next fires, and a run that never fires it names it at the end. The
    // copy's is made invalid the same way: each column its text names, and no valid
    // trigger's, is renamed away and back.
    for (const Record& trigger : snapshot.triggers) {
        const std::string table = text(trigger, "TABLE_NAME");
        if (!tableSet.count(table) || text(trigger, "STATUS") != "INVALID")
            continue;
        const std::string source =
            text(trigger, "DESCRIPTION") + " " + text(trigger, "TRIGGER_BODY");
        const auto tableColumns = snapshot.columns.find(table);
        if (tableColumns == snapshot.columns.end())
            continue;
        for (const Record& column : tableColumns->second) {
            const std::string name = text(column, "COLUMN_NAME");
            if (!namesWord(source, name))
                continue;
            const bool namedByValid = std::any_of(
                snapshot.triggers.begin(), snapshot.triggers.end(), [&](const Record& other) {
                    return text(other, "TABLE_NAME") == table &&
                           text(other, "STATUS") != "INVALID" &&
                           namesWord(text(other, "DESCRIPTION") + " " + text(other, "TRIGGER_BODY"),
                                     name);
                });
            if (namedByValid)
                continue;
            const std::string alter = "ALTER TABLE " + quotedName(table) + " RENAME COLUMN ";
            copy.add(alter + quotedName(name) + " TO \"PLAN$RENAMED\"", "", true);
            copy.add(alter + "\"PLAN$RENAMED\" TO " + quotedName(name), "", true);
        }
    }
    return copy;
}

void SchemaCopy::add(std::string sql, std::string fallback, bool optional) {
    statements_.push_back({std::move(sql), std::move(fallback), optional});
}

bool SchemaCopy::rebuildIn(Connection& target) const {
    bool exact = !standInTypes_;
    for (const Statement& statement : statements_) {
        try {
            target.execute(statement.sql);
        } catch (const DatabaseError&) {
            exact = false;
            if (!statement.fallback.empty())
                target.execute(statement.fallback);
            else if (!statement.optional)
                throw;
        }
    }
    return exact;
}

} // namespace dbupdate::upgrade
