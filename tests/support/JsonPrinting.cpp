#include "JsonPrinting.h"

#include <ostream>

namespace nlohmann {

void PrintTo(const json& value, std::ostream* out)
{
    // A value with invalid UTF-8 in a text is still shown, with the bad bytes replaced.
    *out << value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace nlohmann
