// Oracle's number format models for TO_CHAR and TO_NUMBER: 9 0 , . G D S MI PR $ FM EEEE.
#include "NumberFormat.h"

#include "Decimal.h"
#include "common/AsciiCase.h"
#include "embedded/error/EngineError.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace dbupdate::embedded {

namespace {

struct NumberModel {
    bool fillMode = false; // FM: no padding blanks, no trailing zeros after the point
    bool leadingSign = false;
    bool trailingSign = false;  // S at the end
    bool trailingMinus = false; // MI
    bool angleBrackets = false; // PR: <negative>, a blank on either side of a positive value
    bool dollar = false;
    std::string integerPart;  // 9, 0, "," and G as written
    std::string fractionPart; // 9 and 0 after the point
    bool point = false;
    bool localPoint = false; // D: the session's decimal character rather than "."
    bool scientific = false; // EEEE: one digit, the fraction, and a power of ten
};

NumberModel readNumberModel(std::string_view text) {
    NumberModel model;
    const std::string upper = upperAscii(text);
    std::string_view rest = upper;
    auto take = [&](std::string_view prefix) {
        if (!rest.starts_with(prefix))
            return false;
        rest.remove_prefix(prefix.size());
        return true;
    };
    model.fillMode = take("FM");
    model.leadingSign = take("S");
    model.dollar = take("$");
    while (!rest.empty()) {
        const char c = rest.front();
        if (c == '9' || c == '0') {
            (model.point ? model.fractionPart : model.integerPart) += c;
        } else if ((c == ',' || c == 'G') && !model.point && !model.integerPart.empty()) {
            model.integerPart += c;
        } else if ((c == '.' || c == 'D') && !model.point) {
            model.point = true;
            model.localPoint = c == 'D';
        } else {
            break;
        }
        rest.remove_prefix(1);
    }
    model.scientific = take("EEEE");
    if (model.scientific && model.integerPart.find_first_of(",G") != std::string::npos)
        throw EngineError(ErrorKind::InvalidNumberFormat);
    if (!model.leadingSign) {
        if (take("MI"))
            model.trailingMinus = true;
        else if (take("S"))
            model.trailingSign = true;
        else if (take("PR"))
            model.angleBrackets = true;
    }
    if (!rest.empty() || (model.integerPart.empty() && model.fractionPart.empty()))
        throw EngineError(ErrorKind::InvalidNumberFormat);
    return model;
}

std::size_t digitCount(const std::string& part) {
    std::size_t count = 0;
    for (char c : part)
        count += c == '9' || c == '0';
    return count;
}

// The sign where the model puts it, around a body of digits that starts at `firstDigit`.
std::string withSign(const NumberModel& model, std::string text, std::size_t firstDigit,
                     bool negative) {
    const std::string prefix = model.dollar ? "$" : "";
    if (firstDigit == std::string::npos)
        firstDigit = text.size();
    if (model.leadingSign)
        text.insert(firstDigit, prefix + (negative ? "-" : "+"));
    else if (model.angleBrackets)
        text.insert(firstDigit, (negative ? "<" : " ") + prefix);
    else if (!model.trailingSign && !model.trailingMinus)
        text.insert(firstDigit, std::string(negative ? "-" : " ") + prefix);
    else
        text.insert(firstDigit, prefix);
    return text;
}

std::string withTrailingSign(const NumberModel& model, std::string text, bool negative) {
    if (model.trailingSign)
        text += negative ? "-" : "+";
    if (model.trailingMinus)
        text += negative ? "-" : " ";
    if (model.angleBrackets)
        text += negative ? ">" : " ";
    if (model.fillMode) {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
    }
    return text;
}

// EEEE: d.ddE+nn, the exponent of at least two digits, the digits rounded half away from
// zero as Oracle rounds; integer positions beyond the one digit stay blank.
std::string scientificText(const NumberModel& model, const Decimal& value,
                           const NumberSymbols& symbols) {
    const bool negative = value.sign() < 0;
    const int fraction = static_cast<int>(model.fractionPart.size());
    const Decimal exact = value.abs();
    std::string digits;
    int exponent = 0;
    if (exact.sign() != 0) {
        const Decimal rounded = exact.roundedToDigits(fraction + 1);
        exponent = rounded.magnitude();
        for (char c : rounded.text())
            if (c != '.' && (c != '0' || !digits.empty()))
                digits += c;
    }
    digits.resize(static_cast<std::size_t>(fraction) + 1, '0');
    std::string mantissa = digits.substr(0, 1);
    if (model.point)
        mantissa += (model.localPoint ? symbols.decimal : '.') + digits.substr(1);
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::size_t positions = digitCount(model.integerPart);
    const std::size_t blanks = positions > 1 ? positions - 1 : 0;
    const std::string text = std::string(blanks, ' ') + mantissa + power;
    return withTrailingSign(model, withSign(model, text, blanks, negative), negative);
}

} // namespace

