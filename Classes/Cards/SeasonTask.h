#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One season task in one period (a day or a week of the month), made fresh for every query
// from its catalogue row and the stored progress; never kept by the season pass manager.
struct SeasonTask {
    std::string key;
    std::string name;
    // The period's start, milliseconds since 1970.
    double startDate = 0;
    bool isDaily = false;
    std::string description;
    // Image key of the task's icon.
    std::string imageKey;
    int countNeeded = 1;
    // Season points the server credits when the task is finished.
    int points = 20;
    // Range games: minimum score, worst place that still counts, accuracy in percent.
    int minPoints = 0;
    int minPlace = 4;
    double minAccuracy = 0;
    // The range that counts; fewer than 3 characters means any range.
    std::string rangeKey = ".";
    int minShots = 0;
    // Contest designs: the least attachments, patterns and stickers.
    int minAttachments = 0;
    int minPatterns = 0;
    int minStickers = 0;
    // SQL conditions from the catalogue; fewer than 3 characters means no requirement.
    std::string patternRequirementQuery;
    std::string gunRequirementQuery;
    std::string attachmentRequirementQuery;
    std::string cardRequirementQuery;
    // Which action advances the task ("Range", "Merge", "Vote", "Contest", ...).
    std::string requirementType;
    float maxPercentile = 0;
    int minStars = 0;
    // The count reached, capped at countNeeded.
    int progress = 0;
    // The server has finished the task.
    bool isDone = false;
    // Contest entry keys already credited to the task, each with the value 1.
    nlohmann::json contests;
};

using SeasonTaskList = std::vector<std::shared_ptr<SeasonTask>>;
