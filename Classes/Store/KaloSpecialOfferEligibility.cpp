/*
 * Decides whether a special offer row may be shown to the player, by three separate tests: how
 * often it was shown, how long ago, and a requirement text compared with the player's figures. The
 * figures are gathered once into a map and handed to the text test, so one set can serve many
 * rows. The text is read strictly from left to right as name, operator and number, joined by AND
 * or OR. Malformed text makes the offer ineligible, while a row without a limit or text passes
 * that test.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Store/KaloSpecialOfferDetail.h"
#include "Store/KaloSpecialOfferManager.h"

namespace special_offer_requirements {

// The requirement text's tokens: runs of non-space characters; "" past the last one.
class TokenReader {
public:
    // Keeps only a view, so the text must outlive the reader. Only a space separates tokens: in
    // "Coins >=5" the operator is read as ">=5", and the number is taken from the token after it.
    explicit TokenReader(std::string_view text) : text_(text) {}
    std::string_view next()
    {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ')
            ++at_;
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Broken means that the term could not be read, and it ends the whole test; False can still be
// rescued by a following OR.
enum class TermResult { False, True, Broken };

// Consumes three tokens, even when the term is bad. An unknown name or operator gives False, not
// Broken, because compareRequirementValue reports it and returns false.
TermResult readTerm(const KaloSpecialOfferManager& manager, const RequirementVariables& variables, TokenReader& tokens)
{
    const std::string_view name = tokens.next();
    const std::string_view op = tokens.next();
    const std::string_view numberText = tokens.next();
    if (name.empty() || op.empty() || numberText.empty()) {
        special_offer_detail::alert("Invalid Requirements. Unable to find operators");
        return TermResult::Broken;
    }
    // The number is read from the token's start; what follows it is ignored.
    const std::string number(numberText);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would look like a
    // failure.
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    // An end still at the start means no digits were read: "abc" fails here, while "10abc" gives
    // 10.
    if (end == number.c_str() || errno == ERANGE) {
        special_offer_detail::alert("Requirement Failure parsing number or another exception in validation");
        return TermResult::Broken;
    }
    return manager.compareRequirementValue(variables, std::string(name), std::string(op), value) ? TermResult::True
                                                                                                  : TermResult::False;
}

}  // namespace special_offer_requirements

bool KaloSpecialOfferManager::isUnderShowCap(const ZPRow& row) const
{
    const int cap = integerColumn(row, "showCap");
    // A cap below 1 means no limit. With a cap of 3, counts 0 to 2 pass and 3 does not.
    return cap < 1 || getShowCount(row["key"]) < cap;
}

bool KaloSpecialOfferManager::hasTimeGapPassed(const ZPRow& row) const
{
    const int gap = integerColumn(row, "timeGap");
    // Only whole days count: after 2.9 days a gap of 2 has passed and a gap of 3 has not. A gap
    // below 1 asks for no wait.
    return gap < 1 || gap <= std::trunc(getDaysSinceShown(row["key"]));
}

// The keys are the names a requirement text may use, matched exactly, including case.
RequirementVariables KaloSpecialOfferManager::getRequirementVariables() const
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The user's dates are in milliseconds, so the clock is scaled to match. Day figures keep
    // their fraction: an account made 129600000 ms ago has AccountAge 1.5.
    const double nowMs = special_offer_detail::nowSeconds() * 1000.0;
    constexpr double dayMs = 86400000.0;
    // The average divides by at least 1, so a player without purchases causes no division by zero.
    return RequirementVariables{
        {"CP", user->points},
        {"Stars", user->stars},
        {"Coins", user->goldCoins},
        {"Skill", user->skill},
        {"Rubies", user->rubies},
        {"RangeUses", user->totalRangeUses},
        {"ContestCount", user->designCount},
        {"TradeActions", user->tradeActions},
        {"HasGoldPass", user->hasGoldPass() ? 1.0 : 0.0},
        {"MoneySpent", user->userValue},
        {"MaxCardRarity", KaloCollectableCardManager::getHighestOwnedRarity()},
        {"Loadouts", static_cast<double>(
                         ZPZephrinObjectManager::sharedManager()->itemCountForType(KaloTables::KaloLoadouts))},
        {"DaysSinceLastiAP", (nowMs - user->dateLastiAP) / dayMs},
        {"TotaliAP", user->totaliAP},
        {"AccountAge", (nowMs - user->dateCreated) / dayMs},
        {"LastiAPValue", user->lastiAPValue},
        {"MaxiAPValue", user->maxiAPValue},
        {"AverageiAPValue", user->userValue / static_cast<float>(std::max(user->totaliAP, 1))},
        {"SessionCount", user->sessionCount},
    };
}

// AND and OR have equal rank. With a true first term, "Coins > 5 OR Rubies > 5 AND Stars > 3"
// skips the Rubies term and then still needs the Stars term.
bool KaloSpecialOfferManager::meetsRequirements(const ZPRow& row, const RequirementVariables& variables) const
{
    using special_offer_requirements::TermResult;
    const std::string& text = row["requirements"];
    if (text.size() <= 2)
        return true;
    special_offer_requirements::TokenReader tokens(text);
    TermResult value = special_offer_requirements::readTerm(*this, variables, tokens);
    // On each pass, value is the result of all the text read so far.
    while (value != TermResult::Broken) {
        const std::string_view connective = tokens.next();
        if (connective.empty())
            return value == TermResult::True;
        if (connective == "AND") {
            // A false value before AND ends the whole test, whatever follows.
            if (value == TermResult::False)
                return false;
            // The value so far is true here, so the new term alone decides the result.
            value = special_offer_requirements::readTerm(*this, variables, tokens);
        } else if (connective == "OR") {
            if (value == TermResult::True) {
                // Skipped unread: its tokens are neither checked nor looked up.
                tokens.next();
                tokens.next();
                tokens.next();
            } else {
                // False OR a term equals that term, so its result simply replaces the value.
                value = special_offer_requirements::readTerm(*this, variables, tokens);
            }
        } else {
            // Connectives are case-sensitive: "and" ends up here and fails the offer without an
            // alert.
            return false;
        }
    }
    // Reached only through a Broken term, which readTerm has already reported.
    return false;
}

bool KaloSpecialOfferManager::compareRequirementValue(const RequirementVariables& variables, const std::string& name,
                                                      const std::string& op, double number) const
{
    const auto found = variables.find(name);
    // An unknown name fails whatever the operator, even "!=".
    if (found == variables.end()) {
        special_offer_detail::alert("Failed to find variable " + name + " in requirements. Failing");
        return false;
    }
    const double value = found->second;
    if (op == ">=")
        return value >= number;
    if (op == "<=")
        return value <= number;
    if (op == ">")
        return value > number;
    if (op == "<")
        return value < number;
    // Compares doubles exactly, which suits whole counts; a figure with a fraction, such as
    // AccountAge, will hardly ever match.
    if (op == "=")
        return value == number;
    if (op == "!=")
        return value != number;
    special_offer_detail::alert("Illegal Operator " + op + ". You must use a standard operator");
    return false;
}
