// Reading the store configuration into drafts with the parser's event interface: a parsed tree
// of a 200-item configuration costs more to build and free than the records made from it.
#include "Store/KaloCollectableStoreCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Foundation/ZPJSON.h"

using nlohmann::json;

namespace store_catalogue_reader {

// Each open container has one frame, and its type decides how the next key or value is read. An
// array such as "Items" and each object in it have separate types, because a value in the first is
// a new element and a value in the second belongs to the last key.
enum class FrameType {
    Top,  // the single value read; the draft it fills is given by topKind
    Configuration,
    Specials,
    Sections,
    Section,
    Items,
    Item,
    Variants,
    Packs,
    Pack,
    Cost,
    Reward,  // inside a pack's "Reward": the tree is built as it is
    Skip,    // a container nothing is read from
};

// Selects both the type topDraft is cast to and the frame opened for the value, so it must match
// the draft handed to CatalogueEvents: the pointer is a void* and nothing checks the pair.
enum class TopKind { Configuration, Section, Item, Pack };

// The members the frames read; Other for the rest.
enum class Key {
    Other,
    ExpireDayLimit,
    Specials,
    Sections,
    TimedSection,
    SectionName,
    Items,
    Name,
    Description,
    Set,
    Group,
    StartDate,
    StartDateGoldPass,
    EndDate,
    VariantsToShow,
    Packs,
    Crate,
    Quantity,
    PersonalQuantity,
    Cost,
    Reward,
    GoldCoins,
    Rubies,
    IAP,
};

// The frame is part of the lookup because the same text means different things in different
// places: "Name" is found in an item and in a pack, while "Cost" directly inside an item gives
// Other and its value is passed over. The match is exact and case-sensitive.
Key keyOf(FrameType frame, const std::string& key)
{
    struct Entry {
        std::string_view text;  // the length is compared first
        Key key;
    };
    static const Entry configuration[] = {
        {"ExpireDayLimit", Key::ExpireDayLimit}, {"Specials", Key::Specials}, {"Sections", Key::Sections}};
    static const Entry section[] = {
        {"TimedSection", Key::TimedSection}, {"SectionName", Key::SectionName}, {"Items", Key::Items}};
    static const Entry item[] = {{"Name", Key::Name},
                                 {"Description", Key::Description},
                                 {"Set", Key::Set},
                                 {"Group", Key::Group},
                                 {"StartDate", Key::StartDate},
                                 {"StartDateGoldPass", Key::StartDateGoldPass},
                                 {"EndDate", Key::EndDate},
                                 {"VariantsToShow", Key::VariantsToShow},
                                 {"Packs", Key::Packs}};
    static const Entry pack[] = {{"Name", Key::Name},         {"Crate", Key::Crate},
                                 {"Quantity", Key::Quantity}, {"PersonalQuantity", Key::PersonalQuantity},
                                 {"Cost", Key::Cost},         {"Reward", Key::Reward}};
    static const Entry cost[] = {{"GoldCoins", Key::GoldCoins}, {"Rubies", Key::Rubies}, {"iAP", Key::IAP}};
    auto find = [text = std::string_view(key)](const auto& entries) {
        for (const Entry& entry : entries)
            if (text == entry.text)
                return entry.key;
        return Key::Other;
    };
    switch (frame) {
    case FrameType::Configuration: return find(configuration);
    case FrameType::Section: return find(section);
    case FrameType::Item: return find(item);
    case FrameType::Pack: return find(pack);
    case FrameType::Cost: return find(cost);
    default: return Key::Other;
    }
}

// The three number types of the library fold into one Kind, so 5 and 5.0 are treated alike from
// here on. What JSON text cannot hold, such as a binary value, becomes Other.
Kind kindOf(const json& value)
{
    switch (value.type()) {
    case json::value_t::null: return Kind::Null;
    case json::value_t::boolean: return Kind::Boolean;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return Kind::Number;
    case json::value_t::string: return Kind::String;
    case json::value_t::array: return Kind::Array;
    case json::value_t::object: return Kind::Object;
    default: return Kind::Other;
    }
}

// Fills drafts from the parser's events. Only a pack's "Reward" value is kept as a tree, built
// as the parser would build it (a repeated member replaces the earlier one).
class CatalogueEvents {
public:
    // The Top frame carries no draft of its own, since top() uses topDraft. It is not popped by a
    // balanced run of events, so frames.back() is valid at every event.
    CatalogueEvents(TopKind kind, void* draft) : topKind(kind), topDraft(draft) { frames.push_back({FrameType::Top}); }

