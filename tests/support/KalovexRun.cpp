#include "KalovexRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <png.h>

#include "TestFiles.h"
#include "TestPaths.h"

namespace zptest {

ProgramRun runKalovex(const std::string& name, const std::string& arguments, const std::string& home)
{
    ProgramRun run;
    run.home = home.empty() ? freshFolder(name) : home;
    const std::string logPath = run.home + "/run.log";
    const std::string journalPath = run.home + "/journal.jsonl";
    const std::string command = "KALOVEX_HOME='" + run.home + "' timeout 240 '" + kalovexProgram() + "' " + arguments +
                                " --journal '" + journalPath + "' >'" + logPath + "' 2>&1";
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.log = readFile(logPath);
    std::ifstream in(journalPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            run.journal.push_back(nlohmann::json::parse(line));
    return run;
}

std::vector<nlohmann::json> journalEvents(const ProgramRun& run, const std::string& event)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == event)
            found.push_back(record);
    return found;
}

std::vector<nlohmann::json> screenEvents(const ProgramRun& run, const std::string& event, const std::string& screen)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : journalEvents(run, event))
        if (record.value("screen", "") == screen)
            found.push_back(record);
    return found;
}

std::size_t PngImage::distinctColours() const
{
    std::set<unsigned> colours;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.insert(static_cast<unsigned>(rgba[i]) << 16 | static_cast<unsigned>(rgba[i + 1]) << 8 | rgba[i + 2]);
    return colours.size();
}

PngImage readPng(const std::string& path)
{
    PngImage image;
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path.c_str()))
        return image;
    reader.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&reader);
        return image;
    }
    image.width = static_cast<int>(reader.width);
    image.height = static_cast<int>(reader.height);
    image.rgba = std::move(pixels);
    return image;
}

}  // namespace zptest
