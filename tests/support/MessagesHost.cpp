/*
 * Runs outside programs through the shell and turns their standard output into results for tests.
 * One path plays a script in the messages host and reads a JSON reply from each line; the other
 * compares nm's symbol listings of the plug-in, the engine library and libstdc++.
 */
#include "MessagesHost.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "TestFiles.h"
#include "TestPaths.h"

namespace zptest {

// Empty when the pipe cannot be opened as well as when the command prints nothing; the exit status
// is not passed on.
std::string shellOutputOf(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

std::vector<nlohmann::json> playMessages(const std::string& script, const std::string& extraArguments)
{
    const std::string folder = freshFolder("MessagesScript");
    writeFile(folder + "/script.txt", script);
    const std::string output = shellOutputOf("'" + messagesHostProgram() + "' --plugin '" + stickerPlugin() + "' " +
                                             extraArguments + " '" + folder + "/script.txt'");
    std::vector<nlohmann::json> replies;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        replies.push_back(nlohmann::json::parse(line));
    return replies;
}

std::vector<std::string> engineSymbolsThePlugInNeeds()
{
    const std::string program = kalovexProgram();
    const std::string engine = program.substr(0, program.rfind('/')) + "/libzephrin-libraries.so";
    const std::string undefinedText = shellOutputOf("nm -u --format=just-symbols '" + stickerPlugin() + "'");
    const std::string engineText = shellOutputOf("nm -D --defined-only --format=just-symbols '" + engine + "'");
    const std::string standardText =
        shellOutputOf("nm -D --defined-only --format=just-symbols \"$(g++ -print-file-name=libstdc++.so.6)\"");
    // Without either list nothing could be told apart: say so rather than answer "none".
    if (undefinedText.empty() || engineText.empty())
        return {"(nm listed nothing for the plug-in or the engine)"};
    std::set<std::string> engineSymbols;
    std::set<std::string> standardSymbols;
    std::istringstream engineLines(engineText);
    std::istringstream standardLines(standardText);
    for (std::string line; std::getline(engineLines, line);)
        engineSymbols.insert(line);
    for (std::string line; std::getline(standardLines, line);)
        standardSymbols.insert(line);
    std::vector<std::string> fromEngine;
    std::istringstream undefined(undefinedText);
    for (std::string symbol; std::getline(undefined, symbol);) {
        // nm may append a version after '@'; "name@VERSION" is cut to "name", and a symbol without
        // '@' stays whole.
        const std::string name = symbol.substr(0, symbol.find('@'));
        // A "ZP" or "Kalo" name counts even when the engine does not list it: "_ZN8ZPAction3runEv"
        // is reported either way. Other names count only if the engine lists them and the standard
        // library does not.
        if ((engineSymbols.count(name) && !standardSymbols.count(name)) || name.find("ZP") != std::string::npos ||
            name.find("Kalo") != std::string::npos)
            fromEngine.push_back(name);
    }
    return fromEngine;
}

}  // namespace zptest