    // Every value event is turned into a json value and goes through raw(), so scalars and opening
    // containers share one path. For a container that value is still empty, and its content
    // arrives in later events.
    bool null() { return raw(json()); }
    bool boolean(bool value) { return raw(json(value)); }
    bool number_integer(std::int64_t value) { return raw(json(value)); }
    bool number_unsigned(std::uint64_t value) { return raw(json(value)); }
    bool number_float(double value, const std::string&) { return raw(json(value)); }
    // The string is moved out of the caller's buffer, which is why replay() passes a copy of its
    // own.
    bool string(std::string& value) { return raw(json(std::move(value))); }
    bool binary(json::binary_t&) { return raw(json(json::value_t::binary)); }
    bool start_object(std::size_t) { return raw(json(json::value_t::object)); }
    bool start_array(std::size_t) { return raw(json(json::value_t::array)); }

    bool key(std::string& text)
    {
        // A key only records where the next value belongs; nothing is stored in a scalar slot
        // until raw() receives that value.
        Frame& frame = frames.back();
        switch (frame.type) {
        // Members mostly come in key order: appended without a search.
        case FrameType::Reward: member = &ZPJSON::appendMember(*tree.back(), std::move(text)); break;
        case FrameType::Specials: {
            PackDraft& special = static_cast<ConfigurationDraft*>(frame.draft)->specials[text];
            // A repeated name finds the draft of its earlier occurrence. Resetting it keeps
            // members of the first pack from showing through in the second.
            special = PackDraft();
            // The pointer stays good while the pack is read, because a std::map does not move its
            // entries when others are added.
            frame.special = &special;
            break;
        }
        case FrameType::Skip: break;
        default: frame.key = keyOf(frame.type, text); break;
        }
        return true;
    }

    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Returning false makes sax_parse give up and return false, which readConfiguration turns into
    // an empty draft.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Frame {
        FrameType type;
        void* draft = nullptr;
        Key key = Key::Other;
        PackDraft* special = nullptr;  // Specials: the member being read
        // Starts at 1 for the container that caused the frame. For [[1],{}] the count goes 1, 2,
        // 1, 2, 1, 0, and the frame is popped at 0.
        int open = 1;                  // Skip: containers open inside it
    };

    bool close()
    {
        Frame& frame = frames.back();
        // One Reward frame covers the whole tree, however deep, so a closing bracket shortens tree
        // and the frame goes only with the last entry. For {"a":{"b":1}} tree grows to two
        // entries, and the second closing brace empties it and pops the frame.
        if (frame.type == FrameType::Reward) {
            tree.pop_back();
            if (tree.empty())
                frames.pop_back();
        } else if (frame.type != FrameType::Skip || --frame.open == 0) {
            // Reached by ordinary frames on their first close, and by a Skip frame only once its
            // count has come down to zero.
            frames.pop_back();
        }
        return true;
    }

    // This may reallocate frames, so a Frame reference taken earlier must not be used after a call
    // that can push. The callers read type, draft and key first and push last.
    void push(FrameType type, void* draft = nullptr) { frames.push_back({type, draft}); }

    // A container nothing is read from is walked past.
    void skipIfOpened(Kind kind)
    {
        // Scalars have no closing event and therefore need no frame. Without one for an unread
        // container, its end event would pop the frame of the enclosing object.
        if (kind == Kind::Object || kind == Kind::Array)
            push(FrameType::Skip);
    }

