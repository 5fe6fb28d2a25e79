#include "ObjectStore/ZPObjectStoreText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ObjectStore/ZPRow.h"

namespace ZPObjectStoreText {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether every byte of [p, end) is a digit, eight (or four) bytes at a time with the last
// word overlapping: the store's numbers are millisecond dates and six-decimal texts, and the
// collation reads both sides of every comparison.
bool allDigits(const char* p, const char* end)
{
    // A high bit is set where a byte is below '0', above '9' or not ASCII.
    const auto word = [](const char* at) {
        std::uint64_t bits;
        std::memcpy(&bits, at, sizeof bits);
        return (((bits - 0x3030303030303030ULL) | (bits + 0x4646464646464646ULL) | bits) & 0x8080808080808080ULL) == 0;
    };
    const auto half = [](const char* at) {
        std::uint32_t bits;
        std::memcpy(&bits, at, sizeof bits);
        return (((bits - 0x30303030U) | (bits + 0x46464646U) | bits) & 0x80808080U) == 0;
    };
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (length >= 8) {
        for (; end - p > 8; p += 8)
            if (!word(p))
                return false;
        return word(end - 8);
    }
    if (length >= 4)
        return half(p) && half(end - 4);
    for (; p < end; ++p)
        if (!isDigit(*p))
            return false;
    return true;
}

// A decimal number read in place: its digits (the integer part, then the fraction) without
// leading and trailing zeros, and the power of ten of the first of them. Its value is
// 0.d1d2d3... times 10 to the magnitude; no significant digit means zero.
struct Decimal {
    const char* integer = nullptr;
    std::size_t integerLength = 0;
    const char* fraction = nullptr;
    std::size_t fractionLength = 0;
    std::size_t first = 0;  // index of the first significant digit
    std::size_t last = 0;   // one past the last significant digit
    long long magnitude = 0;
    bool negative = false;

    bool isZero() const { return first == last; }
    char digit(std::size_t index) const
    {
        return index < integerLength ? integer[index] : fraction[index - integerLength];
    }
};

// Far beyond any text SQLite holds; keeps the magnitude from overflowing.
constexpr long long kExponentLimit = 1000000000LL;

bool readDecimal(std::string_view text, Decimal& out)
{
    const char* p = text.data();
    const char* end = p + text.size();
    if (p < end && (*p == '+' || *p == '-')) {
        out.negative = *p == '-';
        ++p;
    }
    out.integer = p;
    while (p < end && isDigit(*p))
        ++p;
    out.integerLength = static_cast<std::size_t>(p - out.integer);
    out.fraction = p;
    if (p < end && *p == '.') {
        out.fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        out.fractionLength = static_cast<std::size_t>(p - out.fraction);
    }
    if (out.integerLength + out.fractionLength == 0)
        return false;
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        const char* digits = p;
        while (p < end && isDigit(*p)) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p == digits)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (p != end)
        return false;
    const std::size_t count = out.integerLength + out.fractionLength;
    while (out.first < count && out.digit(out.first) == '0')
        ++out.first;
    out.last = count;
    while (out.last > out.first && out.digit(out.last - 1) == '0')
        --out.last;
    out.magnitude = static_cast<long long>(out.integerLength) + exponent - static_cast<long long>(out.first);
    return true;
}

// The forms the store holds in one pass, without the full reading: digits with an optional
// fraction ("1750000000000", "10.000000", ".5"). A sign or an exponent leaves it to
// readDecimal; any other character makes the text no number.
enum class Shape { Plain, General, Text };

struct PlainNumber {
    const char* integer = nullptr;
    std::size_t integerLength = 0;
    const char* fraction = nullptr;
    std::size_t fractionLength = 0;
};

Shape shapeOf(std::string_view text, PlainNumber& out)
{
    const char* p = text.data();
    const char* end = p + text.size();
    if (*p == '+' || *p == '-')
        return Shape::General;
    if (!isDigit(*p) && *p != '.')
        return Shape::Text;
    out.integer = p;
    if (allDigits(p, end)) {
        // A whole number, as the dates are.
        out.integerLength = text.size();
        out.fraction = end;
        out.fractionLength = 0;
        return Shape::Plain;
    }
    const char* point = static_cast<const char*>(std::memchr(p, '.', text.size()));
    const char* integerEnd = point ? point : end;
    out.integerLength = static_cast<std::size_t>(integerEnd - p);
    out.fraction = point ? point + 1 : end;
    out.fractionLength = static_cast<std::size_t>(end - out.fraction);
    if (allDigits(p, integerEnd) && allDigits(out.fraction, end))
        return out.integerLength + out.fractionLength ? Shape::Plain : Shape::Text;
    // Not plain: an exponent leaves it to readDecimal; anything else is text.
    while (p < end && (isDigit(*p) || *p == '.'))
        ++p;
    return p < end && (*p == 'e' || *p == 'E') ? Shape::General : Shape::Text;
}

