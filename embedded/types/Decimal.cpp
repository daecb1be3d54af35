// An exact decimal number as Oracle's NUMBER holds it: up to 38 significant digits.
#include "Decimal.h"

#include "embedded/error/EngineError.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dbupdate::embedded {

namespace {

// NUMBER holds magnitudes below 1E126; smaller than 1E-130 it becomes zero.
constexpr long maxMagnitude = 125;
constexpr long minMagnitude = -130;

mpz_class powerOfTen(unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Both coefficients scaled to the smaller exponent, which is returned.
long aligned(const mpz_class& a, long aExponent, const mpz_class& b, long bExponent, mpz_class& a2,
             mpz_class& b2) {
    const long exponent = std::min(aExponent, bExponent);
    a2 = a * powerOfTen(static_cast<unsigned long>(aExponent - exponent));
    b2 = b * powerOfTen(static_cast<unsigned long>(bExponent - exponent));
    return exponent;
}

} // namespace

Decimal::Decimal(std::int64_t value) : coefficient_(static_cast<long>(value)) {
    normalize();
}

Decimal::Decimal(mpz_class coefficient, long exponent)
    : coefficient_(std::move(coefficient)), exponent_(exponent) {}

Decimal& Decimal::normalize() {
    if (coefficient_ == 0) {
        exponent_ = 0;
        return *this;
    }
    const int digits = significantDigits();
    if (digits > maxDigits) {
        *this = rounded(static_cast<int>(maxDigits - 1 - magnitude()));
        return *this;
    }
    while (mpz_divisible_ui_p(coefficient_.get_mpz_t(), 10)) {
        coefficient_ /= 10;
        ++exponent_;
    }
    const long top = exponent_ + significantDigits() - 1;
    if (top > maxMagnitude)
        throw EngineError(ErrorKind::NumericOverflow);
    if (top < minMagnitude) {
        coefficient_ = 0;
        exponent_ = 0;
    }
    return *this;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return std::nullopt;
    text = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    std::size_t at = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '+' || text[0] == '-')
        ++at;
    std::string digits;
    long exponent = 0;
    while (at < text.size() && isDigit(text[at]))
        digits += text[at++];
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            digits += text[at++];
            --exponent;
        }
    }
    if (digits.empty())
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        long written = 0;
        std::size_t exponentDigits = 0;
        for (; at < text.size() && isDigit(text[at]); ++at, ++exponentDigits)
            written = std::min(written * 10 + (text[at] - '0'), 1'000'000L);
        if (exponentDigits == 0)
            return std::nullopt;
        exponent += negativeExponent ? -written : written;
    }
    if (at != text.size())
        return std::nullopt;
    const std::size_t leading = digits.find_first_not_of('0');
    if (leading == std::string::npos)
        return Decimal{};
    Decimal value(mpz_class(digits.substr(leading), 10), exponent);
    if (negative)
        value.coefficient_ = -value.coefficient_;
    value.normalize();
    return value;
}

std::optional<Decimal> Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

int Decimal::significantDigits() const {
    if (coefficient_ == 0)
        return 1;
    // sizeinbase may be one too large for base 10.
    const mpz_class magnitude = ::abs(coefficient_);
    const auto digits = static_cast<int>(mpz_sizeinbase(magnitude.get_mpz_t(), 10));
    return magnitude < powerOfTen(static_cast<unsigned long>(digits - 1)) ? digits - 1 : digits;
}

int Decimal::magnitude() const {
    return static_cast<int>(exponent_ + significantDigits() - 1);
}

std::string Decimal::text() const {
    std::string digits = mpz_class(::abs(coefficient_)).get_str();
    std::string text = sign() < 0 ? "-" : "";
    if (exponent_ >= 0) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent_), '0');
        return text;
    }
    const auto fraction = static_cast<std::size_t>(-exponent_);
    if (digits.size() <= fraction) {
        text += "0.";
        text.append(fraction - digits.size(), '0');
        text += digits;
    } else {
        text.append(digits, 0, digits.size() - fraction);
        text += '.';
        text.append(digits, digits.size() - fraction);
    }
    return text;
}

double Decimal::toDouble() const {
    return std::strtod((coefficient_.get_str() + "e" + std::to_string(exponent_)).c_str(), nullptr);
}

std::optional<std::int64_t> Decimal::toInt64() const {
    if (exponent_ < 0 || exponent_ > 18)
        return std::nullopt;
    const mpz_class whole = coefficient_ * powerOfTen(static_cast<unsigned long>(exponent_));
    if (!mpz_fits_slong_p(whole.get_mpz_t()))
        return std::nullopt;
    return static_cast<std::int64_t>(whole.get_si());
}

