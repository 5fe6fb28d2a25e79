#pragma once

#include <nlohmann/json_fwd.hpp>

// The options the customise hub opens an editor with. Anything but null, [] or {} counts: an
// object merges into the editor's screen data, any other value goes under "options". Returns
// whether there were options.
bool mergeHubEditorOptions(nlohmann::json& screenData, const nlohmann::json& options);