std::string formatNumber(const Decimal& value, std::string_view modelText,
                         const NumberSymbols& symbols) {
    const NumberModel model = readNumberModel(modelText);
    if (model.scientific)
        return scientificText(model, value, symbols);
    const bool negative = value.sign() < 0;
    // Rounded half away from zero on the decimal value itself, as Oracle rounds.
    const std::size_t fractionPlaces = model.fractionPart.size();
    const std::string digits = value.abs().rounded(static_cast<int>(fractionPlaces)).text();
    const std::size_t pointAt = digits.find('.');
    std::string integerDigits = digits.substr(0, pointAt);
    std::string fractionDigits = pointAt == std::string::npos ? "" : digits.substr(pointAt + 1);
    fractionDigits.resize(fractionPlaces, '0');
    if (integerDigits == "0")
        integerDigits.clear();
    const std::size_t positions = digitCount(model.integerPart);
    const bool signElement =
        model.leadingSign || model.trailingSign || model.trailingMinus || model.angleBrackets;
    const std::size_t signWidth = signElement ? 0 : 1;
    const std::size_t width = signWidth + (model.leadingSign || model.trailingSign ? 1 : 0) +
                              (model.trailingMinus ? 1 : 0) + (model.angleBrackets ? 2 : 0) +
                              (model.dollar ? 1 : 0) + model.integerPart.size() +
                              (model.point ? 1 : 0) + model.fractionPart.size();
    if (integerDigits.size() > positions)
        return std::string(width, '#');
    // Zero-filling starts at the first 0 of the integer part.
    const std::size_t firstZero = model.integerPart.find('0');
    std::string integerText;
    std::size_t digitIndex = positions;
    bool started = false;
    for (std::size_t i = 0; i < model.integerPart.size(); ++i) {
        const char c = model.integerPart[i];
        if (c == ',' || c == 'G') {
            integerText += started ? (c == 'G' ? symbols.group : ',') : ' ';
            continue;
        }
        --digitIndex;
        const bool zeroFill = firstZero != std::string::npos && i >= firstZero;
        if (digitIndex < integerDigits.size()) {
            integerText += integerDigits[integerDigits.size() - 1 - digitIndex];
            started = true;
        } else if (zeroFill) {
            integerText += '0';
            started = true;
        } else {
            integerText += ' ';
        }
    }
    if (!started && model.fractionPart.empty() && !integerText.empty())
        integerText.back() = '0';
    std::string fractionText = fractionDigits;
    if (model.fillMode) {
        // Trailing zeros in 9 positions after the point go away.
        while (!fractionText.empty() && fractionText.back() == '0' &&
               model.fractionPart[fractionText.size() - 1] == '9')
            fractionText.pop_back();
    }
    // The sign sits just before the first digit when the model places none.
    std::string text = withSign(model, integerText, integerText.find_first_not_of(' '), negative);
    if (model.point)
        text += (model.localPoint ? symbols.decimal : '.') + fractionText;
    return withTrailingSign(model, std::move(text), negative);
}

std::string readNumberText(std::string_view text, std::string_view modelText) {
    const NumberModel model = readNumberModel(modelText);
    if (model.scientific)
        throw EngineError(ErrorKind::Unimplemented);
    std::string plain;
    std::size_t integerDigits = 0, fractionDigits = 0;
    bool point = false, negative = false, sawDigit = false;
    std::size_t at = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (at == std::string_view::npos)
        throw EngineError(ErrorKind::InvalidNumber);
    text = text.substr(at, last - at + 1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+') &&
        (model.leadingSign ||
         (!model.trailingSign && !model.trailingMinus && !model.angleBrackets))) {
        negative = text.front() == '-';
        if (!model.leadingSign && !negative)
            throw EngineError(ErrorKind::InvalidNumber);
        text.remove_prefix(1);
    }
    if (model.angleBrackets && text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        negative = true;
        text = text.substr(1, text.size() - 2);
    }
    if (model.dollar) {
        if (!text.starts_with('$'))
            throw EngineError(ErrorKind::InvalidNumber);
        text.remove_prefix(1);
    }
    if ((model.trailingSign || model.trailingMinus) && !text.empty() &&
        (text.back() == '-' || text.back() == '+')) {
        negative = text.back() == '-';
        if (model.trailingMinus && !negative)
            throw EngineError(ErrorKind::InvalidNumber);
        text.remove_suffix(1);
    }
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? fractionDigits : integerDigits) += 1;
            plain += c;
            sawDigit = true;
        } else if (c == ',' && !point && sawDigit) {
            continue;
        } else if (c == '.' && !point && model.point) {
            point = true;
            plain += c;
        } else {
            throw EngineError(ErrorKind::InvalidNumber);
        }
    }
    if (!sawDigit || integerDigits > digitCount(model.integerPart) ||
        fractionDigits > model.fractionPart.size())
        throw EngineError(ErrorKind::InvalidNumber);
    return (negative ? "-" : "") + plain;
}

} // namespace dbupdate::embedded
