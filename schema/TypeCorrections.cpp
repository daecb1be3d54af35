// The statements of the two type corrections, as the upgrade sends them.
#include "TypeCorrections.h"

namespace dbupdate::schema {

const std::vector<std::string>& profilePowerTypeCorrection() {
    static const std::vector<std::string> statements{
        "ALTER TABLE PROFILE_POWER ADD(POWER_ FLOAT(48))",
        "UPDATE PROFILE_POWER SET power_ = power",
        "ALTER TABLE PROFILE_POWER DROP (POWER)",
        "ALTER TABLE PROFILE_POWER ADD (POWER FLOAT(48))",
        "UPDATE PROFILE_POWER SET power = power_",
        "ALTER TABLE PROFILE_POWER DROP (POWER_)",
    };
    return statements;
}

const std::vector<std::string>& unitPowerTypeCorrection() {
    static const std::vector<std::string> statements{
        "ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))",
        "UPDATE UNIT_POWER SET power_ = power",
        "ALTER TABLE UNIT_POWER DROP (POWER)",
        "ALTER TABLE UNIT_POWER ADD (POWER FLOAT(48))",
        "UPDATE UNIT_POWER SET power = power_",
        "ALTER TABLE UNIT_POWER DROP (POWER_)",
    };
    return statements;
}

} // namespace dbupdate::schema
