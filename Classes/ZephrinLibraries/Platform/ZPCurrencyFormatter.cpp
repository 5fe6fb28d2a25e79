#include "Platform/ZPCurrencyFormatter.h"

#include <climits>
#include <cstdlib>

#include <langinfo.h>
#include <locale.h>

#include "Foundation/ZPString.h"

namespace {

struct KnownCurrency {
    const char* code;
    const char* symbol;
    int fractionDigits;
};

// Symbols for prices in a currency other than the locale's own.
constexpr KnownCurrency kKnownCurrencies[] = {
    {"USD", "$", 2},  {"EUR", "\u20AC", 2}, {"GBP", "\u00A3", 2},
    {"JPY", "\u00A5", 0}, {"KRW", "\u20A9", 0}, {"INR", "\u20B9", 2},
};

std::string localeEnvText(const char* name)
{
    const char* text = std::getenv(name);
    return text ? std::string(text) : std::string();
}

// A one-byte numeric item of the locale; CHAR_MAX (or nothing) means "not given".
int numericItem(locale_t locale, nl_item item, int fallback)
{
    const char* text = nl_langinfo_l(item, locale);
    if (text == nullptr || text[0] == CHAR_MAX)
        return fallback;
    return static_cast<unsigned char>(text[0]);
}

locale_t openLocale(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (locale_t locale = newlocale(LC_MONETARY_MASK, name.c_str(), nullptr))
        return locale;
    if (name.find('.') == std::string::npos) {
        for (const char* codeset : {".UTF-8", ".utf8"}) {
            if (locale_t locale = newlocale(LC_MONETARY_MASK, (name + codeset).c_str(), nullptr))
                return locale;
        }
    }
    return nullptr;
}

// Adds one to a text of decimal digits.
void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string ZPCurrencyFormatter::currentLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        if (std::string value = localeEnvText(name); !value.empty())
            return value;
    }
    return "C";
}

std::string ZPCurrencyFormatter::identifierForLocaleName(const std::string& localeName)
{
    // "de_DE.UTF-8@euro" -> "de_DE@euro": the character set is no part of the identity.
    const std::size_t dot = localeName.find('.');
    if (dot == std::string::npos)
        return localeName;
    const std::size_t at = localeName.find('@', dot);
    return localeName.substr(0, dot) + (at == std::string::npos ? std::string() : localeName.substr(at));
}

ZPCurrencyFormatter::LocaleMoney ZPCurrencyFormatter::readLocale(const std::string& localeName)
{
    LocaleMoney money;
    locale_t locale = openLocale(localeName);
    if (locale == nullptr)
        return money;
    money.code = ZPString::trim(nl_langinfo_l(INT_CURR_SYMBOL, locale), " ");
    money.symbol = nl_langinfo_l(CURRENCY_SYMBOL, locale);
    if (const std::string point = nl_langinfo_l(MON_DECIMAL_POINT, locale); !point.empty())
        money.decimalPoint = point;
    money.thousandsSeparator = nl_langinfo_l(MON_THOUSANDS_SEP, locale);
    for (const char* group = nl_langinfo_l(MON_GROUPING, locale); group != nullptr && *group != '\0'; ++group) {
        if (*group == CHAR_MAX || *group <= 0) {
            money.grouping.push_back(-1);  // no further grouping
            break;
        }
        money.grouping.push_back(*group);
    }
    money.fractionDigits = numericItem(locale, FRAC_DIGITS, 2);
    if (money.fractionDigits > 6)
        money.fractionDigits = 2;
    money.symbolPrecedes = numericItem(locale, P_CS_PRECEDES, 1) == 1;
    money.spaceBetween = numericItem(locale, P_SEP_BY_SPACE, 0) == 1;
    freelocale(locale);
    return money;
}

void ZPCurrencyFormatter::setLocale(const std::string& localeName)
{
    // The system's locale data is read again only when the locale changes.
    if (!readName_ || *readName_ != localeName) {
        locale_ = readLocale(localeName);
        readName_ = localeName;
    }
    identifier_ = identifierForLocaleName(localeName);
    currencyCode_ = locale_.code;
    currencySymbol_ = locale_.symbol;
    fractionDigits_ = locale_.fractionDigits;
}

void ZPCurrencyFormatter::setCurrencyCode(const std::string& code)
{
    if (code.empty() || code == locale_.code) {
        currencyCode_ = locale_.code;
        currencySymbol_ = locale_.symbol;
        fractionDigits_ = locale_.fractionDigits;
        return;
    }
    currencyCode_ = code;
    currencySymbol_ = code;
    fractionDigits_ = 2;
    for (const KnownCurrency& known : kKnownCurrencies) {
        if (code == known.code) {
            currencySymbol_ = known.symbol;
            fractionDigits_ = known.fractionDigits;
        }
    }
}

std::string ZPCurrencyFormatter::groupDigits(const std::string& digits) const
{
    if (locale_.thousandsSeparator.empty() || locale_.grouping.empty())
        return digits;
    std::string out;
    std::size_t end = digits.size();
    std::size_t index = 0;
    int size = locale_.grouping.front();
    while (size > 0 && end > static_cast<std::size_t>(size)) {
        out.insert(0, locale_.thousandsSeparator + digits.substr(end - size, size));
        end -= size;
        // The last size given repeats; -1 ends the grouping.
        if (index + 1 < locale_.grouping.size())
            size = locale_.grouping[++index];
    }
    return digits.substr(0, end) + out;
}

std::string ZPCurrencyFormatter::stringFromDecimal(const std::string& price) const
{
    const std::size_t point = price.find('.');
    std::string whole = price.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : price.substr(point + 1);
    const auto allDigits = [](const std::string& text) {
        return text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction))
        return {};

    const std::size_t digits = static_cast<std::size_t>(fractionDigits_);
    if (fraction.size() > digits) {
        const std::string dropped = fraction.substr(digits);
        fraction.resize(digits);
        std::string kept = whole + fraction;
        const bool pastHalf = dropped[0] > '5'
                              || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
        const bool exactlyHalf = dropped[0] == '5' && !pastHalf;
        if (pastHalf || (exactlyHalf && (kept.back() - '0') % 2 == 1))
            incrementDigits(kept);
        whole = kept.substr(0, kept.size() - digits);
        fraction = kept.substr(kept.size() - digits);
    }
    fraction.resize(digits, '0');
    const std::size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);

    std::string number = groupDigits(whole);
    if (digits > 0)
        number += locale_.decimalPoint + fraction;
    if (currencySymbol_.empty())
        return number;
    const std::string gap = locale_.spaceBetween ? " " : "";
    return locale_.symbolPrecedes ? currencySymbol_ + gap + number : number + gap + currencySymbol_;
}
