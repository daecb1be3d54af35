// A settings store on a file in a temporary folder, as the current user's would be laid out.
#pragma once

#include "settings/SettingsStore.h"

#include <QString>
#include <QTemporaryDir>

namespace dbupdate::testing {

class SettingsFile {
public:
    SettingsFile();

    // The folder that stands for the user's configuration folder.
    QString configFolder() const { return folder_.path(); }
    const settings::SettingsStore& store() const { return store_; }

    // Shorthands for arranging and checking what the store holds.
    void write(const settings::SettingValues& values) const { store_.write(values); }
    settings::SettingValues read() const { return store_.read(); }

    // Puts a plain file where the store's folder would be, so that nothing can be written
    // there, not even by root.
    void makeUnwritable() const;

private:
    QTemporaryDir folder_;
    settings::SettingsStore store_;
};

} // namespace dbupdate::testing
