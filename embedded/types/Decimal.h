// An exact decimal number as Oracle's NUMBER holds it: up to 38 significant digits.
#pragma once

#include <cstdint>
#include <gmpxx.h>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

class Decimal {
public:
    static constexpr int maxDigits = 38;

    enum class Rounding { HalfAwayFromZero, TowardZero, Down, Up };

    Decimal() = default;
    explicit Decimal(std::int64_t value);

    // Oracle's number syntax ([+-]digits[.digits][E[+-]digits], blanks around allowed),
    // rounded to 38 significant digits. Throws ORA-01426 beyond NUMBER's range.
    static std::optional<Decimal> parse(std::string_view text);
    // The shortest decimal that reads back as `value`; nullopt for infinities and NaN.
    static std::optional<Decimal> fromDouble(double value);

    // Without exponent, as the engine prints numbers: "-0.5", "120", "0".
    std::string text() const;
    double toDouble() const;
    std::optional<std::int64_t> toInt64() const;

    int sign() const { return sgn(coefficient_); }
    bool isInteger() const { return exponent_ >= 0; }
    int significantDigits() const;
    // The power of ten of the leading digit: 2 for 123.4, -1 for 0.5.
    int magnitude() const;

    // Keeps `scale` digits after the point (a negative scale rounds left of it).
    Decimal rounded(int scale, Rounding rounding = Rounding::HalfAwayFromZero) const;
    Decimal roundedToDigits(int digits) const;

    Decimal operator-() const;
    Decimal abs() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Rounded to 38 significant digits; the divisor must not be zero.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    // m - n * TRUNC(m / n), exact; MOD(m, 0) is m.
    Decimal remainder(const Decimal& divisor) const;
    // Integer powers exactly, then rounded to 38 digits; other powers through double.
    // Throws ORA-01428 for a negative base with a fractional exponent.
    Decimal power(const Decimal& exponent) const;

    friend int compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }

    // Bytes whose memcmp order is numeric order.
    std::string sortKey() const;

private:
    Decimal(mpz_class coefficient, long exponent);
    // Strips trailing zeros, rounds to 38 digits and checks NUMBER's range (ORA-01426).
    Decimal& normalize();

    mpz_class coefficient_; // value = coefficient_ * 10^exponent_
    long exponent_ = 0;
};

} // namespace dbupdate::embedded
