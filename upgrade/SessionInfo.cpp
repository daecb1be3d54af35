// What the run tells the server about itself, for a DBA watching its sessions.
#include "SessionInfo.h"

#include "DatabaseError.h"
#include "SqlQuoting.h"

namespace dbupdate::upgrade {

namespace {

// The server keeps at most this many bytes of a module, action or operation name.
constexpr std::size_t nameBytes = 32;

// A text literal of at most `bytes` bytes, cut between two UTF-8 characters.
std::string literal(const std::string& text, std::size_t bytes = nameBytes) {
    std::size_t length = std::min(text.size(), bytes);
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return quotedText(text.substr(0, length));
}

} // namespace

void SessionInfo::startRun() {
    send("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', ''); END;");
}

void SessionInfo::action(const std::string& stepName) {
    send("BEGIN DBMS_APPLICATION_INFO.SET_ACTION(" + literal(stepName) + "); END;");
}

void SessionInfo::startLongStep() {
    send("BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(NULL); END;");
}

void SessionInfo::longStepProgress(const std::string& operation, const std::string& target,
                                   std::int64_t rowsDone, std::int64_t rowsTotal) {
    send("DECLARE r BINARY_INTEGER := NVL(TO_NUMBER(SYS_CONTEXT('USERENV', 'CLIENT_INFO')), "
         "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS_NOHINT); s BINARY_INTEGER; BEGIN "
         "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS(r, s, " +
         literal(operation, 64) + ", 0, 0, " + std::to_string(rowsDone) + ", " +
         std::to_string(rowsTotal) + ", " + literal(target, 32) +
         ", 'rows'); DBMS_APPLICATION_INFO.SET_CLIENT_INFO(TO_CHAR(r)); END;");
}

void SessionInfo::send(const std::string& block) {
    if (refused_)
        return;
    try {
        connection_.execute(block);
    } catch (const DatabaseError&) {
        refused_ = true;
    }
}

} // namespace dbupdate::upgrade