    // Marks whether the value was an object and opens the matching frame if so. Any other value
    // still leaves its draft behind with isObject false, which the isWellFormed functions later
    // refuse.
    template <typename Draft>
    void element(Draft& draft, FrameType objectFrame, Kind kind)
    {
        draft.isObject = kind == Kind::Object;
        if (draft.isObject)
            push(objectFrame, &draft);
        else
            skipIfOpened(kind);
    }

    static Scalar scalarOf(json& value, Kind kind)
    {
        // Begins from a fresh Scalar, so a repeated member leaves nothing of the earlier value:
        // "Name":"a" followed by "Name":3 ends with kind Number and an empty text.
        Scalar scalar;
        scalar.kind = kind;
        if (kind == Kind::Boolean)
            scalar.flag = value.get<bool>();
        else if (kind == Kind::Number)
            scalar.number = value.get<double>();
        else if (kind == Kind::String)
            scalar.text = std::move(value.get_ref<std::string&>());
        return scalar;
    }

    // A container in the place of a scalar is recorded by its kind alone and its content is
    // skipped. The wrong type thus stays visible to the later checks and the following events stay
    // in step.
    void scalarMember(Scalar& slot, json& value, Kind kind)
    {
        slot = scalarOf(value, kind);
        skipIfOpened(kind);
    }

    // The tree under construction takes the value; a container becomes the new top.
    void placeInTree(json&& value)
    {
        // Tree entries point into the reward itself. They hold because a parent gets no new
        // element while one of its children is open, so a growing array cannot move a container
        // that is still being filled.
        json* target = tree.back();
        json* placed;
        // An array takes the value at its end. An object takes it in the slot that key() prepared,
        // so every value in an object must follow its own key event.
        if (target->is_array()) {
            target->get_ref<json::array_t&>().push_back(std::move(value));
            placed = &target->get_ref<json::array_t&>().back();
        } else {
            *member = std::move(value);
            // After a nested object closes, member still points at a slot inside it. The next key
            // of the outer object sets it anew before it is used again.
            placed = member;
        }
        // Scalars are complete at once, while an array or object stays on the stack until its end
        // event reaches close().
        if (placed->is_structured())
            tree.push_back(placed);
    }

    bool raw(json&& value)
    {
        Frame& frame = frames.back();
        // Tested ahead of the switch, since inside a reward every value is kept and no key has a
        // meaning here.
        if (frame.type == FrameType::Reward) {
            placeInTree(std::move(value));
            return true;
        }
        const Kind kind = kindOf(value);
        switch (frame.type) {
        case FrameType::Top: top(kind); break;
        case FrameType::Skip:
            // Only containers are counted, matching close(), which is called for containers only.
            if (kind == Kind::Object || kind == Kind::Array)
                ++frame.open;
            break;
        case FrameType::Configuration: configurationMember(*static_cast<ConfigurationDraft*>(frame.draft), frame.key, value, kind); break;
        case FrameType::Specials: element(*frame.special, FrameType::Pack, kind); break;
        case FrameType::Sections: {
            auto& sections = static_cast<ConfigurationDraft*>(frame.draft)->sections;
            // Growing the vector may move the earlier section drafts, which is harmless because
            // their frames are already closed. The same holds for items and packs below.
            sections.emplace_back();
            // Every element gets a draft, even one that is no object, so positions in the list
            // agree with those in the text.
            element(sections.back(), FrameType::Section, kind);
            break;
        }
        case FrameType::Section: sectionMember(*static_cast<SectionDraft*>(frame.draft), frame.key, value, kind); break;
        case FrameType::Items: {
            auto& items = static_cast<SectionDraft*>(frame.draft)->items;
            items.emplace_back();
            element(items.back(), FrameType::Item, kind);
            break;
        }
        case FrameType::Item: itemMember(*static_cast<ItemDraft*>(frame.draft), frame.key, value, kind); break;
        case FrameType::Variants: {
            // Only strings are stored. Any other element clears the flag, so ["a",1,"b"] leaves
            // two variants and variantsAllStrings false.
            auto* item = static_cast<ItemDraft*>(frame.draft);
            if (kind == Kind::String)
                item->variants.push_back(std::move(value.get_ref<std::string&>()));
            else
                item->variantsAllStrings = false;
            skipIfOpened(kind);
            break;
        }
        case FrameType::Packs: {
            auto& packs = static_cast<ItemDraft*>(frame.draft)->packs;
            packs.emplace_back();
            element(packs.back(), FrameType::Pack, kind);
            break;
        }
        case FrameType::Pack: packMember(*static_cast<PackDraft*>(frame.draft), frame.key, std::move(value), kind); break;
        case FrameType::Cost: {
            // A member with another name leaves the three prices alone. Several prices may be
            // filled at once, as nothing here chooses between them.
            CostDraft& cost = *static_cast<CostDraft*>(frame.draft);
            if (frame.key == Key::GoldCoins)
                scalarMember(cost.goldCoins, value, kind);
            else if (frame.key == Key::Rubies)
                scalarMember(cost.rubies, value, kind);
            else if (frame.key == Key::IAP)
                scalarMember(cost.iAP, value, kind);
            else
                skipIfOpened(kind);
            break;
        }
        case FrameType::Reward: break;
        }
        return true;
    }

