// Text between this tool's UTF-8 strings and the ODBC API's wide characters.
#include "OdbcText.h"

#include <QString>

namespace dbupdate::provider {

OdbcString toOdbcText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    auto units = reinterpret_cast<const SQLWCHAR*>(text.utf16());
    return OdbcString(units, units + text.size());
}

std::string fromOdbcText(const SQLWCHAR* text, std::size_t length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                              static_cast<qsizetype>(length))
        .toStdString();
}

} // namespace dbupdate::provider
