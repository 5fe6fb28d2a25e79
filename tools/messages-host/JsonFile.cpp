#include "MessagesHost.h"

// The parser alone in this unit: it is the costliest JSON code to compile.
namespace messages_host {

json readJsonFile(const std::string& path)
{
    std::string text;
    return readAll(path, text) ? json::parse(text, nullptr, false) : json();
}

}  // namespace messages_host
