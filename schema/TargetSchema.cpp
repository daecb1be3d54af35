// What a database holds once the whole upgrade has run. The steps' own statements are read
// here rather than written a second time, so a changed step changes what a check expects.
#include "TargetSchema.h"

#include "TableDefinitions.h"
#include "UpgradePlan.h"
#include "common/AsciiCase.h"

#include <QString>
#include <algorithm>
#include <stdexcept>

namespace dbupdate::schema {

namespace {

// Text of blanks only has no first character to cut from, and substr at npos would throw, so it
// gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Split at `separator` outside parentheses and quotes.
std::vector<std::string> splitTopLevel(const std::string& text, char separator) {
    // "A NUMBER(10,2),B DATE" split at ',' gives two parts, since the inner comma stands at depth
    // 1. A doubled quote inside a literal flips the flag twice and leaves it as it was. An empty
    // part between separators is kept, while an empty one at the end is dropped.
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        if (c == separator && depth == 0 && !quoted) {
            parts.push_back(trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!trimmed(part).empty())
        parts.push_back(trimmed(part));
    return parts;
}

// The text inside the parentheses that open at `open`.
std::string insideParentheses(const std::string& text, std::size_t open) {
    // Nested pairs are counted, so "(A NUMBER(38))" gives "A NUMBER(38)". When the caller's find
    // met no parenthesis, `open` is npos, the loop does not run and the throw below reports it.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return text.substr(open + 1, i - open - 1);
    }
    throw std::logic_error("unbalanced parentheses in " + text);
}

// "NUMBER (38)" -> "NUMBER(38)": a type as the dictionary gives it back.
std::string normalType(const std::string& type) {
    // "number ( 38 )" becomes "NUMBER(38)": a blank after "(" is skipped, and one already copied
    // is taken back when a parenthesis or comma follows. A blank after a comma stays.
    std::string normal;
    for (char c : upperAscii(trimmed(type))) {
        if (c == ' ' && (normal.empty() || normal.back() == ' ' || normal.back() == '('))
            continue;
        if ((c == '(' || c == ')' || c == ',') && !normal.empty() && normal.back() == ' ')
            normal.pop_back();
        normal += c;
    }
    return normal;
}

// "ACCOUNT_STATE NUMBER(38) DEFAULT 0 NOT NULL".
TargetColumn parseColumn(const std::string& definition) {
    // A blank must separate the name from the type. NOT NULL is cut off first, or it would end up
    // in the default: "NUMBER(38) DEFAULT 0 NOT NULL" loses its last 8 characters, then " DEFAULT
    // " (9 characters) splits the rest into type "NUMBER(38)" and default "0". Offsets found in
    // the upper-case copy are used on the original, so both must have the same length.
    const std::string text = trimmed(definition);
    const auto space = text.find(' ');
    TargetColumn column;
    column.name = upperAscii(text.substr(0, space));
    std::string rest = trimmed(text.substr(space + 1));
    const std::string upper = upperAscii(rest);
    if (upper.ends_with("NOT NULL")) {
        column.nullable = false;
        rest = trimmed(rest.substr(0, rest.size() - 8));
    }
    if (const auto at = upperAscii(rest).find(" DEFAULT "); at != std::string::npos) {
        column.defaultText = trimmed(rest.substr(at + 9));
        rest = rest.substr(0, at);
    }
    column.type = normalType(rest);
    return column;
}

// Upper case lets these names match the column names from parseColumn, which build() compares
// exactly.
std::vector<std::string> nameList(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& name : splitTopLevel(text, ','))
        names.push_back(upperAscii(name));
    return names;
}

// What an ALTER TABLE of a step does: its table, and the columns or key it adds or changes.
struct Alteration {
    std::string table;
    bool modify = false;
    std::vector<TargetColumn> columns;
    std::optional<TargetKey> key;
};

// Takes only ADD and MODIFY and throws std::logic_error for any other text, so a step whose ALTER
// has another form stops the target from being built instead of being left out silently.
Alteration parseAlter(const std::string& sql) {
    const std::string text = trimmed(sql);
    const std::string upper = upperAscii(text);
    const std::string start = "ALTER TABLE ";
    const auto nameEnd = upper.find(' ', start.size());
    if (!upper.starts_with(start) || nameEnd == std::string::npos)
        throw std::logic_error("not an ALTER TABLE: " + sql);
    Alteration alteration;
    alteration.table = upper.substr(start.size(), nameEnd - start.size());
    // The verb may be followed by its parenthesis without a blank: "ADD(POWER_ FLOAT(48))".
    std::string body = trimmed(text.substr(nameEnd));
    const std::string verb = upperAscii(body.substr(0, body.find_first_of(" (")));
    if (verb != "ADD" && verb != "MODIFY")
        throw std::logic_error("not an ADD or MODIFY: " + sql);
    alteration.modify = verb == "MODIFY";
    body = body.substr(verb.size());
    body = trimmed(body);
    // Splitting at blanks gives "CONSTRAINT", the name, "PRIMARY", "KEY" and the column list, so
    // parts 1 and 2 hold the name and the kind. A key statement returns here with no columns, and
    // its referenced table stays empty.
    if (upperAscii(body).starts_with("CONSTRAINT ")) {
        const std::vector<std::string> parts = splitTopLevel(body, ' ');
        alteration.key = TargetKey{upperAscii(parts.at(1)),
                                   upperAscii(parts.at(2)) == "PRIMARY",
                                   nameList(insideParentheses(body, body.find('('))),
                                   {}};
        return alteration;
    }
    // The outer parentheses are optional; without them the body is already the bare definition
    // list.
    if (body.starts_with("("))
        body = insideParentheses(body, 0);
    for (const std::string& definition : splitTopLevel(body, ','))
        alteration.columns.push_back(parseColumn(definition));
    return alteration;
}

// "UPDATE type_unit SET name = 'X' WHERE type_id = N": the id and the name it sets.
std::optional<std::pair<std::int32_t, std::string>> parseTypeRename(const std::string& sql) {
    // Matches the text typeRenames writes. The name lies between the first two quotes, so it must
    // hold none itself, and the id follows the last '='. Any other statement gives nullopt, which
    // callers take as no rename.
    if (!upperAscii(sql).starts_with("UPDATE TYPE_UNIT SET NAME = '"))
        return std::nullopt;
    const auto open = sql.find('\'');
    const auto close = sql.find('\'', open + 1);
    const auto equals = sql.rfind('=');
    return std::pair{std::stoi(sql.substr(equals + 1)), sql.substr(open + 1, close - open - 1)};
}

class Builder {
public:
    // Steps are replayed in run order because later ones change what earlier ones left. Every
    // alternative of upgrade::Step needs an add() overload for the visit. The primary key pass
    // waits until the end, when keys have been replaced and columns added again.
    TargetSchema build() {
        for (const upgrade::Step& step : mainSequence())
            std::visit([this](const auto& record) { add(record); }, step);
        for (const StepGroup& group : stepGroups())
            for (const upgrade::Step& step : group.steps)
                std::visit([this](const auto& record) { add(record); }, step);
        // A primary key makes its columns NOT NULL.
        for (TargetTable& table : target_.tables)
            for (const TargetKey& key : table.keys)
                if (key.primary)
                    for (TargetColumn& column : table.columns)
                        if (std::count(key.columns.begin(), key.columns.end(), column.name))
                            column.nullable = false;
        // This empties the member, so a Builder is good for one build() only.
        return std::move(target_);
    }

private:
    // A table first met in an ALTER is entered with created = false. The reference points into a
    // vector and is lost once another table is added, so callers must not hold it across a second
    // lookup.
    TargetTable& tableNamed(const std::string& name) {
        for (TargetTable& table : target_.tables)
            if (table.name == name)
                return table;
        target_.tables.push_back({name, false, {}, {}});
        return target_.tables.back();
    }

