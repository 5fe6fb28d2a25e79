#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The player's referral code (the profile ID), a mark for each referred player up to five, the
// share button and a help text. Registered as "ReferralScreen"; built anew at each showing.
class ReferralScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+ReferralScreen";
    static const char* const kHelpText;

    ReferralScreen();
    ~ReferralScreen() override;

    static ReferralScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
};
