// Names and text put into the upgrade's own statements, quoted as Oracle reads them.
#pragma once

#include <string>

namespace dbupdate::upgrade {

// A quoted identifier: "NAME", with each double quote doubled.
std::string quotedName(const std::string& name);

// A text literal: 'text', with each single quote doubled.
std::string quotedText(const std::string& text);

} // namespace dbupdate::upgrade
