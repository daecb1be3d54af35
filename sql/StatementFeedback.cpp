// The line the console shows after a statement that succeeded: "1 row created.", "Table created."
#include "StatementFeedback.h"

#include "StatementWords.h"

#include <cctype>
#include <map>

namespace dbupdate::sql {

namespace {

std::string rowCount(std::int64_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row " : " rows ");
}

bool shownRows(std::int64_t rows, int threshold) {
    return threshold > 0 && (rows == 0 || rows >= threshold);
}

// "TABLE" as "Table", "PACKAGE BODY" as "Package body".
std::string objectName(const std::vector<std::string>& words, std::size_t at) {
    if (at >= words.size())
        return "Statement";
    std::string name = words[at];
    if (name == "PACKAGE" && at + 1 < words.size() && words[at + 1] == "BODY")
        name += " BODY";
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

// The object word of CREATE past OR REPLACE, UNIQUE, BITMAP, PUBLIC, GLOBAL TEMPORARY.
std::size_t createdObject(const std::vector<std::string>& words) {
    std::size_t at = 1;
    if (at + 1 < words.size() && words[at] == "OR" && words[at + 1] == "REPLACE")
        at += 2;
    while (at < words.size() &&
           (words[at] == "UNIQUE" || words[at] == "BITMAP" || words[at] == "PUBLIC" ||
            words[at] == "GLOBAL" || words[at] == "TEMPORARY"))
        ++at;
    return at;
}

} // namespace

std::optional<std::string> queryFeedback(std::int64_t rows, int threshold) {
    if (!shownRows(rows, threshold))
        return std::nullopt;
    if (rows == 0)
        return "no rows selected";
    return rowCount(rows) + "selected.";
}

std::optional<std::string> statementFeedback(const std::string& statement, std::int64_t rows,
                                             int threshold) {
    if (threshold == 0)
        return std::nullopt;
    const auto words = leadingWords(statement, 6);
    const std::string first = words.empty() ? "" : words[0];
    static const std::map<std::string, std::string> dml{{"INSERT", "created."},
                                                        {"UPDATE", "updated."},
                                                        {"DELETE", "deleted."},
                                                        {"MERGE", "merged."}};
    if (const auto verb = dml.find(first); verb != dml.end()) {
        if (!shownRows(rows, threshold))
            return std::nullopt;
        return rowCount(rows) + verb->second;
    }
    static const std::map<std::string, std::string> fixed{
        {"COMMIT", "Commit complete."},
        {"ROLLBACK", "Rollback complete."},
        {"SAVEPOINT", "Savepoint created."},
        {"BEGIN", "PL/SQL procedure successfully completed."},
        {"DECLARE", "PL/SQL procedure successfully completed."},
        {"GRANT", "Grant succeeded."},
        {"REVOKE", "Revoke succeeded."},
        {"COMMENT", "Comment created."},
        {"RENAME", "Table renamed."}};
    if (const auto line = fixed.find(first); line != fixed.end())
        return line->second;
    if (first == "CREATE")
        return objectName(words, createdObject(words)) + " created.";
    if (first == "ALTER")
        return objectName(words, 1) + " altered.";
    if (first == "DROP")
        return objectName(words, 1) + " dropped.";
    if (first == "TRUNCATE")
        return objectName(words, 1) + " truncated.";
    return "Statement processed.";
}

} // namespace dbupdate::sql
