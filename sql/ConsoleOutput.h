// What the interactive console shows: to the terminal, and to the spool file while one is open.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace dbupdate::sql {

class ConsoleOutput {
public:
    // `screen` must outlive the output.
    explicit ConsoleOutput(std::ostream& screen) : screen_(screen) {}

    // Writes `text` (lines ending in "\n") to the screen and the spool file.
    void write(const std::string& text);

    // The SPOOL command: "FILE [CREATE|REPLACE|APPEND]", "OFF", or nothing to tell the state.
    // Throws CommandError when the file cannot be opened, or CREATE finds it existing; the
    // spool already open stays open then.
    void spool(const std::string& arguments);

private:
    void open(const std::filesystem::path& file, std::ios::openmode mode);
    void close();

    std::ostream& screen_;
    std::optional<std::ofstream> spool_;
    std::filesystem::path spoolName_;
};

} // namespace dbupdate::sql
