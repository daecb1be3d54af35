// What the interactive console shows: to the terminal, and to the spool file while one is open.
#include "ConsoleOutput.h"

#include "CommandError.h"
#include "StatementWords.h"

namespace dbupdate::sql {

void ConsoleOutput::write(const std::string& text) {
    screen_ << text << std::flush;
    if (spool_) {
        *spool_ << text << std::flush;
        if (!*spool_) {
            screen_ << "dbupdate-sql: writing " << spoolName_.string()
                    << " failed; spooling stopped\n"
                    << std::flush;
            spool_.reset();
        }
    }
}

void ConsoleOutput::spool(const std::string& arguments) {
    std::string text = arguments;
    const auto first = text.find_first_not_of(" \t");
    text = first == std::string::npos
               ? ""
               : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    if (text.empty()) {
        write(spool_ ? "currently spooling to " + spoolName_.string() + "\n"
                     : "not spooling currently\n");
        return;
    }
    if (upperAscii(text) == "OFF") {
        if (!spool_)
            throw CommandError("not spooling currently");
        close();
        return;
    }
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    bool mustBeNew = false;
    std::string name = text;
    const auto lastBlank = text.find_last_of(" \t");
    if (lastBlank != std::string::npos) {
        const std::string word = upperAscii(text.substr(lastBlank + 1));
        if (word == "APPEND" || word == "REPLACE" || word == "CREATE") {
            name = text.substr(0, text.find_last_not_of(" \t", lastBlank) + 1);
            if (word == "APPEND")
                mode = std::ios::out | std::ios::app;
            mustBeNew = word == "CREATE";
        }
    }
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (mustBeNew && std::filesystem::exists(name))
        throw CommandError("file " + name + " already exists; use SPOOL " + name +
                           " REPLACE to write over it");
    if (std::filesystem::is_directory(name))
        throw CommandError(name + " is a folder; SPOOL needs a file");
    open(name, mode);
}

void ConsoleOutput::open(const std::filesystem::path& file, std::ios::openmode mode) {
    std::ofstream stream(file, mode | std::ios::binary);
    if (!stream)
        throw CommandError("cannot open " + file.string() + " to spool to it");
    close();
    spool_.emplace(std::move(stream));
    spoolName_ = file;
}

void ConsoleOutput::close() {
    spool_.reset();
    spoolName_.clear();
}

} // namespace dbupdate::sql