int signOf(int value) { return (value > 0) - (value < 0); }

int comparePlain(PlainNumber a, PlainNumber b)
{
    while (a.integerLength && *a.integer == '0') {
        ++a.integer;
        --a.integerLength;
    }
    while (b.integerLength && *b.integer == '0') {
        ++b.integer;
        --b.integerLength;
    }
    if (a.integerLength != b.integerLength)
        return a.integerLength < b.integerLength ? -1 : 1;
    if (const int order = a.integerLength ? std::memcmp(a.integer, b.integer, a.integerLength) : 0)
        return signOf(order);
    while (a.fractionLength && a.fraction[a.fractionLength - 1] == '0')
        --a.fractionLength;
    while (b.fractionLength && b.fraction[b.fractionLength - 1] == '0')
        --b.fractionLength;
    const std::size_t shorter = a.fractionLength < b.fractionLength ? a.fractionLength : b.fractionLength;
    if (const int order = shorter ? std::memcmp(a.fraction, b.fraction, shorter) : 0)
        return signOf(order);
    return a.fractionLength < b.fractionLength ? -1 : (a.fractionLength > b.fractionLength ? 1 : 0);
}

int compareBytes(std::string_view a, std::string_view b)
{
    const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    const int bytes = shorter ? std::memcmp(a.data(), b.data(), shorter) : 0;
    if (bytes != 0)
        return bytes;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareDecimals(const Decimal& a, const Decimal& b)
{
    const int signA = a.isZero() ? 0 : (a.negative ? -1 : 1);
    const int signB = b.isZero() ? 0 : (b.negative ? -1 : 1);
    if (signA != signB)
        return signA < signB ? -1 : 1;
    if (signA == 0)
        return 0;
    int order = 0;
    if (a.magnitude != b.magnitude) {
        order = a.magnitude < b.magnitude ? -1 : 1;
    } else {
        std::size_t i = a.first, j = b.first;
        for (; i < a.last && j < b.last; ++i, ++j)
            if (a.digit(i) != b.digit(j)) {
                order = a.digit(i) < b.digit(j) ? -1 : 1;
                break;
            }
        if (order == 0 && (i < a.last) != (j < b.last))
            order = i < a.last ? 1 : -1;
    }
    return signA < 0 ? -order : order;
}

}  // namespace

std::string fixed(double value)
{
    if (!std::isfinite(value))
        return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[400];  // the largest double in fixed notation needs 309 digits + 7
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

bool parseNumber(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr == begin)
        return false;
    value = parsed;
    return true;
}

bool isDecimalNumber(std::string_view text)
{
    if (text.empty())
        return false;
    PlainNumber plain;
    Decimal ignored;
    const Shape shape = shapeOf(text, plain);
    return shape == Shape::Plain || (shape == Shape::General && readDecimal(text, ignored));
}

int compare(std::string_view a, std::string_view b)
{
    // Ranks: the empty text, numbers, other texts.
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    // The same bytes are the same value: most comparisons of flags and keys end here.
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0)
        return 0;
    PlainNumber plainA, plainB;
    const Shape shapeA = shapeOf(a, plainA);
    const Shape shapeB = shapeOf(b, plainB);
    if (shapeA == Shape::Plain && shapeB == Shape::Plain)
        return comparePlain(plainA, plainB);
    if (shapeA == Shape::Text && shapeB == Shape::Text)
        return compareBytes(a, b);
    Decimal numberA, numberB;
    const bool isNumberA = shapeA != Shape::Text && readDecimal(a, numberA);
    const bool isNumberB = shapeB != Shape::Text && readDecimal(b, numberB);
    if (isNumberA && isNumberB)
        return compareDecimals(numberA, numberB);
    if (isNumberA != isNumberB)
        return isNumberA ? -1 : 1;
    return compareBytes(a, b);
}

const std::string& textOrEmpty(const ZPRow& row, const std::string& column)
{
    static const std::string empty;
    const std::string& text = row[column];
    return text == "NULL" ? empty : text;
}

}  // namespace ZPObjectStoreText
