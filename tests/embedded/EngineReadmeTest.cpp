// Keeps embedded/README.md true by itself: each source and header named once in its stage, and
// no name of a file that is gone.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path engineDir{EMBEDDED_SOURCE_DIR};

bool isSourceOrHeader(const fs::path& path) {
    return path.extension() == ".h" || path.extension() == ".cpp";
}

// Paths relative to embedded/, with '/' between folders.
std::set<std::string> engineFiles() {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(engineDir))
        if (entry.is_regular_file() && isSourceOrHeader(entry.path()))
            files.insert(entry.path().lexically_relative(engineDir).generic_string());
    return files;
}

std::vector<std::string> readmeLines() {
    std::ifstream in(engineDir / "README.md");
    EXPECT_TRUE(in) << "cannot read " << (engineDir / "README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "Name.h/.cpp" stands for the header and its source.
std::vector<std::string> namedFiles(const std::string& name) {
    const std::string both = ".h/.cpp";
    if (name.size() > both.size() && name.ends_with(both)) {
        const std::string stem = name.substr(0, name.size() - both.size());
        return {stem + ".h", stem + ".cpp"};
    }
    return {name};
}

// The file each "- `name`: …" line lists, counted, under the folder its "## folder/: …" heading
// names; under a heading without one, the engine's own folder.
std::map<std::string, int> listedFiles(const std::vector<std::string>& lines) {
    static const std::regex stageHeading{R"(^## ([A-Za-z]+/):)"};
    static const std::regex fileLine{R"(^- `([^`]+)`)"};
    std::map<std::string, int> listed;
    std::string stage;
    for (const auto& line : lines) {
        std::smatch match;
        if (line.starts_with("## "))
            stage = std::regex_search(line, match, stageHeading) ? match[1].str() : "";
        else if (std::regex_search(line, match, fileLine))
            for (const auto& file : namedFiles(match[1].str()))
                ++listed[stage + file];
    }
    return listed;
}

TEST(EngineReadme, ListsEachSourceAndHeaderOnceInItsStage) {
    const std::set<std::string> files = engineFiles();
    const std::map<std::string, int> listed = listedFiles(readmeLines());
    std::string problems;
    for (const auto& file : files)
        if (!listed.contains(file))
            problems += "\n  not listed: embedded/" + file;
    for (const auto& [file, times] : listed) {
        if (!files.contains(file))
            problems += "\n  listed but missing: embedded/" + file;
        if (times > 1)
            problems += "\n  listed " + std::to_string(times) + " times: embedded/" + file;
    }
    EXPECT_TRUE(problems.empty()) << "embedded/README.md is out of date:" << problems;
}

// The checklist and the prose cite files by name, with or without their folders.
TEST(EngineReadme, CitesOnlyFilesThatExist) {
    const std::set<std::string> files = engineFiles();
    const auto exists = [&](const std::string& cited) {
        for (const auto& file : files)
            if (file == cited || file.ends_with("/" + cited))
                return true;
        return false;
    };
    static const std::regex citedFile{R"(`([A-Za-z/]+\.(?:h/\.cpp|h|cpp))`)"};
    std::string problems;
    for (const auto& line : readmeLines())
        for (std::sregex_iterator match(line.begin(), line.end(), citedFile), end; match != end;
             ++match)
            for (const auto& cited : namedFiles((*match)[1].str()))
                if (!exists(cited))
                    problems += "\n  cited but missing: " + cited;
    EXPECT_TRUE(problems.empty()) << "embedded/README.md is out of date:" << problems;
}

} // namespace
