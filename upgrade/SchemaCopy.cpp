// The connected schema as the dictionary shows it, read with a fixed number of SELECT
// statements, and rebuilt in an empty schema so that a plan can run the upgrade there.
#include "SchemaCopy.h"

#include "DatabaseError.h"
#include "SqlQuoting.h"
#include "TextWords.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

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

// The trigger's header naming its table as the dictionary now names it: the header keeps the
// name written when it was made, also after the table was renamed.
std::string headerOnTable(const std::string& description, const std::string& table) {
    auto wordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
    };
    // The end of the name that starts at `at`: a quoted or plain part, then ".part" again.
    auto nameEnd = [&](std::size_t at) {
        for (;;) {
            if (at < description.size() && description[at] == '"') {
                const auto close = description.find('"', at + 1);
                at = close == std::string::npos ? description.size() : close + 1;
            } else {
                while (at < description.size() && wordChar(description[at]))
                    ++at;
            }
            if (at >= description.size() || description[at] != '.')
                return at;
            ++at;
        }
    };
    for (std::size_t at = nameEnd(0); at < description.size();) {
        if (description[at] == '"' || wordChar(description[at])) {
            const std::size_t end = nameEnd(at);
            std::string word = description.substr(at, end - at);
            for (char& c : word)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            if (word == "ON") {
                std::size_t name = end;
                while (name < description.size() &&
                       (description[name] == ' ' || description[name] == '\t' ||
                        description[name] == '\n' || description[name] == '\r'))
                    ++name;
                return description.substr(0, name) + quotedName(table) +
                       description.substr(nameEnd(name));
            }
            at = end;
        } else {
            ++at;
        }
    }
    return description;
}

