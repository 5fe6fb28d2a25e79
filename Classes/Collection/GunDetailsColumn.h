#pragma once

// The details column under a gun card: headers with a red rule, label/value lines, the
// designers, titled lists (wars, games, countries) and the "OPEN WIKI" button. Every builder
// places its nodes at the running y (a layout unit of the parent's height) and advances it.
// The builders keep no state; the gun card screen and the collectable card details share them.
// Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ObjectStore/ZPRow.h"

class NodeBase;

// Pairs (label, column of the gun row) in display order.
using GunDetailRowTable = std::vector<std::pair<std::string, std::string>>;

namespace GunDetailTables {
const GunDetailRowTable& originRows();
const GunDetailRowTable& detailRows();
} // namespace GunDetailTables

// A y position as the engine's layout text (12.5 -> "12.500000%PTUW").
std::string gunSpecYText(float y);

// A bold title and a rule under it; y advances by 5.
void addGunSpecHeader(const std::string& title, float& y, const std::shared_ptr<NodeBase>& parent);
// A thin red rule; y advances by 2.
std::shared_ptr<NodeBase> addGunSpecSeparator(float& y, const std::shared_ptr<NodeBase>& parent);
// One label/value line; y advances by 3 even when both are empty.
void addGunSpecLabelValue(const std::string& label, const std::string& value, float& y,
                          const std::shared_ptr<NodeBase>& parent);
// One line per (label, value) pair of texts; an odd last text is ignored.
void addGunSpecLabelValueRows(const std::vector<std::string>& texts, float& y, const std::shared_ptr<NodeBase>& parent);
// One line per column of the table that has a value worth showing.
void addGunSpecRows(const GunDetailRowTable& table, float& y, const ZPRow& gunRow, const std::shared_ptr<NodeBase>& parent);
// The designers, one per line, the first labelled "Designers".
void addGunSpecDesigners(float& y, const ZPRow& gunRow, const std::shared_ptr<NodeBase>& parent);
// A titled list of a comma-separated column, or nothing (y unchanged) when it has no entry.
void addGunSpecList(float& y, const std::string& title, const ZPRow& gunRow, const std::string& column, bool lookUp,
                    const std::shared_ptr<NodeBase>& parent);
// Whether a catalogue link may be opened: only links the browser or the mail program take
// leave the game, since the game's own scheme would let a catalogue row steer the app.
bool isWebOrMailLink(const std::string& url);
// The "OPEN WIKI" button (activity "wikiButtonTapped"); y advances by 8.
void addGunSpecWikiButton(float& y, const std::shared_ptr<NodeBase>& parent);
// [names, year texts] of a comma-separated key column (looked up as abbreviations), or
// [keys, keys] without lookUp; empty when the row lacks the column.
std::vector<std::vector<std::string>> getGunSpecListEntries(const ZPRow& gunRow, const std::string& column, bool lookUp);

// The whole section (origin, the gun's figures, the three lists, the wiki button) under parent,
// starting at 110 x screen height / screen width; the last rule is built but not drawn.
void addGunSpecSection(const ZPRow& gunRow, const std::shared_ptr<NodeBase>& parent);
