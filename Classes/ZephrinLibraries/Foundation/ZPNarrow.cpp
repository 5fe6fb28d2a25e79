#include "Foundation/ZPNarrow.h"

#include <nlohmann/json.hpp>

namespace zpfloat {

bool narrow(const nlohmann::json& value, float& out)
{
    return value.is_number() && narrow(value.get<double>(), out);
}

}  // namespace zpfloat
