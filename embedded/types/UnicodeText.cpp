// Unicode text through Qt Core: the engine's one use of Qt, kept here so it can be swapped.
#include "UnicodeText.h"

#include <QString>

namespace dbupdate::embedded {

std::string unicodeUpper(const std::string& utf8) {
    return QString::fromStdString(utf8).toUpper().toStdString();
}

std::string unicodeLower(const std::string& utf8) {
    return QString::fromStdString(utf8).toLower().toStdString();
}

std::string unicodeInitcap(const std::string& utf8) {
    QString text = QString::fromStdString(utf8);
    bool wordStart = true;
    for (auto& c : text) {
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = !c.isLetterOrNumber();
    }
    return text.toStdString();
}

std::u32string codePointsOf(const std::string& utf8) {
    return QString::fromStdString(utf8).toStdU32String();
}

std::string utf8Of(const std::u32string& codePoints) {
    return QString::fromStdU32String(codePoints).toStdString();
}

} // namespace dbupdate::embedded
