/*
 * Folds non-empty options into an editor's screen data; a key already present is overwritten
 * whole, nested objects included, and non-object screen data is discarded.
 */
#include "Customisation/HubEditorOptions.h"

#include <nlohmann/json.hpp>

bool mergeHubEditorOptions(nlohmann::json& screenData, const nlohmann::json& options)
{
    if (options.is_null() || ((options.is_array() || options.is_object()) && options.empty()))
        return false;
    if (!screenData.is_object())
        screenData = nlohmann::json::object();
    if (options.is_object())
        screenData.update(options);
    else
        screenData["options"] = options;
    return true;
}
