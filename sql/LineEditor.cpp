// Line editing and a history kept across sessions, for the console on a terminal (libedit).
#include "LineEditor.h"

#include "platform/JobControl.h"
#include "platform/OwnerOnlyFile.h"

#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <histedit.h>
#include <system_error>

namespace dbupdate::sql {

namespace {

constexpr int historySize = 1000;

// Makes the history file's folder and the file itself owner-only; false when it cannot be
// used, after saying why.
bool prepareHistoryFile(const std::filesystem::path& file, std::ostream& warnings) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = file.parent_path();
    if (!folder.empty() && fs::create_directories(folder, error))
        fs::permissions(folder, fs::perms::owner_all, error);
    if (error) {
        warnings << "dbupdate-sql: no history: cannot create " << folder.string() << ": "
                 << error.message() << '\n';
        return false;
    }
    switch (platform::createOwnerOnlyFile(file)) {
    case platform::OwnerOnlyCreation::Created:
        return true;
    case platform::OwnerOnlyCreation::Failed:
        warnings << "dbupdate-sql: no history: cannot create " << file.string() << '\n';
        return false;
    case platform::OwnerOnlyCreation::AlreadyExists:
        break;
    }
    if (fs::is_symlink(file, error) || !fs::is_regular_file(file, error)) {
        warnings << "dbupdate-sql: no history: " << file.string() << " is not a plain file\n";
        return false;
    }
    // A history made readable by others since is closed again: it holds the session's SQL.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, error);
    if (error) {
        warnings << "dbupdate-sql: no history: cannot make " << file.string()
                 << " owner-only: " << error.message() << '\n';
        return false;
    }
    return true;
}

} // namespace

struct LineEditor::State {
    EditLine* editor = nullptr;
    History* history = nullptr;
    std::optional<std::filesystem::path> historyFile;
    std::ostream& warnings;
    std::string prompt;
    bool abandoned = false;

    State(std::optional<std::filesystem::path> file, std::ostream& warningStream)
        : historyFile(std::move(file)), warnings(warningStream) {}

    static char* promptOf(EditLine* editor) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        return static_cast<State*>(data)->prompt.data();
    }

    // Bound to Ctrl-C: ends the read as if Enter was pressed, marked abandoned.
    static unsigned char abandonLine(EditLine* editor, int) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        static_cast<State*>(data)->abandoned = true;
        return CC_NEWLINE;
    }

    // Bound to Ctrl-Z, which no longer stops the process by itself while a line is typed: the
    // terminal is given back as it was, and taken again when the shell lets the console go on.
    static unsigned char suspend(EditLine* editor, int) {
        el_set(editor, EL_PREP_TERM, 0);
        platform::suspendLikeCtrlZ();
        el_set(editor, EL_PREP_TERM, 1);
        return CC_REDISPLAY;
    }

    void save() {
        if (!historyFile)
            return;
        HistEvent event;
        if (::history(history, &event, H_SAVE, historyFile->string().c_str()) < 0) {
            warnings << "dbupdate-sql: the history could not be written to "
                     << historyFile->string() << '\n';
            historyFile.reset();
        }
    }
};

LineEditor::LineEditor(std::optional<std::filesystem::path> historyFile, std::ostream& warnings)
    : state_(std::make_unique<State>(std::move(historyFile), warnings)) {
    State& state = *state_;
    state.history = history_init();
    HistEvent event;
    ::history(state.history, &event, H_SETSIZE, historySize);
    ::history(state.history, &event, H_SETUNIQUE, 1);
    if (state.historyFile && !prepareHistoryFile(*state.historyFile, warnings))
        state.historyFile.reset();
    if (state.historyFile)
        ::history(state.history, &event, H_LOAD, state.historyFile->string().c_str());

    state.editor = el_init("dbupdate-sql", stdin, stdout, stderr);
    el_set(state.editor, EL_CLIENTDATA, &state);
    el_set(state.editor, EL_EDITOR, "emacs");
    el_set(state.editor, EL_PROMPT, &State::promptOf);
    el_set(state.editor, EL_HIST, ::history, state.history);
    // Ctrl-C and Ctrl-Z reach the editor as keys while a line is typed: Ctrl-C abandons the
    // line, and suspend() stops the process for Ctrl-Z as the terminal would.
    el_set(state.editor, EL_SETTY, "-d", "-isig", nullptr);
    // The wide form keeps the static names as they are; the narrow one copies them and never
    // frees the copies.
    el_wset(state.editor, EL_ADDFN, L"abandon-line", L"Abandon the statement being typed",
            &State::abandonLine);
    el_set(state.editor, EL_BIND, "^C", "abandon-line", nullptr);
    el_wset(state.editor, EL_ADDFN, L"suspend", L"Stop the console until the shell resumes it",
            &State::suspend);
    el_set(state.editor, EL_BIND, "^Z", "suspend", nullptr);
    // The operator's own key bindings, as every libedit program reads them.
    el_source(state.editor, nullptr);
}

LineEditor::~LineEditor() {
    el_end(state_->editor);
    history_end(state_->history);
}

LineSource::Line LineEditor::read(const std::string& prompt) {
    state_->prompt = prompt;
    state_->abandoned = false;
    int count = 0;
    const char* typed = el_gets(state_->editor, &count);
    if (state_->abandoned) {
        // The editor leaves the cursor after the abandoned text.
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return {Line::Kind::Abandoned, {}};
    }
    if (typed == nullptr || count <= 0)
        return {Line::Kind::End, {}};
    std::string text(typed, static_cast<std::size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return {Line::Kind::Text, std::move(text)};
}

void LineEditor::remember(const std::string& lines) {
    if (holdsPassword(lines))
        return;
    HistEvent event;
    std::size_t start = 0;
    while (start <= lines.size()) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string line = lines.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos)
            ::history(state_->history, &event, H_ENTER, line.c_str());
        start = end + 1;
    }
    state_->save();
}

bool LineEditor::holdsPassword(const std::string& statement) {
    // The word alone is enough: a comment between IDENTIFIED and BY must not let one through.
    static const QRegularExpression identified(QStringLiteral("\\bIDENTIFIED\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    return identified.match(QString::fromUtf8(statement)).hasMatch();
}

} // namespace dbupdate::sql
