/*
 * Matches text against a shape by recursion: each call handles one literal character or one
 * placeholder at the front and passes the remainders on. Placeholders of variable length try their
 * possible lengths until the rest fits.
 */
#include "TextShape.h"

#include <cstddef>
#include <string>

namespace zptest {

namespace text_shape_detail {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool match(std::string_view text, std::string_view shape)
{
    if (shape.empty())
        return text.empty();
    // For "{digits}-x" close is 7 and spec is "digits". Without a closing brace spec stays empty
    // and the brace is literal.
    const std::size_t close = shape.front() == '{' ? shape.find('}') : std::string_view::npos;
    const std::string_view spec = close == std::string_view::npos ? std::string_view() : shape.substr(1, close - 1);
    const bool placeholder = spec == "any" || spec == "digits" ||
                             (spec.size() > 4 && (spec.substr(0, 4) == "hex:" || spec.substr(0, 4) == "HEX:"));
    if (!placeholder)
        return !text.empty() && text.front() == shape.front() && match(text.substr(1), shape.substr(1));
    const std::string_view rest = shape.substr(close + 1);
    if (spec == "any") {
        for (std::size_t n = 0; n <= text.size(); ++n)
            if (match(text.substr(n), rest))
                return true;
        return false;
    }
    bool (*accepts)(char) = nullptr;
    std::size_t least = 1;
    bool orMore = true;
    if (spec == "digits") {
        accepts = isDigit;
    } else {
        accepts = spec[0] == 'h' ? isLowerHex : isUpperHex;
        std::string count(spec.substr(4));
        orMore = !count.empty() && count.back() == '+';
        if (orMore)
            count.pop_back();
        // The count has to be a number, as stoul throws otherwise; "4+" gives least 4 with orMore
        // set.
        least = static_cast<std::size_t>(std::stoul(count));
    }
    std::size_t run = 0;
    while (run < text.size() && accepts(text[run]))
        ++run;
    if (run < least)
        return false;
    if (!orMore)
        return match(text.substr(least), rest);
    // Longest first, giving characters back: "{digits}5" on "1235" fails with n = 4 and matches
    // with n = 3.
    for (std::size_t n = run; n >= least; --n) {
        if (match(text.substr(n), rest))
            return true;
        // n is unsigned, so after 0 it would wrap round and the loop would not end.
        if (n == 0)
            break;
    }
    return false;
}

}  // namespace text_shape_detail

bool matchesShape(std::string_view text, std::string_view shape)
{
    return text_shape_detail::match(text, shape);
}

}  // namespace zptest
