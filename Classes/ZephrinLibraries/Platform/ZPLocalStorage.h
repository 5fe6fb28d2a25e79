#pragma once

#include <string>

// A persistent string-to-string store in one SQLite table, data(key, value). There is one
// store per process. Failures print one line and change nothing; only a read reports
// back (false). Nothing in the engine uses it yet; settings live in the environment store.

// Opens the database at fullPath (a private in-memory one for ""), creates the table and
// prepares the statements. Ignored while initialised: free first to change files.
void localStorageInit(const std::string& fullPath);
// Closes the database; the next init may open another.
void localStorageFree();
// Stores the value, replacing the key's earlier value.
void localStorageSetItem(const std::string& key, const std::string& value);
// True with *out set when the key is stored; false (and *out unchanged) otherwise.
bool localStorageGetItem(const std::string& key, std::string* out);
void localStorageRemoveItem(const std::string& key);
// Deletes every key.
void localStorageClear();
// Where the app keeps the store: "LocalStorage.sqlite" in the writable folder.
std::string localStorageDefaultPath();