    // Columns and keys are appended without looking for existing ones, so a table should be
    // created by one step only. Name and type are joined again so that parseColumn can separate
    // the default and NOT NULL.
    void created(const TableDefinition& definition) {
        TargetTable& table = tableNamed(definition.name);
        table.created = true;
        for (const ColumnDefinition& column : definition.columns)
            table.columns.push_back(parseColumn(column.name + " " + column.type));
        for (const Constraint& constraint : definition.constraints)
            if (const auto* key = std::get_if<PrimaryKey>(&constraint))
                table.keys.push_back({key->name, true, key->columns, {}});
            else if (const auto* key = std::get_if<ForeignKey>(&constraint))
                table.keys.push_back({key->name, false, key->columns, key->referencedTable});
    }

    // A column added again (a type correction) moves to the end, as on the server.
    void apply(const Alteration& alteration) {
        TargetTable& table = tableNamed(alteration.table);
        // MODIFY of a known column replaces its type and keeps its default and nullability. MODIFY
        // of an unknown one adds it marked typeOnly, since the statement tells nothing but the
        // type. ADD puts the column last, after removing one of the same name.
        for (const TargetColumn& column : alteration.columns) {
            auto existing = std::find_if(table.columns.begin(), table.columns.end(),
                                         [&](const auto& c) { return c.name == column.name; });
            if (alteration.modify && existing != table.columns.end()) {
                existing->type = column.type;
                continue;
            }
            if (existing != table.columns.end())
                table.columns.erase(existing);
            table.columns.push_back(column);
            table.columns.back().typeOnly = alteration.modify;
        }
        // A key of the same name is replaced, so PK_JOURNAL_COLLAPSE ends with its four new
        // columns and is not listed twice. The comparison is exact and parseAlter upper-cases its
        // side, so the table definitions must hold key names in upper case.
        if (alteration.key) {
            std::erase_if(table.keys,
                          [&](const auto& key) { return key.name == alteration.key->name; });
            table.keys.push_back(*alteration.key);
        }
    }

