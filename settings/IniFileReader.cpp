// Reads the top-level keys of an INI file as QSettings writes it, without QSettings.
#include "IniFileReader.h"

#include "SecretWipe.h"

#include <QFile>
#include <QFileInfo>
#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::settings {

namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLineBreakPair(char first, char second) {
    return (first == '\n' && second == '\r') || (first == '\r' && second == '\n');
}

struct Line {
    std::string_view text;
    std::optional<std::size_t> equals; // the first unquoted '='
};

// The lines of `data`: white space before a line is skipped; a line ends at an unquoted line
// break, or at an unquoted ';', which starts a comment to the end of the line; a backslash
// takes the next character (a line break too: the line goes on) as part of the line.
std::vector<Line> linesOf(std::string_view data) {
    std::vector<Line> lines;
    std::size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && isWhite(data[i]))
            ++i;
        if (i == data.size())
            break;
        if (data[i] == ';') {
            while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                ++i;
            continue;
        }
        const std::size_t start = i;
        std::optional<std::size_t> equals;
        bool quoted = false;
        for (; i < data.size(); ++i) {
            const char c = data[i];
            if (c == '\\') {
                if (i + 2 < data.size() && isLineBreakPair(data[i + 1], data[i + 2]))
                    ++i;
                if (i + 1 < data.size())
                    ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == '=') {
                if (!quoted && !equals)
                    equals = i - start;
            } else if ((c == '\n' || c == '\r' || c == ';') && !quoted) {
                break;
            }
        }
        lines.push_back({data.substr(start, i - start), equals});
    }
    return lines;
}

// "%XX" and "%UXXXX" stand for a character, a backslash for "/".
QString keyOf(std::string_view text) {
    QString key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            key += QLatin1Char('/');
            continue;
        }
        if (text[i] == '%') {
            const bool wide = i + 1 < text.size() && text[i + 1] == 'U';
            const std::size_t first = i + (wide ? 2 : 1);
            const std::size_t digits = wide ? 4 : 2;
            char16_t unit = 0;
            bool ok = first + digits <= text.size();
            for (std::size_t d = 0; ok && d < digits; ++d) {
                const int value = hexValue(text[first + d]);
                ok = value >= 0;
                unit = static_cast<char16_t>(unit * 16 + value);
            }
            if (ok) {
                key += QChar(unit);
                i = first + digits - 1;
                continue;
            }
        }
        key += QChar::fromLatin1(text[i]);
    }
    return key;
}

// Appends the UTF-8 character at `text[i]` (a malformed one as U+FFFD) and steps past it.
void appendUtf8(std::string_view text, std::size_t& i, QString& out) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    char32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        valid = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
            !(length == 2 && code < 0x80) && !(length == 3 && code < 0x800) &&
            !(length == 4 && code < 0x10000);
    if (!valid) {
        out += QChar(QChar::ReplacementCharacter);
        ++i;
        return;
    }
    if (code > 0xFFFF) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(length);
}

