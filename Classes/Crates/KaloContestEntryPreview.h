#pragma once

#include <memory>
#include <string>

#include "ObjectStore/ZPRow.h"

class NodeBase;

// The "StoreCard" preview of a contest entry row's design under mount, tagged by the entry's
// contest so each contest keeps its own image. A design that does not parse or build alerts
// with `alert` (the caller's own text) and makes no preview; never throws.
void createContestEntryPreview(const ZPRow& entry, const std::shared_ptr<NodeBase>& mount, const std::string& alert);
