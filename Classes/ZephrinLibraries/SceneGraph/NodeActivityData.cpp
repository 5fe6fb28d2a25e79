/*
 * Gives receivers typed access to an untyped payload pointer, with kind as the guard before each
 * cast. The get functions answer null quietly on a mismatch. The expect functions go through
 * reportUnless first, so a mismatch is also reported, and then reuse the matching get function.
 */
#include "SceneGraph/NodeActivityData.h"

#include "SceneGraph/NodeBase.h"

const nlohmann::json* NodeActivityData::getJSON() const
{
    // The cast relies on the makers setting kind and payload together, since a void pointer
    // carries no type to check.
    return kind == Kind::JSON ? static_cast<const nlohmann::json*>(payload) : nullptr;
}

const std::vector<std::string>* NodeActivityData::getTexts() const
{
    return kind == Kind::Texts ? static_cast<const std::vector<std::string>*>(payload) : nullptr;
}

const TouchInformation* NodeActivityData::getTouch() const
{
    return kind == Kind::Touch ? static_cast<const TouchInformation*>(payload) : nullptr;
}

const char* NodeActivityData::describe(Kind which)
{
    switch (which) {
    case Kind::JSON: return "a JSON value";
    case Kind::Texts: return "a list of texts";
    case Kind::Touch: return "a touch record";
    // Shares the final return with any value outside the enum.
    case Kind::None: break;
    }
    return "nothing";
}

bool NodeActivityData::reportUnless(Kind expected, const std::string& activity, const std::string& receiver) const
{
    if (kind == expected)
        return true;
    // Texts arriving where JSON is expected reads "came with a list of texts where a JSON value
    // was expected".
    NodeBase::report(receiver + ": activity " + activity + " came with " + describe(kind) + " where " +
                     describe(expected) + " was expected; ignored");
    return false;
}

const nlohmann::json* NodeActivityData::expectJSON(const std::string& activity, const std::string& receiver) const
{
    return reportUnless(Kind::JSON, activity, receiver) ? getJSON() : nullptr;
}

const std::vector<std::string>* NodeActivityData::expectTexts(const std::string& activity,
                                                              const std::string& receiver) const
{
    return reportUnless(Kind::Texts, activity, receiver) ? getTexts() : nullptr;
}

const TouchInformation* NodeActivityData::expectTouch(const std::string& activity, const std::string& receiver) const
{
    return reportUnless(Kind::Touch, activity, receiver) ? getTouch() : nullptr;
}