    void top(Kind kind)
    {
        switch (topKind) {
        case TopKind::Configuration: element(*static_cast<ConfigurationDraft*>(topDraft), FrameType::Configuration, kind); break;
        case TopKind::Section: element(*static_cast<SectionDraft*>(topDraft), FrameType::Section, kind); break;
        case TopKind::Item: element(*static_cast<ItemDraft*>(topDraft), FrameType::Item, kind); break;
        case TopKind::Pack: element(*static_cast<PackDraft*>(topDraft), FrameType::Pack, kind); break;
        }
    }

    void configurationMember(ConfigurationDraft& draft, Key key, json& value, Kind kind)
    {
        if (key == Key::ExpireDayLimit) {
            scalarMember(draft.expireDayLimit, value, kind);
        } else if (key == Key::Specials) {
            // The kind is stored even when it is the wrong one, so that a "Specials" of a wrong
            // type can be told from a missing one. The clear drops the entries of an earlier
            // occurrence.
            draft.specialsKind = kind;
            draft.specials.clear();
            if (kind == Kind::Object)
                push(FrameType::Specials, &draft);
            else
                skipIfOpened(kind);
        } else if (key == Key::Sections) {
            draft.sectionsKind = kind;
            // Cleared before the new list is read, otherwise a second "Sections" would add its
            // elements to those of the first. It also leaves the list empty when the new value is
            // no array.
            draft.sections.clear();
            if (kind == Kind::Array)
                push(FrameType::Sections, &draft);
            else
                skipIfOpened(kind);
        } else {
            skipIfOpened(kind);
        }
    }

    void sectionMember(SectionDraft& draft, Key key, json& value, Kind kind)
    {
        if (key == Key::TimedSection) {
            scalarMember(draft.timed, value, kind);
        } else if (key == Key::SectionName) {
            scalarMember(draft.sectionName, value, kind);
        } else if (key == Key::Items) {
            draft.itemsKind = kind;
            draft.items.clear();
            if (kind == Kind::Array)
                push(FrameType::Items, &draft);
            else
                skipIfOpened(kind);
        } else {
            skipIfOpened(kind);
        }
    }

