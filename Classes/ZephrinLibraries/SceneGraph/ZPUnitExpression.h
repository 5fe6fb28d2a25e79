#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"

class NodeBase;

// Evaluates the layout's unit expressions (8%PT, 70%PSW, 12-Units-L, 1TO6%RAND ...) for one
// node, against its controller's camera, its own size and its parent's size, and reads the
// vector, colour and size shapes of node descriptions component by component.
//
// Layout data is outside input: every problem is reported and a neutral value is used;
// nothing here throws. Reports go to ZPAlertMessage unless another reporter is given.
class ZPUnitExpression {
public:
    using Reporter = std::function<void(const std::string&)>;

    // How a text reads: an expression to evaluate, an expression kept as text (its "%S"
    // removed), or plain text.
    enum class Form { Plain, Expression, Kept };
    struct Parsed {
        Form form = Form::Plain;
        std::string number;   // Expression: the number part ("55BY50", "-3TO3", "")
        bool percent = false; // Expression: "%" marker (else "-Units-")
        std::string command;  // Expression: the command ("PT", "RAND")
        std::string kept;     // Kept: the text without the final "%S"
    };
    static Parsed parse(const std::string& text);
    // Whether a value (a text, or the components of a vector, colour or size) holds an
    // expression that measures the node's own sprite size (SW, PSW, RPS ...).
    static bool readsNodeSize(const nlohmann::json& value);

    explicit ZPUnitExpression(const NodeBase& node, Reporter reporter = {});

    // A number comes back unchanged; text is evaluated when it is an expression; anything
    // else is reported and comes back unchanged. Zero sizes stand for the node's and the
    // parent's sprite sizes.
    nlohmann::json evaluate(const nlohmann::json& input, zcore::Size nodeSize, zcore::Size parentSize) const;
    // True when evaluate would hand the input back unchanged and report nothing (a number, or
    // plain text under a live controller), so a caller may read the input in place.
    bool keepsItsValue(const nlohmann::json& input) const;

    // Object or exact-length array forms; absent or unusable components keep their values.
    void readVector(const nlohmann::json& value, zcore::Vec3& vector) const;
    void readColor(const nlohmann::json& value, zcore::Vec4& color) const;
    void readSize(const nlohmann::json& value, zcore::Size& size) const;

    // Seeds the calling thread's generator behind RAND and FRAND (layout previews and tests
    // want repeatable draws); unseeded threads start from the system's entropy.
    static void seedRandom(std::uint32_t seed);

    // Compact JSON text for messages; never throws on bad UTF-8.
    static std::string compactText(const nlohmann::json& value);

private:
    void report(const std::string& text) const;
    nlohmann::json evaluateExpression(const Parsed& parsed, zcore::Size nodeSize, zcore::Size parentSize) const;
    // The leading decimal number of a text; 0 with a report when it has none.
    float leadingNumber(const std::string& text) const;
    // Splits "aBYb" / "aTOb"; false with the syntax report when it is not exactly two parts.
    bool splitPair(const std::string& number, const std::string& joiner, const std::string& command,
                   std::string& first, std::string& second) const;
    nlohmann::json randomInteger(const std::string& number) const;
    nlohmann::json randomDecimal(const std::string& number) const;
    // Object or exact-length array of components, each evaluated; false for other shapes.
    bool readComponents(const nlohmann::json& value, float* const* components, const char* const* keys,
                        std::size_t count, const char* message) const;

    const NodeBase& node;
    Reporter reporter;
};
