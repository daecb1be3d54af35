// The trace file of a run: checked before the sign-in, opened only once the run holds its lock.
#include "TraceFile.h"

#include "platform/OwnerOnlyFile.h"
#include "platform/WritableFile.h"

#include <algorithm>
#include <system_error>

namespace dbupdate::settings {

namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::WritableFile;

// Every line of a trace starts with where its statement ran.
bool looksLikeTrace(const std::string& start) {
    return start.empty() || start.rfind("database\t", 0) == 0 || start.rfind("copy\t", 0) == 0;
}

// The name with its folder resolved, so that two spellings of one place compare equal; the
// file itself need not exist.
fs::path resolved(const fs::path& file) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ignored);
    return (folder.empty() ? absolute.parent_path() : folder) / absolute.filename();
}

bool belongsTo(const fs::path& trace, const fs::path& database) {
    if (trace.parent_path() != database.parent_path())
        return false;
    const std::string name = trace.filename().string();
    const std::string base = database.filename().string();
    return name == base || name.rfind(base + "-", 0) == 0;
}

} // namespace

TraceFile::TraceFile(fs::path file, Existing existing, std::string howToAppend)
    : file_(std::move(file)), existing_(existing), howToAppend_(std::move(howToAppend)) {}

TraceFile::~TraceFile() = default;

void TraceFile::protect(const std::string& dataSource) {
    // Only a file has files beside it; a server's name has nothing here to protect.
    const fs::path database = fs::u8path(dataSource);
    if (dataSource.empty() || !platform::identityOf(database))
        return;
    protected_.push_back(resolved(database));
    // The engine's journals sit beside the file a link leads to.
    std::error_code failed;
    const fs::path target = fs::canonical(database, failed);
    if (!failed)
        protected_.push_back(target);
}

void TraceFile::refuse(const std::string& reason) const {
    throw TraceFileError("the trace file " + file_.string() + " cannot be used: " + reason);
}

void TraceFile::checkName() const {
    const fs::path trace = resolved(file_);
    for (const fs::path& database : protected_) {
        if (belongsTo(trace, database))
            refuse("it is the database or one of its files");
        const auto traceIdentity = platform::identityOf(file_);
        if (traceIdentity && traceIdentity == platform::identityOf(database))
            refuse("it is the database");
    }
}

void TraceFile::check() const {
    checkName();
    switch (platform::fileKindAt(file_)) {
    case FileKind::Missing: {
        std::error_code failed;
        const fs::path folder = fs::absolute(file_, failed).parent_path();
        if (!fs::is_directory(folder, failed))
            refuse("its folder does not exist");
        return;
    }
    case FileKind::SymbolicLink:
        refuse("it is a symbolic link");
    case FileKind::Directory:
        refuse("it is a folder");
    case FileKind::Other:
        if (existing_ == Existing::ReplaceTrace)
            refuse("it is not a regular file");
        return;
    case FileKind::Regular:
        if (existing_ == Existing::ReplaceTrace) {
            open(); // reads its first line, changes nothing
        }
        return;
    }
}

WritableFile TraceFile::open() const {
    checkName();
    const auto writing = existing_ == Existing::Append ? WritableFile::Writing::Append
                                                       : WritableFile::Writing::FromStart;
    if (platform::createOwnerOnlyFile(file_) == platform::OwnerOnlyCreation::Failed)
        refuse("it cannot be created");
    try {
        WritableFile output = WritableFile::openExisting(file_, writing);
        const FileKind kind = output.kind();
        if (kind == FileKind::Directory)
            refuse("it is a folder");
        if (existing_ == Existing::ReplaceTrace) {
            if (kind != FileKind::Regular)
                refuse("it is not a regular file");
            if (!looksLikeTrace(output.readStart(16)))
                refuse("it exists and is not a trace: give " + howToAppend_ +
                       " to add to it, or another name");
        }
        const platform::FileIdentity identity = output.identity();
        for (const fs::path& database : protected_)
            if (identity == platform::identityOf(database))
                refuse("it is the database");
        return output;
    } catch (const platform::FileError& error) {
        refuse(error.what());
    }
}

void TraceFile::writeLine(std::string_view line) {
    held_.append(line).push_back('\n');
    if (output_)
        runLocked();
}

void TraceFile::runLocked() {
    try {
        if (!output_) {
            output_ = std::make_unique<WritableFile>(open());
            if (existing_ == Existing::ReplaceTrace)
                output_->truncate();
        }
        output_->write(held_);
        held_.clear();
    } catch (const platform::FileError& error) {
        throw TraceFileError("the trace file " + file_.string() +
                             " cannot be written: " + error.what());
    }
}

} // namespace dbupdate::settings