    // Null means the type has not been met yet. The pointer goes stale when a device type is
    // appended.
    TargetDeviceType* deviceType(std::int32_t id) {
        for (TargetDeviceType& type : target_.deviceTypes)
            if (type.id == id)
                return &type;
        return nullptr;
    }

    void add(const upgrade::TableProbe& step) { created(table(step.tableName)); }
    void add(const upgrade::ColumnProbe& step) { apply(parseAlter(step.changeSql)); }
    void add(const upgrade::ColumnLength& step) { apply(parseAlter(step.changeSql)); }
    void add(const upgrade::KeyChange& step) { apply(parseAlter(step.addConstraintSql)); }
    void add(const upgrade::ColumnTypeCorrection& step) {
        // The temporary column ends under the column's name, last: its type is the final one.
        Alteration alteration = parseAlter(step.addTempSql);
        // For a temporary POWER_ that replaces POWER, the parsed column is renamed to POWER, and
        // apply() then drops the old entry and appends this one. The step's names must be upper
        // case to match the parsed ones.
        if (alteration.columns.size() == 1 &&
            alteration.columns.front().name == step.tempColumnName) {
            alteration.columns.front().name = step.columnName;
            apply(alteration);
        }
    }
    // A check sets name and possibility but does not itself demand the row: `required` is kept as
    // it was, or starts false.
    void add(const upgrade::CheckPossibility& step) {
        if (TargetDeviceType* type = deviceType(step.typeId))
            *type = {step.typeId, step.typeName, step.possibility, type->required};
        else
            target_.deviceTypes.push_back({step.typeId, step.typeName, step.possibility, false});
    }
    void add(const upgrade::CreateType& step) {
        // A row a check has already named stays as the check left it.
        if (TargetDeviceType* type = deviceType(step.typeId))
            type->required = true;
        else
            target_.deviceTypes.push_back({step.typeId, step.typeName, step.possibility, true});
    }
    // The whole list is replaced, so the last such step decides. The names run parallel to typeIds
    // and must be at least as many.
    void add(const upgrade::TaskTypeSync& step) {
        target_.taskTypes.clear();
        for (std::size_t i = 0; i < step.typeIds.size(); ++i)
            target_.taskTypes.push_back({step.typeIds[i], std::string(step.names[i])});
    }
    // The condition is tested against the name the target holds at this point, so the outcome
    // depends on the steps before it. QString is used because its toUpper also covers letters
    // outside ASCII.
    void add(const upgrade::ConditionalRename& step) {
        const auto rename = parseTypeRename(step.changeSql);
        TargetDeviceType* type = rename ? deviceType(rename->first) : nullptr;
        if (type &&
            QString::fromStdString(type->name).toUpper().toStdString() == step.expectedUpperCase)
            type->name = rename->second;
    }
    // The rename applies whatever the current name is, but only to a type already in the target,
    // so it has to follow the step that brings the type in. Statements of other forms change
    // nothing here.
    void add(const upgrade::UnlistedStatement& step) {
        if (const auto rename = parseTypeRename(step.sql))
            if (TargetDeviceType* type = deviceType(rename->first))
                type->name = rename->second;
    }
    // This table has no record among the table definitions, so its columns are read from the
    // CREATE TABLE text. Every entry in its parentheses is parsed as a column. Index columns keep
    // the case they are written in.
    void add(const upgrade::IdentityRecord& step) {
        TargetTable& table = tableNamed(step.tableName);
        table.created = true;
        const std::string& sql = step.createSql;
        for (const std::string& definition :
             splitTopLevel(insideParentheses(sql, sql.find('(')), ','))
            table.columns.push_back(parseColumn(definition));
        const std::string& index = step.oneRowIndexSql;
        target_.indexes.push_back({step.oneRowIndexName, step.tableName,
                                   upperAscii(index).find(" UNIQUE ") != std::string::npos,
                                   splitTopLevel(insideParentheses(index, index.find('(')), ',')});
        target_.identityTable = step.tableName;
        target_.version = step.version;
    }
    // When the statement opens with the prefix, in any case, the stored text starts at the
    // trigger's name; otherwise it is kept whole.
    void add(const upgrade::AttentionTable& step) {
        created(table(step.tableName));
        target_.sequences.push_back(step.sequenceName);
        const std::string prefix = "CREATE OR REPLACE TRIGGER ";
        const std::string& sql = step.createTriggerSql;
        target_.triggers.push_back(
            {step.triggerName, step.tableName,
             upperAscii(sql).starts_with(prefix) ? sql.substr(prefix.size()) : sql});
    }

    TargetSchema target_;
};

} // namespace

// Built on the first call. If a step cannot be parsed the exception reaches the caller, and the
// next call starts the build again.
const TargetSchema& targetSchema() {
    static const TargetSchema target = Builder().build();
    return target;
}

} // namespace dbupdate::schema
