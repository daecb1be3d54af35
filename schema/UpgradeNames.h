// Every name the upgrade's statements use, so that a plan can leave out what they never touch.
#pragma once

#include <set>
#include <string>

namespace dbupdate::schema {

// The upper-case words of every statement and probe of the full upgrade: the tables, columns,
// keys, indexes, sequences and triggers it reads, creates, changes or drops.
const std::set<std::string>& upgradeNames();

} // namespace dbupdate::schema