    void itemMember(ItemDraft& draft, Key key, json& value, Kind kind)
    {
        switch (key) {
        case Key::Name: scalarMember(draft.name, value, kind); break;
        case Key::Description: scalarMember(draft.description, value, kind); break;
        case Key::Set: scalarMember(draft.set, value, kind); break;
        case Key::Group: scalarMember(draft.group, value, kind); break;
        case Key::StartDate: scalarMember(draft.startDate, value, kind); break;
        case Key::StartDateGoldPass: scalarMember(draft.startDateGoldPass, value, kind); break;
        case Key::EndDate: scalarMember(draft.endDate, value, kind); break;
        case Key::VariantsToShow:
            draft.variantsKind = kind;
            draft.variants.clear();
            // Set back with the list, so a non-string in an earlier "VariantsToShow" does not
            // count against the last one. An empty array keeps it true.
            draft.variantsAllStrings = true;
            if (kind == Kind::Array)
                push(FrameType::Variants, &draft);
            else
                skipIfOpened(kind);
            break;
        case Key::Packs:
            draft.packsKind = kind;
            draft.packs.clear();
            if (kind == Kind::Array)
                push(FrameType::Packs, &draft);
            else
                skipIfOpened(kind);
            break;
        default: skipIfOpened(kind); break;
        }
    }

    void packMember(PackDraft& draft, Key key, json&& value, Kind kind)
    {
        switch (key) {
        case Key::Name: scalarMember(draft.name, value, kind); break;
        case Key::Crate: scalarMember(draft.crate, value, kind); break;
        case Key::Quantity: scalarMember(draft.quantity, value, kind); break;
        case Key::PersonalQuantity: scalarMember(draft.personalQuantity, value, kind); break;
        case Key::Cost:
            draft.costKind = kind;
            // The whole cost is replaced, so {"GoldCoins":5} followed by a second "Cost" of
            // {"Rubies":2} leaves rubies only.
            draft.cost = CostDraft();
            if (kind == Kind::Object)
                push(FrameType::Cost, &draft.cost);
            else
                skipIfOpened(kind);
            break;
        case Key::Reward:
            // Kept whole, whatever its type: the reward definition holds it.
            draft.rewardKind = kind;
            // For an object or array the value is an empty container at this point. It must be in
            // its final place before tree takes its address, as the events that follow fill it
            // there.
            draft.reward = std::move(value);
            // A scalar or null reward is complete already and gets no closing event. A frame
            // pushed for it would never be popped and would swallow the pack's remaining members.
            if (draft.reward.is_structured()) {
                push(FrameType::Reward);
                tree.assign(1, &draft.reward);
            }
            break;
        default: skipIfOpened(kind); break;
        }
    }

    TopKind topKind;
    void* topDraft;
    std::vector<Frame> frames;
    std::vector<json*> tree;  // Reward: the open containers, innermost last
    json* member = nullptr;   // Reward: the object member the next value fills
};

// The events of a parsed value, as the parser would give them for its text.
bool replay(const json& value, CatalogueEvents& events)
{
    switch (value.type()) {
    case json::value_t::null: return events.null();
    case json::value_t::boolean: return events.boolean(value.get<bool>());
    case json::value_t::number_integer: return events.number_integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return events.number_unsigned(value.get<std::uint64_t>());
    // The second argument stands for the number's source text, which number_float ignores.
    case json::value_t::number_float: return events.number_float(value.get<double>(), std::string());
    case json::value_t::string: {
        std::string text = value.get<std::string>();
        return events.string(text);
    }
    case json::value_t::object: {
        if (!events.start_object(value.size()))
            return false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string key = it.key();
            if (!events.key(key) || !replay(it.value(), events))
                return false;
        }
        return events.end_object();
    }
    case json::value_t::array: {
        if (!events.start_array(value.size()))
            return false;
        for (const json& element : value)
            if (!replay(element, events))
                return false;
        return events.end_array();
    }
    default: {
        json::binary_t none;
        return events.binary(none);
    }
    }
}

bool readConfiguration(std::string_view text, ConfigurationDraft& configuration)
{
    // Cleared first, so a reused draft holds nothing of an earlier read even when the text is
    // refused straight away.
    configuration = ConfigurationDraft();
    // Asked before parsing, so a text that is turned away produces no events at all.
    if (!ZPJSON::admitsOutside(text))
        return false;
    CatalogueEvents events(TopKind::Configuration, &configuration);
    // An error can come late, for instance from stray characters after the closing brace, when the
    // draft is already filled. The reset below keeps a caller from seeing half a configuration.
    if (!json::sax_parse(text.begin(), text.end(), &events)) {
        configuration = ConfigurationDraft();
        return false;
    }
    return true;
}