std::string triggerText(const Record& trigger) {
    return text(trigger, "DESCRIPTION") + " " + text(trigger, "TRIGGER_BODY");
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

// How a constraint holds: over every row, over the rows written from now on only (ENABLE
// NOVALIDATE), not at all (DISABLE), or kept by refusing every change of the table (DISABLE
// VALIDATE).
enum class Enforcement { AllRows, NewRows, Off, Frozen };

Enforcement enforcementOf(const Record& constraint) {
    const bool validated = text(constraint, "VALIDATED") != "NOT VALIDATED";
    if (text(constraint, "STATUS") == "DISABLED")
        return validated ? Enforcement::Frozen : Enforcement::Off;
    return validated ? Enforcement::AllRows : Enforcement::NewRows;
}

// Whether the constraint itself refuses the rows that break it.
bool enforced(Enforcement enforcement) {
    return enforcement == Enforcement::AllRows || enforcement == Enforcement::NewRows;
}

// The state a constraint created disabled takes once the rows the copy holds are in.
std::optional<std::string> stateAfterRows(Enforcement enforcement) {
    if (enforcement == Enforcement::NewRows)
        return "ENABLE NOVALIDATE";
    if (enforcement == Enforcement::Frozen)
        return "DISABLE VALIDATE";
    return std::nullopt;
}

// The clause that gives a constraint added over rows its state.
std::string stateClause(Enforcement enforcement) {
    switch (enforcement) {
    case Enforcement::Off:
        return " DISABLE";
    case Enforcement::NewRows:
        return " ENABLE NOVALIDATE";
    case Enforcement::Frozen:
        return " DISABLE VALIDATE";
    case Enforcement::AllRows:
        break;
    }
    return "";
}

struct Key {
    std::string name;
    std::string type; // P, U, R
    std::string table;
    std::vector<std::string> columns;
    std::string referencedKey;
    std::string referencedOwner;
    Enforcement enforcement = Enforcement::AllRows;
    std::string deleteRule; // of a foreign key: CASCADE, SET NULL, NO ACTION
};

struct Check {
    std::string table;
    std::string condition;
    Enforcement enforcement = Enforcement::AllRows;
};

struct NotNull {
    std::string name;
    Enforcement enforcement = Enforcement::AllRows;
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
    // Every view is copied, as its name can meet one the run creates, and it is valid only
    // over what it reads.
    std::set<std::string> viewWords;
    for (const Record& view : snapshot.views)
        viewWords.merge(namesMentioned(text(view, "TEXT")));
    for (const std::string& table : snapshot.tables)
        if (viewWords.count(table))
            tables.insert(table);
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
    std::map<std::string, Check> checks;
    for (const Record& constraint : snapshot.constraints)
        if (const std::string type = text(constraint, "CONSTRAINT_TYPE"); type == "C") {
            checks[text(constraint, "CONSTRAINT_NAME")] =
                Check{text(constraint, "TABLE_NAME"), text(constraint, "SEARCH_CONDITION"),
                      enforcementOf(constraint)};
        } else if (type == "P" || type == "U" || type == "R") {
            const std::string name = text(constraint, "CONSTRAINT_NAME");
            keys[name] = Key{name,
                             type,
                             text(constraint, "TABLE_NAME"),
                             {},
                             text(constraint, "R_CONSTRAINT_NAME"),
                             text(constraint, "R_OWNER"),
                             enforcementOf(constraint),
                             text(constraint, "DELETE_RULE")};
            if (auto index = value(constraint, "INDEX_NAME"))
                keyIndexes.insert(*index);
        }
    // A NOT NULL constraint keeps its name: the copy then generates none while it is built,
    // and a name it generates later never meets one it has still to write.
    std::map<std::pair<std::string, std::string>, NotNull> notNulls;
    for (const Record& keyColumn : snapshot.constraintColumns) {
        const std::string name = text(keyColumn, "CONSTRAINT_NAME");
        const std::string column = text(keyColumn, "COLUMN_NAME");
        if (auto key = keys.find(name); key != keys.end())
            key->second.columns.push_back(column);
        else if (auto check = checks.find(name);
                 check != checks.end() &&
                 check->second.condition == quotedName(column) + " IS NOT NULL") {
            notNulls[{text(keyColumn, "TABLE_NAME"), column}] = {name, check->second.enforcement};
            checks.erase(check);
        }
    }

    // An enforced primary key makes its columns NOT NULL without a constraint of their own.
    std::set<std::pair<std::string, std::string>> primaryKeyColumns;
    for (const auto& [name, key] : keys)
        if (key.type == "P" && enforced(key.enforcement))
            for (const std::string& column : key.columns)
                primaryKeyColumns.insert({key.table, column});
    // Constraints that hold for new rows only, or that freeze their table, are made disabled,
    // and given their state once the rows the copy holds are in.
    std::vector<std::array<std::string, 3>> statesAfterRows; // table, constraint, state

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
            const auto notNull = notNulls.find({table, name});
            const bool nullable = text(column, "NULLABLE") != "N";
            // A disabled NOT NULL leaves the column nullable; it keeps its name all the same.
            if (notNull != notNulls.end() && (nullable ? !enforced(notNull->second.enforcement)
                                                       : !primaryKeyColumns.count({table, name}))) {
                definition += " CONSTRAINT " + quotedName(notNull->second.name) + " NOT NULL";
                if (notNull->second.enforcement != Enforcement::AllRows)
                    definition += " DISABLE";
                if (const auto state = stateAfterRows(notNull->second.enforcement))
                    statesAfterRows.push_back({table, notNull->second.name, *state});
            } else if (!nullable && !primaryKeyColumns.count({table, name})) {
                definition += " NOT NULL";
            }
        }
        for (const auto& [name, key] : keys)
            if (key.table == table && key.type != "R") {
                definition += ",CONSTRAINT " + quotedName(name) +
                              (key.type == "P" ? " PRIMARY KEY (" : " UNIQUE (") +
                              nameList(key.columns) + ")";
                if (key.enforcement != Enforcement::AllRows)
                    definition += " DISABLE";
                if (const auto state = stateAfterRows(key.enforcement))
                    statesAfterRows.push_back({table, name, *state});
            }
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

    for (const auto& [table, constraint, state] : statesAfterRows)
        copy.add("ALTER TABLE " + quotedName(table) + " MODIFY CONSTRAINT " +
                     quotedName(constraint) + " " + state,
                 "", true);

    for (const auto& [name, key] : keys) {
        if (!tableSet.count(key.table))
            continue;
        auto parent = keys.find(key.referencedKey);
        // A key of another schema is not in the copy; nor is its reference.
        if (key.type != "R" || key.referencedOwner != copy.user_ || parent == keys.end())
            continue;
        // The copy holds the rows of a few tables only: a key from one of them into a table
        // it leaves empty has no parent rows, and is left out. One that checks new rows only
        // would take the old ones, and refuse the run's.
        const bool parentRowsLeftOut =
            snapshot.rows.count(key.table) && !snapshot.rows.count(parent->second.table);
        if (parentRowsLeftOut && key.enforcement == Enforcement::NewRows)
            continue;
        std::string sql = "ALTER TABLE " + quotedName(key.table) + " ADD CONSTRAINT " +
                          quotedName(name) + " FOREIGN KEY (" + nameList(key.columns) +
                          ") REFERENCES " + quotedName(parent->second.table) + "(" +
                          nameList(parent->second.columns) + ")";
        if (key.deleteRule == "CASCADE" || key.deleteRule == "SET NULL")
            sql += " ON DELETE " + key.deleteRule;
        copy.add(sql + stateClause(key.enforcement), "", parentRowsLeftOut);
    }

    // Other checks, over the rows the copy holds; one the engine cannot read is left out.
    for (const auto& [name, check] : checks)
        if (tableSet.count(check.table))
            copy.add("ALTER TABLE " + quotedName(check.table) + " ADD CONSTRAINT " +
                         quotedName(name) + " CHECK (" + check.condition + ")" +
                         stateClause(check.enforcement),
                     "", true);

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

    // A trigger of the copy compiles only when the sequences it draws from are there too.
    std::set<std::string> triggerWords;
    for (const Record& trigger : snapshot.triggers)
        if (tableSet.count(text(trigger, "TABLE_NAME")))
            triggerWords.merge(namesMentioned(triggerText(trigger)));
    std::map<std::string, std::string> sequenceStatements; // by name
    for (const Record& sequence : snapshot.sequences) {
        if (namesInUse && !namesInUse->count(text(sequence, "SEQUENCE_NAME")) &&
            !triggerWords.count(text(sequence, "SEQUENCE_NAME")))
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
        sequenceStatements[text(sequence, "SEQUENCE_NAME")] = sql;
    }

    for (const Record& trigger : snapshot.triggers)
        if (tableSet.count(text(trigger, "TABLE_NAME")))
            copy.add("CREATE OR REPLACE TRIGGER " +
                         headerOnTable(text(trigger, "DESCRIPTION"), text(trigger, "TABLE_NAME")) +
                         "\n" + text(trigger, "TRIGGER_BODY"),
                     "", true);
    // A trigger the server holds invalid (a column it names went or was renamed, a sequence
    // it draws from was dropped) compiles again only when it next fires, and a run that never
    // fires it names it at the end. The copy's is made invalid the same way: each column of
    // its table its text names is renamed away and back, and each sequence it names dropped
    // and made again; what a valid trigger names is left alone.
    for (const Record& trigger : snapshot.triggers) {
        const std::string table = text(trigger, "TABLE_NAME");
        if (!tableSet.count(table) || text(trigger, "STATUS") != "INVALID")
            continue;
        const std::set<std::string> named = namesMentioned(triggerText(trigger));
        auto namedByValid = [&](const std::string& name, bool ofTable) {
            return std::any_of(snapshot.triggers.begin(), snapshot.triggers.end(),
                               [&](const Record& other) {
                                   return (!ofTable || text(other, "TABLE_NAME") == table) &&
                                          tableSet.count(text(other, "TABLE_NAME")) &&
                                          text(other, "STATUS") != "INVALID" &&
                                          namesWord(triggerText(other), name);
                               });
        };
        if (const auto tableColumns = snapshot.columns.find(table);
            tableColumns != snapshot.columns.end())
            for (const Record& column : tableColumns->second) {
                const std::string name = text(column, "COLUMN_NAME");
                if (!namesWord(triggerText(trigger), name) || namedByValid(name, true))
                    continue;
                const std::string alter = "ALTER TABLE " + quotedName(table) + " RENAME COLUMN ";
                copy.add(alter + quotedName(name) + " TO \"PLAN$RENAMED\"", "", true);
                copy.add(alter + "\"PLAN$RENAMED\" TO " + quotedName(name), "", true);
            }
        for (const auto& [sequence, sql] : sequenceStatements)
            if (named.count(sequence) && !namedByValid(sequence, false)) {
                copy.add("DROP SEQUENCE " + quotedName(sequence), "", true);
                copy.add(sql, "CREATE SEQUENCE " + quotedName(sequence));
            }
    }

    copy.addViews(snapshot);
    return copy;
}

