/*
 * Loads the fixture skeleton and records what the spine code calls back. loadHero builds the chain
 * in order: the loader, the atlas that uses it, the data read against that atlas and the skeleton
 * posed from the data. Hero keeps the four together, while Recorder turns animation notifications
 * into lines that tests can compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "External/spine/Animation.h"
#include "External/spine/AnimationState.h"
#include "External/spine/Atlas.h"
#include "External/spine/Attachment.h"
#include "External/spine/Skeleton.h"
#include "External/spine/SkeletonData.h"
#include "External/spine/SkeletonJson.h"
#include "TestPaths.h"

namespace spinetest {

inline std::string fixturePath(const std::string& name)
{
    return zptest::fixturesDir() + "/spine/" + name;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so the failure shows up later, in parsing.
inline std::string readFixture(const std::string& name)
{
    std::ifstream file(fixturePath(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Stores the page path as the renderer object, as the sprite manager's loader does, and
// records what it is asked.
class RecordingLoader : public spine::TextureLoader {
public:
    void load(spine::AtlasPage& page, const spine::String& path) override
    {
        loads.push_back(path.str());
        // The page holds this string as an untyped pointer; unload casts it back, notes it and
        // deletes it.
        page.setRendererObject(new std::string(path.str()));
        // With the default width of 0 the page's size is left alone. Set both sizes before the
        // atlas is built to override it.
        if (textureWidth > 0) {
            page.width = textureWidth;
            page.height = textureHeight;
        }
    }
    void unload(void* texture) override
    {
        auto* text = static_cast<std::string*>(texture);
        unloads.push_back(*text);
        delete text;
    }

    int textureWidth = 0, textureHeight = 0;
    std::vector<std::string> loads, unloads;
};

// The fixture skeleton on its atlas: bones root and arm (at 20, 10 on root), a region on
// root and a mesh on arm, animations "wave", "raise" and "pose".
struct Hero {
    // Members are destroyed in reverse order, so the skeleton goes before its data, and the atlas
    // before the loader it points to.
    RecordingLoader loader;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::Skeleton> skeleton;

    // Neither lookup checks for null: the skeleton must exist and the name must be in it.
    spine::Bone& bone(const char* name) { return *skeleton->findBone(name); }
    spine::Slot& slot(const char* name) { return *skeleton->findSlot(name); }
};

inline std::unique_ptr<Hero> loadHero(const std::string& json = readFixture("hero.json"))
{
    auto hero = std::make_unique<Hero>();
    const std::string atlasText = readFixture("hero.atlas");
    hero->atlas = std::make_unique<spine::Atlas>(atlasText.data(), static_cast<int>(atlasText.size()), "", &hero->loader);
    spine::SkeletonJson reader(hero->atlas.get());
    hero->data.reset(reader.readSkeletonData(json.data(), json.size()));
    if (hero->data)
        hero->skeleton = std::make_unique<spine::Skeleton>(hero->data.get());
    return hero;
}

// One line per notification: "Start wave", "Event wave footstep", ...
class Recorder : public spine::AnimationStateListenerObject {
public:
    void callback(spine::AnimationState*, spine::EventType type, spine::TrackEntry* entry, spine::Event* event) override
    {
        // Indexed by the value of EventType, so the order must follow that enum.
        static const char* const names[] = {"Start", "Interrupt", "End", "Complete", "Dispose", "Event"};
        std::string line = names[type];
        line += " " + entry->getAnimation()->getName().str();
        if (event)
            line += " " + event->getData().getName().str();
        lines.push_back(line);
    }
    std::size_t count(const std::string& line) const
    {
        std::size_t n = 0;
        for (const std::string& seen : lines)
            n += seen == line;
        return n;
    }

    std::vector<std::string> lines;
};

}  // namespace spinetest
