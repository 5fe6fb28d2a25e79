#include "Foundation/Core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "Foundation/Core/ZCUtils.h"

namespace zcore {

const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

constexpr float kFloatTolerance = 1.1920929e-7f;             // 2^-23
constexpr double kDoubleTolerance = 2.220446049250313e-16;    // 2^-52

// Truncation toward zero that saturates at the target's limits (NaN gives 0),
// so no out-of-range conversion is ever undefined.
template <typename T>
T truncateSaturating(double d)
{
    if (std::isnan(d)) {
        return 0;
    }
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
    if (d <= lowest) {
        return std::numeric_limits<T>::min();
    }
    if (d >= highest) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(d);
}

std::string fixedText(double d, int decimals)
{
    // Room for the largest double written out in full.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), d, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, result.ptr);
}

template <typename Map>
Map* copyMap(const Map& source)
{
    auto* map = new Map(source);
    map->max_load_factor(source.max_load_factor());
    return map;
}

template <typename Map>
Map* newMap()
{
    auto* map = new Map();
    map->max_load_factor(1.0f);
    return map;
}

template <typename Map>
bool mapsEqual(const Map& left, const Map& right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (const auto& [key, value] : left) {
        const auto found = right.find(key);
        if (found == right.end() || !(found->second == value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Construction

Value::Value(unsigned char v) : Value() { *this = v; }
Value::Value(int v) : Value() { *this = v; }
Value::Value(unsigned int v) : Value() { *this = v; }
Value::Value(float v) : Value() { *this = v; }
Value::Value(double v) : Value() { *this = v; }
Value::Value(bool v) : Value() { *this = v; }
Value::Value(const char* v) : Value() { *this = v; }
Value::Value(const std::string& v) : Value() { *this = v; }
Value::Value(const ValueVector& v) : Value() { *this = v; }
Value::Value(ValueVector&& v) : Value() { *this = std::move(v); }
Value::Value(const ValueMap& v) : Value() { *this = v; }
Value::Value(ValueMap&& v) : Value() { *this = std::move(v); }
Value::Value(const ValueMapIntKey& v) : Value() { *this = v; }
Value::Value(ValueMapIntKey&& v) : Value() { *this = std::move(v); }

Value::Value(const Value& other) : Value() { *this = other; }

Value::Value(Value&& other) noexcept : Value() { takeOver(other); }

Value::~Value() { clear(); }

// Copy and move

// The source is detached before the old content is freed: it may live inside
// that content (assigning a child of a map to the map's own value).
void Value::takeOver(Value& other) noexcept
{
    const Field field = other._field;
    const Type type = other._type;
    other._field.raw = 0;
    other._type = Type::None;
    clear();
    _field = field;
    _type = type;
}

Value& Value::operator=(const Value& other)
{
    if (this == &other) {
        return *this;
    }
    switch (other._type) {
        case Type::String:
            if (_type == Type::String) {
                *_field.strVal = *other._field.strVal;
                return *this;
            }
            [[fallthrough]];
        case Type::Vector:
        case Type::Map:
        case Type::IntKeyMap: {
            // Build the copy first: the source may be part of this value's
            // content, or this value part of the source.
            Value copy;
            copy._type = other._type;
            switch (other._type) {
                case Type::String: copy._field.strVal = new std::string(*other._field.strVal); break;
                case Type::Vector: copy._field.vectorVal = new ValueVector(*other._field.vectorVal); break;
                case Type::Map: copy._field.mapVal = copyMap(*other._field.mapVal); break;
                default: copy._field.intKeyMapVal = copyMap(*other._field.intKeyMapVal); break;
            }
            takeOver(copy);
            return *this;
        }
        default: {
            const Field field = other._field;
            const Type type = other._type;
            if (_type != type) {
                clear();
            }
            _field = field;
            _type = type;
            return *this;
        }
    }
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        takeOver(other);
    }
    return *this;
}

// Typed assignment

Value& Value::operator=(unsigned char v)
{
    if (_type != Type::Byte) {
        clear();
    }
    _field.byteVal = v;
    _type = Type::Byte;
    return *this;
}

Value& Value::operator=(int v)
{
    if (_type != Type::Integer) {
        clear();
    }
    _field.intVal = v;
    _type = Type::Integer;
    return *this;
}

Value& Value::operator=(unsigned int v)
{
    if (_type != Type::Unsigned) {
        clear();
    }
    _field.unsignedVal = v;
    _type = Type::Unsigned;
    return *this;
}

Value& Value::operator=(float v)
{
    if (_type != Type::Float) {
        clear();
    }
    _field.floatVal = v;
    _type = Type::Float;
    return *this;
}

Value& Value::operator=(double v)
{
    if (_type != Type::Double) {
        clear();
    }
    _field.doubleVal = v;
    _type = Type::Double;
    return *this;
}

Value& Value::operator=(bool v)
{
    if (_type != Type::Boolean) {
        clear();
    }
    _field.boolVal = v;
    _type = Type::Boolean;
    return *this;
}

Value& Value::operator=(const char* v)
{
    return *this = std::string(v != nullptr ? v : "");
}

Value& Value::operator=(const std::string& v)
{
    if (_type == Type::String) {
        *_field.strVal = v;
        return *this;
    }
    // The text may live inside the container about to be freed.
    auto* text = new std::string(v);
    clear();
    _field.strVal = text;
    _type = Type::String;
    return *this;
}

// The container forms build the new container before freeing the old content,
// since the argument may be part of that content.

Value& Value::operator=(const ValueVector& v)
{
    if (_type == Type::Vector && _field.vectorVal == &v) {
        return *this;
    }
    auto* vector = new ValueVector(v);
    clear();
    _field.vectorVal = vector;
    _type = Type::Vector;
    return *this;
}

Value& Value::operator=(ValueVector&& v)
{
    if (_type == Type::Vector && _field.vectorVal == &v) {
        return *this;
    }
    auto* vector = new ValueVector(std::move(v));
    clear();
    _field.vectorVal = vector;
    _type = Type::Vector;
    return *this;
}

Value& Value::operator=(const ValueMap& v)
{
    if (_type == Type::Map && _field.mapVal == &v) {
        return *this;
    }
    auto* map = copyMap(v);
    clear();
    _field.mapVal = map;
    _type = Type::Map;
    return *this;
}

Value& Value::operator=(ValueMap&& v)
{
    if (_type == Type::Map && _field.mapVal == &v) {
        return *this;
    }
    auto* map = new ValueMap(std::move(v));
    clear();
    _field.mapVal = map;
    _type = Type::Map;
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    if (_type == Type::IntKeyMap && _field.intKeyMapVal == &v) {
        return *this;
    }
    auto* map = copyMap(v);
    clear();
    _field.intKeyMapVal = map;
    _type = Type::IntKeyMap;
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    if (_type == Type::IntKeyMap && _field.intKeyMapVal == &v) {
        return *this;
    }
    auto* map = new ValueMapIntKey(std::move(v));
    clear();
    _field.intKeyMapVal = map;
    _type = Type::IntKeyMap;
    return *this;
}

// Equality

bool Value::operator==(const Value& other) const
{
    if (this == &other) {
        return true;
    }
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
        case Type::None: return true;
        case Type::Byte: return _field.byteVal == other._field.byteVal;
        case Type::Boolean: return _field.boolVal == other._field.boolVal;
        case Type::Integer: return _field.intVal == other._field.intVal;
        case Type::Unsigned: return _field.unsignedVal == other._field.unsignedVal;
        case Type::Float: return std::fabs(_field.floatVal - other._field.floatVal) <= kFloatTolerance;
        case Type::Double: return std::fabs(_field.doubleVal - other._field.doubleVal) <= kDoubleTolerance;
        case Type::String: return *_field.strVal == *other._field.strVal;
        case Type::Vector: return *_field.vectorVal == *other._field.vectorVal;
        case Type::Map: return mapsEqual(*_field.mapVal, *other._field.mapVal);
        case Type::IntKeyMap: return mapsEqual(*_field.intKeyMapVal, *other._field.intKeyMapVal);
    }
    return false;
}

// Conversions

unsigned char Value::asByte() const
{
    switch (_type) {
        case Type::Byte: return _field.byteVal;
        case Type::Integer:
        case Type::Unsigned:
        case Type::Float:
        case Type::Double:
        case Type::String: return static_cast<unsigned char>(asInt());
        case Type::Boolean: return _field.boolVal ? 1 : 0;
        default: return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
        case Type::Byte: return _field.byteVal;
        case Type::Integer: return _field.intVal;
        case Type::Unsigned: return static_cast<int>(_field.unsignedVal);
        case Type::Float: return truncateSaturating<int>(_field.floatVal);
        case Type::Double: return truncateSaturating<int>(_field.doubleVal);
        case Type::Boolean: return _field.boolVal ? 1 : 0;
        case Type::String: return std::atoi(_field.strVal->c_str());
        default: return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (_type) {
        case Type::Byte: return _field.byteVal;
        case Type::Integer: return static_cast<unsigned int>(_field.intVal);
        case Type::Unsigned: return _field.unsignedVal;
        case Type::Float: return truncateSaturating<unsigned int>(_field.floatVal);
        case Type::Double: return truncateSaturating<unsigned int>(_field.doubleVal);
        case Type::Boolean: return _field.boolVal ? 1u : 0u;
        case Type::String: return static_cast<unsigned int>(std::strtoul(_field.strVal->c_str(), nullptr, 10));
        default: return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
        case Type::Float: return _field.floatVal;
        case Type::String: return static_cast<float>(utils::atof(_field.strVal->c_str()));
        default: return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const
{
    switch (_type) {
        case Type::Byte: return _field.byteVal;
        case Type::Integer: return _field.intVal;
        case Type::Unsigned: return _field.unsignedVal;
        case Type::Float: return _field.floatVal;
        case Type::Double: return _field.doubleVal;
        case Type::Boolean: return _field.boolVal ? 1.0 : 0.0;
        case Type::String: return utils::atof(_field.strVal->c_str());
        default: return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
        case Type::Byte: return _field.byteVal != 0;
        case Type::Integer: return _field.intVal != 0;
        case Type::Unsigned: return _field.unsignedVal != 0;
        case Type::Float: return _field.floatVal != 0.0f;
        case Type::Double: return _field.doubleVal != 0.0;
        case Type::Boolean: return _field.boolVal;
        case Type::String: return *_field.strVal != "0" && *_field.strVal != "false";
        default: return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
        case Type::Byte: return std::string(1, static_cast<char>(_field.byteVal));
        case Type::Integer: return std::to_string(_field.intVal);
        case Type::Unsigned: return std::to_string(_field.unsignedVal);
        case Type::Float: return fixedText(_field.floatVal, 7);
        case Type::Double: return fixedText(_field.doubleVal, 16);
        case Type::Boolean: return _field.boolVal ? "true" : "false";
        case Type::String: return *_field.strVal;
        default: return std::string();
    }
}

// Container access

ValueVector& Value::asValueVector()
{
    if (_type == Type::Vector) {
        return *_field.vectorVal;
    }
    thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueVector& Value::asValueVector() const
{
    return _type == Type::Vector ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    if (_type == Type::Map) {
        return *_field.mapVal;
    }
    thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::Map ? *_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    if (_type == Type::IntKeyMap) {
        return *_field.intKeyMapVal;
    }
    thread_local ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::IntKeyMap ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

// Lifecycle

void Value::clear()
{
    switch (_type) {
        case Type::String: delete _field.strVal; break;
        case Type::Vector: delete _field.vectorVal; break;
        case Type::Map: delete _field.mapVal; break;
        case Type::IntKeyMap: delete _field.intKeyMapVal; break;
        default: break;
    }
    _field.raw = 0;
    _type = Type::None;
}

void Value::reset(Type type)
{
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
        case Type::String: _field.strVal = new std::string(); break;
        case Type::Vector: _field.vectorVal = new ValueVector(); break;
        case Type::Map: _field.mapVal = newMap<ValueMap>(); break;
        case Type::IntKeyMap: _field.intKeyMapVal = newMap<ValueMapIntKey>(); break;
        default: break;
    }
    _type = type;
}

// Description

std::string Value::getDescription() const
{
    return "\n" + visit(*this, 0);
}

std::string getTabs(int count)
{
    return count > 0 ? std::string(static_cast<std::size_t>(count), '\t') : std::string();
}

namespace {

template <typename Map>
void visitMap(std::string& out, const Map& map, int depth, const char* open, const char* close)
{
    if (depth >= 1) {
        out += '\n';
    }
    out += getTabs(depth);
    out += open;
    for (const auto& [key, element] : map) {
        out += getTabs(depth + 1);
        if constexpr (std::is_same_v<typename Map::key_type, std::string>) {
            out += key;
        } else {
            out += std::to_string(key);
        }
        out += ": ";
        out += visit(element, depth + 1);
    }
    out += getTabs(depth);
    out += close;
}

}  // namespace

std::string visit(const Value& v, int depth)
{
    std::string out;
    switch (v.getType()) {
        case Value::Type::Vector: {
            if (depth >= 1) {
                out += '\n';
            }
            out += getTabs(depth);
            out += "[\n";
            const ValueVector& vector = v.asValueVector();
            for (std::size_t i = 0; i < vector.size(); ++i) {
                out += getTabs(depth + 1);
                out += std::to_string(i);
                out += ": ";
                out += visit(vector[i], depth + 1);
            }
            out += getTabs(depth);
            out += "]\n";
            break;
        }
        case Value::Type::Map: visitMap(out, v.asValueMap(), depth, "{\n", "}\n"); break;
        case Value::Type::IntKeyMap: visitMap(out, v.asIntKeyMap(), depth, "{\n", "}\n"); break;
        default:
            out += v.asString();
            out += '\n';
            break;
    }
    return out;
}

}  // namespace zcore
