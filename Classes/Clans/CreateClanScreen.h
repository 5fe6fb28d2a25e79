#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"

class NodeTextEdit;

// The emblem editor and the specialty picker, built by later clan work. Each fills its slot
// when it lands; an empty slot logs one line when reached and changes nothing.
struct CreateClanLinks {
    using LayersDone = std::function<void(std::vector<std::string> layers)>;
    // The editor over the layers of the player's clan (modify mode) or of a new clan.
    std::function<void(std::vector<std::string> layers, LayersDone done)> editEmblem;
    std::function<void(std::vector<std::string> layers, LayersDone done)> editEmblemForNewClan;
    // The picker with the keys already chosen; it answers with the picked key ("" for back).
    std::function<void(std::set<std::string> chosen, std::function<void(std::string key)> picked)> selectSpecialty;
};

// The form on which a player founds a clan or changes the clan he leads. While a tag is typed
// the server is asked every 0.35 s whether a four-character tag is taken. Registered as
// "CreateClanScreen"; it unloads when it stops, so every showing starts from the layout's
// texts. Main thread only.
class CreateClanScreen : public ZPScreen {
public:
    // Minimum CP choices of the picker, in option order.
    struct MinCPChoice {
        const char* text;
        int value;
    };
    static const std::vector<MinCPChoice>& minCPChoices();
    static const std::vector<std::string>& opennessTitles();
    // Seconds of frame time between two looks at the tag box.
    static constexpr float kTagCheckInterval = 0.35f;
    // A clan unchanged this long gives its tag up.
    static constexpr double kStaleClanMs = 2592000000.0;
    static constexpr std::size_t kTagBytes = 4;
    static constexpr std::size_t kMinNameBytes = 2;
    static constexpr std::size_t kMinBioBytes = 6;
    static constexpr std::size_t kMaxBioBytes = 300;

    CreateClanScreen();

    static CreateClanScreen* screen();
    static CreateClanLinks& links();
    static void showForNewClan();
    static void showForModify();
    // Forgets the accumulated frame time of the tag check (the clock is process-wide).
    static void resetTagCheckClock();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    // The trimmed text of the edit box, or the default when it is empty or missing.
    std::string textOfBox(const std::string& boxName, const std::string& defaultText);
    void checkForClanTagChange();
    void showTagAvailable();
    void showTagTaken();
    // Takes a "GetClan" reply for the tag under test.
    void tagCheckAnswered(const nlohmann::json& reply);
    void minCPTouched();
    void opennessTouched();
    void minCPPicked(int index);
    void opennessPicked(int index);
    void specialtyTouched(int slot);
    void setSpecialty(int slot, const std::string& key);
    void emblemTouched();
    void refreshEmblem();
    void createButtonTouched();
    void backTouched();

    int minCP = 0;
    int openness = 0;
    std::array<std::string, 3> specialties;
    std::vector<std::string> emblemLayers;
    bool modifyMode = false;
    bool changesMade = false;
    std::vector<int> opennessValues{0, 1, 2};
    std::shared_ptr<NodeTextEdit> tagBox;
    std::string lastCheckedTag;
    bool tagAvailable = false;
    bool tagCheckInFlight = false;

private:
    void fillBox(const std::string& boxName, const std::string& text, bool disable);
    void loadClan();
    // The first failed rule's text, or "" when the form may be sent.
    std::string validationFailure(const std::string& tag, const std::string& name, const std::string& bio) const;
    void sendCreate(const std::string& name, const std::string& tag, const std::vector<std::string>& roleNames,
                    const std::string& bio);
    void sendModify(const std::string& tag, const std::vector<std::string>& roleNames, const std::string& bio);
};
