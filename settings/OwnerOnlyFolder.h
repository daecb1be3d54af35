// Folders of the per-user files, made readable by their owner only.
#pragma once

#include <QFile>
#include <QString>

namespace dbupdate::settings {

// What a per-user file is given, and the rights that others must not hold on it or its folder.
inline constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
inline constexpr QFile::Permissions groupOrOthers = QFile::ReadGroup | QFile::WriteGroup |
                                                    QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther;

// Creates `folder` and each missing folder above it with mode 0700; true when it exists after.
bool createMissingFoldersOwnerOnly(const QString& folder);

} // namespace dbupdate::settings
