#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zcore {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// The dynamically typed value of property-list data: a scalar, a text or a
// container of further values. Strings and containers live on the heap and are
// owned exclusively, so copies are deep and moves hand the pointer over.
class Value {
public:
    static const Value Null;

    enum class Type : std::int32_t {
        None = 0,
        Byte,
        Integer,
        Unsigned,
        Float,
        Double,
        Boolean,
        String,
        Vector,
        Map,
        IntKeyMap
    };

    constexpr Value() noexcept : _field{}, _type(Type::None) {}
    Value(unsigned char v);
    Value(int v);
    Value(unsigned int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v);
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    Value(const ValueMapIntKey& v);
    Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held container. Callers test getType() first; on a value of another
    // type the const forms give the shared empty container and the non-const
    // forms a scratch container of this thread, so the value itself is never
    // reinterpreted or changed.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    Type getType() const { return _type; }

    std::string getDescription() const;

    void clear();
    void reset(Type type);

private:
    // An 8-byte slot: the scalar itself, or the owning pointer of types String
    // to IntKeyMap.
    union Field {
        std::uint64_t raw;  // first, so that value-initialisation zeroes the whole slot
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    bool holdsContainer() const
    {
        return _type == Type::Vector || _type == Type::Map || _type == Type::IntKeyMap;
    }
    void takeOver(Value& other) noexcept;

    Field _field;
    Type _type;
};

// Builders of the description text.
std::string visit(const Value& v, int depth);
std::string getTabs(int count);

}  // namespace zcore