Decimal Decimal::rounded(int scale, Rounding rounding) const {
    if (-exponent_ <= scale)
        return *this;
    const long dropped = -scale - exponent_;
    if (dropped > significantDigits()) {
        // Every digit goes and less than half a unit remains: zero, or one unit for Up/Down.
        const bool away =
            (rounding == Rounding::Up && sign() > 0) || (rounding == Rounding::Down && sign() < 0);
        Decimal result(away ? mpz_class(sign()) : mpz_class(0), -scale);
        return result.normalize();
    }
    const mpz_class unit = powerOfTen(static_cast<unsigned long>(dropped));
    mpz_class quotient, rest;
    mpz_tdiv_qr(quotient.get_mpz_t(), rest.get_mpz_t(), coefficient_.get_mpz_t(), unit.get_mpz_t());
    if (rest != 0) {
        const int restSign = sgn(rest);
        bool away = false;
        switch (rounding) {
        case Rounding::HalfAwayFromZero:
            away = ::abs(rest) * 2 >= unit;
            break;
        case Rounding::TowardZero:
            break;
        case Rounding::Down:
            away = restSign < 0;
            break;
        case Rounding::Up:
            away = restSign > 0;
            break;
        }
        if (away)
            quotient += restSign;
    }
    Decimal result(std::move(quotient), -scale);
    return result.normalize();
}

Decimal Decimal::roundedToDigits(int digits) const {
    if (coefficient_ == 0)
        return *this;
    return rounded(digits - 1 - magnitude());
}

Decimal Decimal::operator-() const {
    return Decimal(-coefficient_, exponent_);
}

Decimal Decimal::abs() const {
    return Decimal(::abs(coefficient_), exponent_);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    mpz_class x, y;
    const long exponent = aligned(a.coefficient_, a.exponent_, b.coefficient_, b.exponent_, x, y);
    Decimal result(x + y, exponent);
    return result.normalize();
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return a + -b;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    Decimal result(a.coefficient_ * b.coefficient_, a.exponent_ + b.exponent_);
    return result.normalize();
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    // Enough quotient digits that truncating and then rounding equals rounding the exact value.
    const long shift =
        std::max(0L, static_cast<long>(Decimal::maxDigits + 2 + b.significantDigits() -
                                       a.significantDigits()));
    mpz_class quotient = a.coefficient_ * powerOfTen(static_cast<unsigned long>(shift));
    mpz_tdiv_q(quotient.get_mpz_t(), quotient.get_mpz_t(), b.coefficient_.get_mpz_t());
    Decimal result(std::move(quotient), a.exponent_ - b.exponent_ - shift);
    return result.normalize();
}

Decimal Decimal::remainder(const Decimal& divisor) const {
    if (divisor.sign() == 0)
        return *this;
    mpz_class x, y;
    const long exponent =
        aligned(coefficient_, exponent_, divisor.coefficient_, divisor.exponent_, x, y);
    mpz_tdiv_r(x.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    Decimal result(std::move(x), exponent);
    return result.normalize();
}

Decimal Decimal::power(const Decimal& exponent) const {
    if (exponent.isInteger()) {
        const auto count = exponent.toInt64();
        if (sign() == 0 || (count && *count == 0))
            return Decimal(count && *count == 0 ? 1 : 0);
        if (coefficient_ == 1 && exponent_ == 0)
            return *this;
        // Past NUMBER's range either way: overflow, or zero for a fraction's large power.
        const double estimate = (magnitude() + 0.5) * exponent.toDouble();
        if (count && std::fabs(estimate) < 4 * (maxMagnitude + 2)) {
            const auto times = static_cast<unsigned long>(*count < 0 ? -*count : *count);
            mpz_class raised;
            mpz_pow_ui(raised.get_mpz_t(), coefficient_.get_mpz_t(), times);
            Decimal result(std::move(raised), exponent_ * static_cast<long>(times));
            result.normalize();
            return *count < 0 ? Decimal(1) / result : result;
        }
    } else if (sign() < 0) {
        throw EngineError(ErrorKind::ArgumentOutOfRange, {text()});
    }
    const double raised = std::pow(toDouble(), exponent.toDouble());
    if (std::isinf(raised))
        throw EngineError(ErrorKind::NumericOverflow);
    const auto result = fromDouble(raised);
    return result ? *result : Decimal{};
}

int compare(const Decimal& a, const Decimal& b) {
    if (a.sign() != b.sign())
        return a.sign() < b.sign() ? -1 : 1;
    if (a.sign() == 0)
        return 0;
    if (a.magnitude() != b.magnitude())
        return (a.magnitude() < b.magnitude()) == (a.sign() > 0) ? -1 : 1;
    mpz_class x, y;
    aligned(a.coefficient_, a.exponent_, b.coefficient_, b.exponent_, x, y);
    const int order = cmp(x, y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string Decimal::sortKey() const {
    // Sign class, then the leading digit's power of ten, then the digits; a negative number's
    // bytes are complemented and end in 0xFF, so that a longer one sorts first.
    std::string key(1, static_cast<char>(sign() + 1));
    if (sign() == 0)
        return key;
    const auto biased = static_cast<unsigned>(magnitude() + 0x8000);
    std::string body;
    body += static_cast<char>(biased >> 8);
    body += static_cast<char>(biased & 0xFF);
    body += mpz_class(::abs(coefficient_)).get_str();
    if (sign() < 0) {
        for (char& byte : body)
            byte = static_cast<char>(0xFF - static_cast<unsigned char>(byte));
        body += static_cast<char>(0xFF);
    }
    return key + body;
}

} // namespace dbupdate::embedded