// The text of a value: white space before it is skipped, and after it (or after an item of a
// list) dropped unless quoted or escaped; an unquoted comma separates the items of a list,
// which are joined with "," as the value's text. `items` gets the start of each item.
QString decodedValue(std::string_view value, std::vector<qsizetype>& items) {
    constexpr std::string_view escapes = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
    QString out;
    // At most one UTF-16 unit per byte: the buffer is never moved, so no copy is let go.
    out.reserve(static_cast<qsizetype>(value.size()));
    items.assign(1, 0);
    bool quoted = false;
    bool itemQuoted = false;
    qsizetype keep = 0; // what escapes and quotes produced is never dropped as white space
    auto dropTrailingWhite = [&] {
        while (!itemQuoted && out.size() > keep &&
               (out.back() == QLatin1Char(' ') || out.back() == QLatin1Char('\t')))
            out.chop(1);
    };
    std::size_t i = 0;
    auto skipWhite = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        keep = out.size();
    };
    skipWhite();
    while (i < value.size()) {
        const char c = value[i];
        if (c == '\\') {
            if (++i == value.size())
                break;
            const char escaped = value[i++];
            const std::size_t code = escapes.find(escaped);
            if (code != std::string_view::npos && code % 2 == 0) {
                out += QLatin1Char(escapes[code + 1]);
            } else if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
                const int base = escaped == 'x' ? 16 : 8;
                char16_t unit = escaped == 'x' ? 0 : static_cast<char16_t>(escaped - '0');
                bool any = escaped != 'x';
                for (int digit;
                     i < value.size() && (digit = hexValue(value[i])) >= 0 && digit < base; ++i) {
                    unit = static_cast<char16_t>(unit * base + digit);
                    any = true;
                }
                if (any)
                    out += QChar(unit);
            } else if ((escaped == '\n' || escaped == '\r') && i < value.size() &&
                       isLineBreakPair(escaped, value[i])) {
                ++i;
            }
            keep = out.size();
        } else if (c == '"') {
            ++i;
            itemQuoted = true;
            quoted = !quoted;
            if (!quoted)
                skipWhite();
        } else if (c == ',' && !quoted) {
            dropTrailingWhite();
            out += QLatin1Char(',');
            items.push_back(out.size());
            itemQuoted = false;
            ++i;
            skipWhite();
        } else {
            appendUtf8(value, i, out);
        }
    }
    dropTrailingWhite();
    return out;
}

// A value of one item as QSettings takes it: "@@" stands for "@"; "@String(…)" and
// "@ByteArray(…)" hold text; any other "@…(…)" is a value of another type, without text.
void unwrapTypedText(QString& text) {
    if (text.startsWith(QLatin1String("@@"))) {
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1Char('@')) && text.endsWith(QLatin1Char(')'))) {
        for (QLatin1String wrapper : {QLatin1String("@String("), QLatin1String("@ByteArray(")})
            if (text.startsWith(wrapper)) {
                text.chop(1);
                text.remove(0, wrapper.size());
                return;
            }
        wipeSecret(text);
    }
}

} // namespace

IniKeys readIniKeys(const QString& path) {
    IniKeys keys;
    const QFileInfo info(path);
    if (info.isDir()) {
        keys.failure = SettingsReadFailure::Folder;
        return keys;
    }
    QFile file(path);
    if (!file.exists())
        return keys;
    // Unbuffered, into a buffer of the file's size: no copy of the bytes is left behind.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        keys.failure = SettingsReadFailure::Unreadable;
        return keys;
    }
    std::string data(static_cast<std::size_t>(file.size()), '\0');
    const WipedOnExit wipe(data);
    if (file.read(data.data(), static_cast<qint64>(data.size())) !=
        static_cast<qint64>(data.size())) {
        keys.failure = SettingsReadFailure::Unreadable;
        return keys;
    }
    std::string_view text = data;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool topLevel = true;
    for (const Line& line : linesOf(text)) {
        if (line.text.front() == '[') {
            const std::size_t end = line.text.find(']');
            if (end == std::string_view::npos)
                keys.failure = SettingsReadFailure::NotIni;
            const std::string_view name = trimmed(line.text.substr(
                1, end == std::string_view::npos ? std::string_view::npos : end - 1));
            topLevel = name.size() == 7 &&
                       QLatin1String(name.data(), 7)
                               .compare(QLatin1String("general"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!line.equals) {
            keys.failure = SettingsReadFailure::NotIni;
            continue;
        }
        const QString key = keyOf(trimmed(line.text.substr(0, *line.equals)));
        if (!topLevel || key.contains(QLatin1Char('/')))
            continue;
        std::vector<qsizetype> items;
        QString value = decodedValue(line.text.substr(*line.equals + 1), items);
        if (items.size() == 1)
            unwrapTypedText(value);
        else
            for (auto item = items.rbegin(); item != items.rend(); ++item)
                if (QStringView(value).mid(*item, 2) == QLatin1String("@@"))
                    value.remove(*item, 1);
        QString& slot = keys.values[key];
        wipeSecret(slot); // a key given twice: the later line counts
        slot = std::move(value);
    }
    return keys;
}

} // namespace dbupdate::settings
