// The one-row table that identifies the database and carries the target schema version.
#pragma once

#include "upgrade/Step.h"

namespace dbupdate::schema {

upgrade::IdentityRecord databaseIdentity();

} // namespace dbupdate::schema
