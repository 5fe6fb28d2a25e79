#pragma once

#include <optional>
#include <string>
#include <vector>

// Formats prices in currency style by a locale's money conventions (symbol and its place,
// decimal mark, grouping, digits), read from the system's locale data. A locale the system
// does not have formats like the plain "C" locale: "." as decimal mark, no grouping.
class ZPCurrencyFormatter {
public:
    // The user's locale for money as the environment names it ("de_DE.UTF-8"): LC_ALL, else
    // LC_MONETARY, else LANG; "C" when none is set.
    static std::string currentLocaleName();
    // The locale's identifier: its name without the character set ("de_DE.UTF-8" -> "de_DE").
    static std::string identifierForLocaleName(const std::string& localeName);

    // Takes the locale's conventions and its own currency; forgets any symbol or currency set
    // before.
    void setLocale(const std::string& localeName);
    const std::string& localeIdentifier() const { return identifier_; }

    // Prices in another currency than the locale's: its symbol and digits instead (a short
    // table of well-known symbols, else the code itself). "" goes back to the locale's.
    void setCurrencyCode(const std::string& code);
    const std::string& currencyCode() const { return currencyCode_; }
    const std::string& currencySymbol() const { return currencySymbol_; }
    void setCurrencySymbol(const std::string& symbol) { currencySymbol_ = symbol; }
    // The ISO code of the currency ("EUR"), as the international symbol.
    const std::string& internationalCurrencySymbol() const { return currencyCode_; }

    // The price (a non-negative decimal text such as "1234.5") in currency style, rounded
    // half to even to the currency's digits; "" when the text is not such a number.
    std::string stringFromDecimal(const std::string& price) const;

private:
    struct LocaleMoney {
        std::string code;
        std::string symbol;
        std::string decimalPoint = ".";
        std::string thousandsSeparator;
        std::vector<int> grouping;
        int fractionDigits = 2;
        bool symbolPrecedes = true;
        bool spaceBetween = false;
    };
    static LocaleMoney readLocale(const std::string& localeName);
    std::string groupDigits(const std::string& digits) const;

    std::string identifier_ = "C";
    std::optional<std::string> readName_;
    LocaleMoney locale_;
    std::string currencyCode_;
    std::string currencySymbol_;
    int fractionDigits_ = 2;
};
