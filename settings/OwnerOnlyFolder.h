// Folders of the per-user files, made readable by their owner only.
#pragma once

#include <QString>

namespace dbupdate::settings {

// Creates `folder` and each missing folder above it with mode 0700; true when it exists after.
bool createMissingFoldersOwnerOnly(const QString& folder);

} // namespace dbupdate::settings
