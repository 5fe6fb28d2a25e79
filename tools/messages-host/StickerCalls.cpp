/*
 * Decides whether a sticker file is acceptable and whether a store sheet loads, and keeps the
 * store view's frame. Stickers are checked on disk and then owned by the host, while store
 * requests are looked up in the host's store file and answered through the caller's completion.
 * Both outcomes rest on files read afresh at each call.
 */
#include "MessagesHost.h"

#include <sys/stat.h>

#include <cstring>

// The calls that make stickers and load the store sheet: apart from the presentation calls, so
// that neither unit compiles every JSON journal line of the host.
namespace messages_host {

namespace {

// The messaging framework refuses sticker files larger than this.
constexpr long kMaxStickerBytes = 500 * 1024;

MessagesHost& hostOf(void* host)
{
    return *static_cast<MessagesHost*>(host);
}

// Recognises PNG, GIF and JPEG by their leading bytes, not the file name. Each test checks the
// length first, so a short or empty file is simply refused.
bool hasImageSignature(const std::string& bytes)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0)
        return true;
    if (bytes.size() >= 6 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0))
        return true;
    // The casts matter where char is signed: there the byte 0xff would read as -1 and never match.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
}

}  // namespace

const ExtensionSticker* apiMakeSticker(void* host, const char* path, const char* description)
{
    MessagesHost& self = hostOf(host);
    std::string bytes;
    struct stat info {};
    // The order keeps readAll away from missing files, folders and oversized files. 512000 bytes
    // still pass, 512001 do not.
    const bool accepted = ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxStickerBytes &&
                          readAll(path, bytes) && hasImageSignature(bytes);
    self.record({{"call", "makeSticker"}, {"path", path}, {"description", description}, {"made", accepted}});
    if (!accepted)
        return nullptr;
    // The host owns the sticker, and the plug-in gets a bare pointer. Each sticker has its own
    // allocation, so its address holds as more are added.
    self.stickers.push_back(std::make_unique<ExtensionSticker>(ExtensionSticker{path, description}));
    return self.stickers.back().get();
}

// Calls completion exactly once, before returning: with two nulls when the product is a key under
// "apps", otherwise with an error and its details. An unreadable or malformed store file is not an
// object, so it takes the error path.
void apiStoreSheetLoad(void* host, const ExtensionStoreParameter* parameters, int count,
                       ExtensionStoreCompletion completion, void* context)
{
    MessagesHost& self = hostOf(host);
    json asked = json::object();
    for (int i = 0; i < count; ++i)
        asked[parameters[i].key] = parameters[i].value;
    self.record({{"call", "storeSheetLoad"}, {"parameters", asked}});
    const json store = readJsonFile(self.storeFile);
    const std::string product = asked.value("SKStoreProductParameterITunesItemIdentifier", "");
    if (store.is_object() && store.contains("apps") && store["apps"].is_object() && store["apps"].contains(product)) {
        completion(context, nullptr, nullptr);
        return;
    }
    const json info = {{"NSLocalizedDescription", "Cannot connect to the store"}, {"product", product}};
    // The dumped text lasts only until completion returns, so the receiver must copy what it
    // keeps.
    completion(context, "SKErrorDomain 5", info.dump().c_str());
}

// One frame serves all controllers; the name passed in is ignored.
ExtensionRect apiViewFrame(void* host, const char*)
{
    return hostOf(host).storeFrame;
}

void apiSetViewFrame(void* host, const char* controller, ExtensionRect frame, int clear)
{
    hostOf(host).storeFrame = frame;
    hostOf(host).record({{"call", "setViewFrame"}, {"controller", controller},
                         {"frame", {frame.x, frame.y, frame.width, frame.height}}, {"clearBackground", clear != 0}});
}

}  // namespace messages_host
