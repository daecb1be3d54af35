// The one-row table that identifies the database and carries its schema version 7.10.
#pragma once

#include "upgrade/Step.h"

namespace dbupdate::schema {

upgrade::IdentityRecord databaseIdentity();

} // namespace dbupdate::schema