// The result of replay() can be dropped because every handler it calls returns true. A value that
// is no object shows in the draft as isObject false, and the same goes for the two functions
// below.
PackDraft packDraftOf(const json& value)
{
    PackDraft draft;
    CatalogueEvents events(TopKind::Pack, &draft);
    replay(value, events);
    return draft;
}

ItemDraft itemDraftOf(const json& value)
{
    ItemDraft draft;
    CatalogueEvents events(TopKind::Item, &draft);
    replay(value, events);
    return draft;
}

SectionDraft sectionDraftOf(const json& value)
{
    SectionDraft draft;
    CatalogueEvents events(TopKind::Section, &draft);
    replay(value, events);
    return draft;
}

// Null is not the same as missing: "Name": null has kind Null, and a pack or item holding it is
// refused.
bool isAbsentOr(const Scalar& scalar, Kind kind) { return scalar.kind == Kind::Absent || scalar.kind == kind; }

bool isWellFormedPack(const PackDraft& pack)
{
    // A "Cost" of the wrong shape is the pack's own invalid-cost case, reported when it is built.
    return pack.isObject && isAbsentOr(pack.name, Kind::String) && isAbsentOr(pack.crate, Kind::String) &&
           isAbsentOr(pack.quantity, Kind::Number) && isAbsentOr(pack.personalQuantity, Kind::Number) &&
           (pack.rewardKind == Kind::Absent || pack.rewardKind == Kind::Object);
}

bool isWellFormedItem(const ItemDraft& item)
{
    if (!item.isObject)
        return false;
    // An item may leave out any of its members, and even {} passes. Only a member that is present
    // with another type fails it.
    for (const Scalar* text : {&item.name, &item.description, &item.set, &item.group})
        if (!isAbsentOr(*text, Kind::String))
            return false;
    for (const Scalar* number : {&item.startDate, &item.startDateGoldPass, &item.endDate})
        if (!isAbsentOr(*number, Kind::Number))
            return false;
    // The flag matters only for an array, so the kind is tested first. A "VariantsToShow" holding
    // a single non-string fails the item.
    if (item.variantsKind != Kind::Absent && (item.variantsKind != Kind::Array || !item.variantsAllStrings))
        return false;
    if (item.packsKind != Kind::Absent && item.packsKind != Kind::Array)
        return false;
    // One bad pack fails its item, and through the checks below also the section and the whole
    // configuration. An empty list passes.
    return std::all_of(item.packs.begin(), item.packs.end(), isWellFormedPack);
}

bool isWellFormedSection(const SectionDraft& section)
{
    if (!section.isObject || !isAbsentOr(section.timed, Kind::Boolean) || !isAbsentOr(section.sectionName, Kind::String) ||
        (section.itemsKind != Kind::Absent && section.itemsKind != Kind::Array))
        return false;
    return std::all_of(section.items.begin(), section.items.end(), isWellFormedItem);
}

bool isWellFormed(const ConfigurationDraft& configuration)
{
    // "ExpireDayLimit" is the one member that must be there, so it is compared with Number
    // directly and Absent fails.
    if (!configuration.isObject || configuration.expireDayLimit.kind != Kind::Number)
        return false;
    if (configuration.specialsKind != Kind::Absent) {
        if (configuration.specialsKind != Kind::Object)
            return false;
        for (const auto& [name, pack] : configuration.specials)
            if (!isWellFormedPack(pack))
                return false;
    }
    // When "Sections" is missing or no array the list is empty, so this yields true.
    return std::all_of(configuration.sections.begin(), configuration.sections.end(), isWellFormedSection);
}

}  // namespace store_catalogue_reader
