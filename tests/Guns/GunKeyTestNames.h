#pragma once

// Test names from gun keys: their letters and digits ("AK-47" gives AK47).

#include <cctype>
#include <string>

namespace zptest {

inline std::string gunKeyTestName(const char* key)
{
    std::string name;
    for (const char* p = key; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

}  // namespace zptest
