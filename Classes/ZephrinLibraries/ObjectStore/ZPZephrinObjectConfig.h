#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The layout of one object type (table) of the store.
struct ZPObjectTableSchema {
    std::string name;
    std::string primaryKey;
    std::vector<std::string> columns;  // every column TEXT, the primary key among them
    bool userSpecific = false;         // removed on logout (non-bundled rows)
    bool deleteOnReboot = false;       // emptied once per process at start-up
    bool hasPackage = false;           // rows name a resource package of this type
    bool local = false;                // bookkeeping: the server may not write it
    bool isSigned = false;             // rows carry a "signature" column (isColored)
    std::vector<std::string> signedColumns;  // columns covered by the signature, sorted
    std::vector<std::vector<std::string>> indexes;  // column lists of the table's extra indexes
    // Columns holding keys of rows ("KeyColumns"; the primary key is always one): they compare
    // as plain text. Every other column compares numbers by value.
    std::vector<std::string> keyColumns;
    // Column -> text a new row takes when a write leaves the column out (SQL DEFAULT).
    std::vector<std::pair<std::string, std::string>> defaults;

    bool hasColumn(const std::string& column) const;
    bool isKeyColumn(const std::string& column) const;
};

// The object store's configuration, "ZephrinObjectConfig.yaml" of the app bundle: the server
// stages and the table layouts. Read once, on first use.
class ZPZephrinObjectConfig {
public:
    ZPZephrinObjectConfig() = delete;

    static constexpr const char* kConfigFileName = "ZephrinObjectConfig.yaml";

    // The current server stage ("prod" in this product).
    static std::string getCurrentStage();
    // Stages.<stage>.CommandEndpoint, or the override below when one is set.
    static std::string getServerCommandEndpoint();
    // An endpoint used in place of every stage's (a local server); "" removes it. Kept by reset().
    static void setCommandEndpointOverride(const std::string& url);
    // Stages.<stage>.CDNPath, or the override below when one is set.
    static std::string getCDNPath();
    // A CDN path used in place of every stage's (a local server); "" removes it. Kept by reset().
    static void setCDNPathOverride(const std::string& url);
    // Stages.<stage>.WebImageResourcePath, or the override below when one is set.
    static std::string getWebImageResourcePath();
    // A web image path used in place of every stage's (a local server); "" removes it. Kept by reset().
    static void setWebImageResourcePathOverride(const std::string& url);

    // Written to PRAGMA user_version of the store.
    static int getSchemaVersion();
    // Every configured table, in the configuration's order.
    static const std::vector<ZPObjectTableSchema>& getTables();
    // nullptr for a name that is not configured (exact, case-sensitive match).
    static const ZPObjectTableSchema* getTable(const std::string& name);
    // The item keys that are free of the social requirement.
    static const std::vector<std::string>& getSocialFreeKeys();
    // Appended to the signed text of a row before hashing (isColored).
    static std::string getSignatureSuffix();

    // Reads the configuration from a JSON document of the YAML's shape, replacing the
    // current one; false (and the current one kept) when it is not usable. Used by the
    // bundle loader, the template tool and tests.
    static bool loadFromJSON(const nlohmann::json& document, std::string* error = nullptr);
    // Reads a YAML file of the device; false (current one kept) when it is unusable.
    static bool loadFromFile(const std::string& path, std::string* error = nullptr);
    // Forgets the loaded configuration; the next call reads the bundle again.
    static void reset();
};
