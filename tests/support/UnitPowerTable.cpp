// A UNIT_POWER of an older version, filled with many rows.
#include "UnitPowerTable.h"

#include <string>
#include <vector>

namespace dbupdate::testing {

void fillUnitPower(TestDatabase& db, std::int64_t rows) {
    std::vector<std::string> statements = {
        "CREATE TABLE D(N NUMBER(38))",
        "CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38),CONSTRAINT PK_UNIT_POWER "
        "PRIMARY KEY (UNIT_ID))"};
    for (int n = 0; n < 10; ++n)
        statements.push_back("INSERT INTO D(N) VALUES(" + std::to_string(n) + ")");
    // One joined copy of D a decimal digit of the id, the most significant first.
    std::string id;
    std::string from;
    std::int64_t reach = 1;
    for (int digit = 0; reach < rows || digit == 0; ++digit, reach *= 10) {
        const std::string name = "d" + std::to_string(digit);
        id = name + ".n*" + std::to_string(reach) + (id.empty() ? "" : "+") + id;
        from = "d " + name + (from.empty() ? "" : ", ") + from;
    }
    statements.push_back("INSERT INTO UNIT_POWER(UNIT_ID,POWER) SELECT " + id + ", " + id +
                         " FROM " + from +
                         (reach == rows ? "" : " WHERE " + id + " < " + std::to_string(rows)));
    db.execute(statements);
}

} // namespace dbupdate::testing
