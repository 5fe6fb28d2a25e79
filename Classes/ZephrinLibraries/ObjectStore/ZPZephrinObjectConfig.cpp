/*
 * Turns the YAML configuration into table layouts, stage addresses and a few lists, and answers
 * the store's questions from the result. A getter goes through current(), which on first use reads
 * the bundle's file and hands it to parse(), which runs parseTable() on each table entry.
 * loadFromJSON() and loadFromFile() use the same parse() and replace the held configuration only
 * when it succeeds. The three overrides are kept apart from the parsed data and are looked at
 * before the stage. References and pointers handed out by the getters lead into the held
 * configuration, so they end when a load replaces it or reset() drops it.
 */
#include "ObjectStore/ZPZephrinObjectConfig.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPYAML.h"

using json = nlohmann::json;

namespace {

// An address is empty when the configuration leaves it out or httpsURL() drops it.
struct Stage {
    std::string commandEndpoint;
    std::string cdnPath;
    std::string webImageResourcePath;
};

// Built completely by parse() before it becomes visible to other threads, and not changed
// afterwards. The version 0 stands for "not given", which parse() refuses.
struct Config {
    int schemaVersion = 0;
    std::string currentStage;
    std::map<std::string, Stage> stages;
    std::vector<ZPObjectTableSchema> tables;
    std::vector<std::string> socialFreeKeys;
    std::string signatureSuffix;
};

// Guards loaded and the three overrides. It is not recursive: a function holding it must not call
// current() or currentStage(), which lock it again.
std::mutex configMutex;
// Null until the first use and again after reset(); current() fills it on demand.
std::unique_ptr<Config> loaded;
// Set by the host for a local server; wins over every stage's endpoint.
std::string commandEndpointOverride;
// The same for the web image path and the CDN path.
std::string webImagePathOverride;
std::string cdnPathOverride;

// Names that go into SQL as identifiers: a letter or "_", then letters, digits or "_".
bool isIdentifier(const std::string& name)
{
    // A name of 64 characters passes, one of 65 does not.
    if (name.empty() || name.size() > 64)
        return false;
    // The cast matters because the character functions are undefined for negative values, which
    // bytes of non-ASCII text have where char is signed. "_a1" passes, "1a" fails here.
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The engine's YAML reader types scalars (numbers become doubles), so keys written as
// numbers come back as text here.
std::string scalarText(const json& value)
{
    // The order of the tests counts: is_number() is also true for integers, so they are taken
    // first and never pass through a double.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    if (value.is_number()) {
        // A whole double loses its fraction: 7.0 gives "7", while 1.5 is written by dump() as
        // "1.5". The 1e15 bound keeps the cast within long long and within the range where a
        // double holds whole numbers exactly.
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return value.dump();
    }
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    // Null, lists and mappings give "". As a primary key that fails isIdentifier(), and as a
    // signed column it matches no column.
    return std::string();
}

// Reads an optional switch of a table entry; a missing one is off. Any number but zero is on, yet
// of texts only exactly "1" and "true" are, so the text "yes" is off.
bool flag(const json& table, const char* name)
{
    auto it = table.find(name);
    if (it == table.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0.0;
    return it->is_string() && (*it == "1" || *it == "true");
}

// Stage addresses must be https; anything else is dropped with a log line.
std::string httpsURL(const json& stage, const char* name, const std::string& stageName)
{
    auto it = stage.find(name);
    if (it == stage.end() || !it->is_string())
        return std::string();
    const std::string url = it->get<std::string>();
    if (url.rfind("https://", 0) != 0) {
        ZPLogMessage("ZephrinObjectConfig: ignoring " + std::string(name) + " of stage " + stageName +
                     " that is not an https address");
        return std::string();
    }
    return url;
}

// The engine's own bookkeeping tables, added when the configuration leaves them out.
void addBuiltInTables(std::vector<ZPObjectTableSchema>& tables)
{
    // Compares names exactly. A table the configuration defines under one of these names is kept
    // as it stands, without adding the columns listed here.
    auto has = [&](const char* name) {
        return std::any_of(tables.begin(), tables.end(), [&](const ZPObjectTableSchema& t) { return t.name == name; });
    };
    if (!has("ZPFileTable")) {
        ZPObjectTableSchema files;
        files.name = "ZPFileTable";
        files.primaryKey = "fileKey";
        files.columns = {"fileKey", "fileName", "packageType", "packageKey", "location"};
        // Makes all five columns compare as plain text, not by numeric value.
        files.keyColumns = files.columns;
        files.local = true;
        tables.push_back(std::move(files));
    }
    if (!has("DeleteTimes")) {
        ZPObjectTableSchema times;
        times.name = "DeleteTimes";
        times.primaryKey = "tableName";
        times.columns = {"tableName", "deleteTime"};
        times.keyColumns = {"tableName"};
        times.local = true;
        tables.push_back(std::move(times));
    }
}

// Columns a signature never covers: the signature itself and the install state the device
// changes on its own.
bool isUnsignedColumn(const std::string& column)
{
    return column == "signature" || column == "versionInstalled" || column == "installedResolutions";
}

// Fills table from one entry and stops at the first fault with the reason in error. The table may
// then be half filled; parse() discards it with the whole configuration. Columns and the primary
// key are settled first, because the later sections are checked against them with hasColumn().
bool parseTable(const std::string& name, const json& entry, ZPObjectTableSchema& table, std::string& error)
{
    if (!isIdentifier(name)) {
        error = "table name is not a plain identifier: " + name;
        return false;
    }
    if (!entry.is_object()) {
        error = "table " + name + " is not a mapping";
        return false;
    }
    table.name = name;
    auto pk = entry.find("PrimaryKey");
    // Without "PrimaryKey" the column is "key". A number given here becomes text and then fails
    // the identifier check, since 12 turns into "12".
    table.primaryKey = pk == entry.end() ? std::string("key") : scalarText(*pk);
    if (!isIdentifier(table.primaryKey)) {
        error = "table " + name + " has a bad primary key";
        return false;
    }
    auto columns = entry.find("Columns");
    // Without a list here the table starts with no columns and receives just its primary key
    // below.
    if (columns != entry.end() && columns->is_array()) {
        for (const json& column : *columns) {
            const std::string text = column.is_string() ? column.get<std::string>() : std::string();
            if (!isIdentifier(text)) {
                error = "table " + name + " has a column that is not a plain identifier: " + column.dump();
                return false;
            }
            // A repeated name is kept once, at its first place; SQLite refuses a CREATE TABLE that
            // names a column twice.
            if (std::find(table.columns.begin(), table.columns.end(), text) == table.columns.end())
                table.columns.push_back(text);
        }
    }
    // An unlisted primary key goes to the front: columns a, b with the default key become key, a,
    // b. A listed one keeps its place.
    if (!table.hasColumn(table.primaryKey))
        table.columns.insert(table.columns.begin(), table.primaryKey);
    if (auto indexes = entry.find("Indexes"); indexes != entry.end()) {
        // Each a list of the table's columns; the joins over large user tables need them.
        bool valid = indexes->is_array();
        // Testing valid first ends both loops at the first fault and keeps a non-list from being
        // indexed. [["a","b"],["c"]] gives two indexes and [] gives none, but [[]] is refused, as
        // an index needs at least one column.
        for (std::size_t i = 0; valid && i < indexes->size(); ++i) {
            const json& index = (*indexes)[i];
            valid = index.is_array() && !index.empty();
            std::vector<std::string> columnsOfIndex;
            for (std::size_t c = 0; valid && c < index.size(); ++c) {
                const std::string text = index[c].is_string() ? index[c].get<std::string>() : std::string();
                valid = table.hasColumn(text);
                columnsOfIndex.push_back(text);
            }
            if (valid)
                table.indexes.push_back(std::move(columnsOfIndex));
        }
        if (!valid) {
            error = "table " + name + " has an index that is not a list of its columns: " + indexes->dump();
            return false;
        }
    }
    // The primary key is a key column even when "KeyColumns" leaves it out; naming it there again
    // adds nothing.
    table.keyColumns = {table.primaryKey};
    if (auto keys = entry.find("KeyColumns"); keys != entry.end()) {
        bool valid = keys->is_array();
        for (std::size_t i = 0; valid && i < keys->size(); ++i) {
            const std::string text = (*keys)[i].is_string() ? (*keys)[i].get<std::string>() : std::string();
            valid = table.hasColumn(text);
            if (valid && !table.isKeyColumn(text))
                table.keyColumns.push_back(text);
        }
        if (!valid) {
            error = "table " + name + " has key columns that are not a list of its columns: " + keys->dump();
            return false;
        }
    }
    if (auto defaults = entry.find("Defaults"); defaults != entry.end()) {
        if (!defaults->is_object()) {
            error = "table " + name + " has defaults that are not a mapping: " + defaults->dump();
            return false;
        }
        for (auto it = defaults->begin(); it != defaults->end(); ++it) {
            // Null counts as a primitive in nlohmann, so it needs its own test. The primary key is
            // refused because a shared default would give separate rows the same key. Accepted
            // values are stored as text: true becomes "1", 5.0 becomes "5".
            if (!table.hasColumn(it.key()) || it.key() == table.primaryKey || !it.value().is_primitive() ||
                it.value().is_null()) {
                error = "table " + name + " has a default for no column of its own, or not a plain value: " + it.key();
                return false;
            }
            table.defaults.emplace_back(it.key(), scalarText(it.value()));
        }
    }
    table.userSpecific = flag(entry, "UserSpecific");
    table.deleteOnReboot = flag(entry, "DeleteOnReboot");
    table.hasPackage = flag(entry, "HasPackage");
    table.local = flag(entry, "Local");
    table.isSigned = flag(entry, "Signed");
    // Names in "SignedColumns" that are not columns of the table, or that a signature never
    // covers, are passed over without an error. With no such list, all columns but the excluded
    // ones are signed.
    if (table.isSigned) {
        auto listed = entry.find("SignedColumns");
        if (listed != entry.end() && listed->is_array()) {
            for (const json& column : *listed) {
                const std::string text = scalarText(column);
                if (table.hasColumn(text) && !isUnsignedColumn(text))
                    table.signedColumns.push_back(text);
            }
        } else {
            for (const std::string& column : table.columns)
                if (!isUnsignedColumn(column))
                    table.signedColumns.push_back(column);
        }
        // Sorting makes the signed order independent of the order in the configuration: key, name,
        // cost becomes cost, key, name.
        std::sort(table.signedColumns.begin(), table.signedColumns.end());
        // Added last, after the checks above, so an index, key column or default can name
        // "signature" only when "Columns" lists it.
        if (!table.hasColumn("signature"))
            table.columns.push_back("signature");
    }
    return true;
}

// Returns null with a reason for a document that is no mapping, a version that is not positive or
// one bad table. Stage faults are milder: they cost an address or a stage, not the configuration.
std::unique_ptr<Config> parse(const json& document, std::string& error)
{
    if (!document.is_object()) {
        error = "the configuration is not a mapping";
        return nullptr;
    }
    auto config = std::make_unique<Config>();
    // The fraction is cut off before the test below: 3.9 counts as 3, and 0.5 becomes 0 and is
    // refused.
    if (auto it = document.find("SchemaVersion"); it != document.end() && it->is_number())
        config->schemaVersion = static_cast<int>(it->get<double>());
    if (config->schemaVersion <= 0) {
        error = "SchemaVersion must be a positive number";
        return nullptr;
    }
    // Not checked against "Stages": a name without an entry there leaves the stage addresses
    // empty.
    if (auto it = document.find("CurrentStage"); it != document.end())
        config->currentStage = scalarText(*it);
    if (auto stages = document.find("Stages"); stages != document.end() && stages->is_object()) {
        for (auto it = stages->begin(); it != stages->end(); ++it) {
            if (!it->is_object())
                continue;
            Stage stage;
            stage.commandEndpoint = httpsURL(*it, "CommandEndpoint", it.key());
            stage.cdnPath = httpsURL(*it, "CDNPath", it.key());
            stage.webImageResourcePath = httpsURL(*it, "WebImageResourcePath", it.key());
            config->stages[it.key()] = stage;
        }
    }
    auto tables = document.find("Tables");
    if (tables != document.end() && tables->is_object()) {
        // nlohmann keeps members sorted, so the table order is the names' order.
        for (auto it = tables->begin(); it != tables->end(); ++it) {
            ZPObjectTableSchema table;
            if (!parseTable(it.key(), *it, table, error))
                return nullptr;
            config->tables.push_back(std::move(table));
        }
    }
    // Runs after the configured tables are in, so theirs win and the built-in ones come at the end
    // of the table order.
    addBuiltInTables(config->tables);
    if (auto keys = document.find("SocialFreeKeys"); keys != document.end() && keys->is_array())
        for (const json& key : *keys)
            config->socialFreeKeys.push_back(scalarText(key));
    if (auto suffix = document.find("SignatureSuffix"); suffix != document.end())
        config->signatureSuffix = scalarText(*suffix);
    return config;
}

// The bundle's configuration, read once. A missing or broken file leaves a configuration
// with only the built-in tables, so the store still opens; the reason is logged.
const Config& current()
{
    // Held while the file is read, so threads meeting on the first use wait for one read instead
    // of each doing their own.
    std::lock_guard<std::mutex> lock(configMutex);
    if (!loaded) {
        std::string error;
        try {
            const json document = ZPYAML::readYAMLFile(ZPZephrinObjectConfig::kConfigFileName);
            // A refused document returns null and an unreadable one may throw; both leave loaded
            // empty and end in the fallback below.
            loaded = parse(document, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!loaded) {
            ZPLogMessage(std::string("ZephrinObjectConfig: unusable ") + ZPZephrinObjectConfig::kConfigFileName +
                         ": " + error);
            // The fallback counts as loaded, so the file is not tried again until reset(). Its
            // version is set to 1 because a new Config starts at 0.
            loaded = std::make_unique<Config>();
            loaded->schemaVersion = 1;
            addBuiltInTables(loaded->tables);
        }
    }
    return *loaded;
}

// Null when the current stage has no entry; the address getters turn that into "".
const Stage* currentStage()
{
    const Config& config = current();
    auto it = config.stages.find(config.currentStage);
    return it == config.stages.end() ? nullptr : &it->second;
}

}  // namespace

bool ZPObjectTableSchema::hasColumn(const std::string& column) const
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

bool ZPObjectTableSchema::isKeyColumn(const std::string& column) const
{
    return std::find(keyColumns.begin(), keyColumns.end(), column) != keyColumns.end();
}

std::string ZPZephrinObjectConfig::getCurrentStage()
{
    return current().currentStage;
}

std::string ZPZephrinObjectConfig::getServerCommandEndpoint()
{
    {
        // The inner block frees the mutex before currentStage() takes it again through current();
        // holding it across that call would lock it twice on one thread.
        std::lock_guard<std::mutex> lock(configMutex);
        if (!commandEndpointOverride.empty())
            return commandEndpointOverride;
    }
    const Stage* stage = currentStage();
    return stage ? stage->commandEndpoint : std::string();
}

std::string ZPZephrinObjectConfig::getCDNPath()
{
    {
        std::lock_guard<std::mutex> lock(configMutex);
        if (!cdnPathOverride.empty())
            return cdnPathOverride;
    }
    const Stage* stage = currentStage();
    return stage ? stage->cdnPath : std::string();
}

std::string ZPZephrinObjectConfig::getWebImageResourcePath()
{
    {
        std::lock_guard<std::mutex> lock(configMutex);
        if (!webImagePathOverride.empty())
            return webImagePathOverride;
    }
    const Stage* stage = currentStage();
    return stage ? stage->webImageResourcePath : std::string();
}

int ZPZephrinObjectConfig::getSchemaVersion()
{
    return current().schemaVersion;
}

// The object manager copies this list when it is constructed, so a later load does not alter the
// layout of a store already open.
const std::vector<ZPObjectTableSchema>& ZPZephrinObjectConfig::getTables()
{
    return current().tables;
}

// A linear search, with the pointer leading into the held configuration; copy the schema to keep
// it across a load or reset().
const ZPObjectTableSchema* ZPZephrinObjectConfig::getTable(const std::string& name)
{
    for (const ZPObjectTableSchema& table : current().tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

const std::vector<std::string>& ZPZephrinObjectConfig::getSocialFreeKeys()
{
    return current().socialFreeKeys;
}

std::string ZPZephrinObjectConfig::getSignatureSuffix()
{
    return current().signatureSuffix;
}

bool ZPZephrinObjectConfig::loadFromJSON(const json& document, std::string* error)
{
    std::string reason;
    // Parsing fills a separate object without the lock, so a refused document leaves the held
    // configuration untouched and readers wait only for the swap.
    std::unique_ptr<Config> parsed = parse(document, reason);
    if (!parsed) {
        if (error)
            *error = reason;
        return false;
    }
    std::lock_guard<std::mutex> lock(configMutex);
    loaded = std::move(parsed);
    return true;
}

bool ZPZephrinObjectConfig::loadFromFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // A failure thrown while reading the YAML is reported with the path in front; a reason
        // that comes from parse() is passed on without it.
        return loadFromJSON(ZPYAML::readYAMLString(text.str()), error);
    } catch (const std::exception& e) {
        if (error)
            *error = path + ": " + e.what();
        return false;
    }
}

void ZPZephrinObjectConfig::setCommandEndpointOverride(const std::string& url)
{
    std::lock_guard<std::mutex> lock(configMutex);
    // Stored as given, without the https test of the stage addresses, so a local http server can
    // be used. An empty text switches the override off, as the getter tests for that.
    commandEndpointOverride = url;
}

void ZPZephrinObjectConfig::setWebImageResourcePathOverride(const std::string& url)
{
    std::lock_guard<std::mutex> lock(configMutex);
    webImagePathOverride = url;
}

void ZPZephrinObjectConfig::setCDNPathOverride(const std::string& url)
{
    std::lock_guard<std::mutex> lock(configMutex);
    cdnPathOverride = url;
}

void ZPZephrinObjectConfig::reset()
{
    std::lock_guard<std::mutex> lock(configMutex);
    // Clears only the parsed configuration; the overrides are separate variables and therefore
    // stay.
    loaded.reset();
}