void SchemaCopy::addViews(const SchemaSnapshot& snapshot) {
    std::set<std::string> viewNames;
    for (const Record& view : snapshot.views)
        viewNames.insert(text(view, "VIEW_NAME"));
    // A view goes after the views its text names; views that name each other, in any order.
    std::vector<const Record*> ordered;
    std::set<std::string> placed;
    std::vector<const Record*> waiting;
    for (const Record& view : snapshot.views)
        waiting.push_back(&view);
    while (!waiting.empty()) {
        std::vector<const Record*> later;
        for (const Record* view : waiting) {
            const std::set<std::string> words = namesMentioned(text(*view, "TEXT"));
            const bool ready = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return !viewNames.count(w) || placed.count(w) || w == text(*view, "VIEW_NAME");
            });
            (ready ? ordered : later).push_back(view);
            if (ready)
                placed.insert(text(*view, "VIEW_NAME"));
        }
        if (later.size() == waiting.size()) {
            ordered.insert(ordered.end(), later.begin(), later.end());
            break;
        }
        waiting = std::move(later);
    }

    // An invalid view is made with FORCE: invalid, with its text and its option's constraint,
    // it binds as soon as a definition lets it, as the database's views do. One the engine
    // cannot make from its text keeps its name and its state: a valid one as a query of no
    // table, an invalid one over a table dropped at once.
    const std::string base = "\"PLAN$VIEW$BASE\"";
    const bool anyInvalid =
        std::any_of(snapshot.views.begin(), snapshot.views.end(),
                    [](const Record& view) { return text(view, "STATUS") == "INVALID"; });
    if (anyInvalid)
        add("CREATE TABLE " + base + "(PLAN$X NUMBER)");
    // A view WITH CHECK OPTION or WITH READ ONLY has its constraint listed under the view's
    // name, as the option it stands for.
    std::map<std::string, std::string> options;
    for (const Record& constraint : snapshot.constraints)
        if (const std::string type = text(constraint, "CONSTRAINT_TYPE");
            type == "V" || type == "O")
            options[text(constraint, "TABLE_NAME")] =
                (type == "V" ? " WITH CHECK OPTION CONSTRAINT " : " WITH READ ONLY CONSTRAINT ") +
                quotedName(text(constraint, "CONSTRAINT_NAME"));
    for (const Record* view : ordered) {
        const std::string name = text(*view, "VIEW_NAME");
        const std::string create = "CREATE VIEW " + quotedName(name) + " AS ";
        // Its columns keep the names the dictionary gives them, which a column list may have set.
        const auto columns = snapshot.viewColumns.find(name);
        const auto option = options.find(name);
        const std::string definition =
            "VIEW " + quotedName(name) +
            (columns == snapshot.viewColumns.end() ? "" : "(" + nameList(columns->second) + ")") +
            " AS " + text(*view, "TEXT") + (option == options.end() ? "" : option->second);
        const bool invalid = text(*view, "STATUS") == "INVALID";
        if (!invalid) {
            add("CREATE " + definition, create + "SELECT 1 AS PLAN$X FROM DUAL");
            continue;
        }
        // The columns the schema lists for it, as a view that was valid once keeps them, are
        // not listed for one made invalid.
        statements_.push_back(
            {"CREATE FORCE " + definition, create + "SELECT PLAN$X FROM " + base, false,
             columns == snapshot.viewColumns.end() ? MadeInvalid::Exactly
                                                   : MadeInvalid::WithoutItsColumns});
    }
    if (anyInvalid)
        add("DROP TABLE " + base);
}

void SchemaCopy::add(std::string sql, std::string fallback, bool optional) {
    statements_.push_back({std::move(sql), std::move(fallback), optional});
}

bool SchemaCopy::rebuildIn(Connection& target) const {
    bool exact = !standInTypes_;
    for (const Statement& statement : statements_) {
        try {
            target.execute(statement.sql);
        } catch (const DatabaseError& error) {
            if (statement.madeInvalid != MadeInvalid::Refused &&
                std::string_view(error.what()).starts_with("ORA-24344")) {
                exact = exact && statement.madeInvalid == MadeInvalid::Exactly;
                continue;
            }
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
