// The macOS Trash through NSFileManager's trashItemAtURL:resultingItemURL:error:,
// reached from C++ through the Objective-C runtime's C functions, declared
// here with the types this file calls them with. Needs Foundation linked in.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "desktop/trash.h"
#include "storage/paths.h"

extern "C" {
void* objc_getClass(const char* name);
void* sel_registerName(const char* name);
void objc_msgSend(void);
void* objc_autoreleasePoolPush(void);
void objc_autoreleasePoolPop(void* pool);
}

namespace tickwell {
namespace {

// objc_msgSend called as a function of the message's own type.
template <typename Result, typename... Args>
Result send(void* receiver, const char* selector, Args... args) {
  using Message = Result (*)(void*, void*, Args...);
  return reinterpret_cast<Message>(reinterpret_cast<void (*)()>(objc_msgSend))(
      receiver, sel_registerName(selector), args...);
}

void* utf8_string(const std::string& text) {
  return send<void*>(objc_getClass("NSString"), "stringWithUTF8String:", text.c_str());
}

std::string description(void* error) {
  if (error == nullptr) return "the Trash refused it";
  void* text = send<void*>(error, "localizedDescription");
  const char* bytes = text != nullptr ? send<const char*>(text, "UTF8String") : nullptr;
  return bytes != nullptr ? bytes : "the Trash refused it";
}

}  // namespace

void move_to_trash(const std::filesystem::path& path) {
  void* pool = objc_autoreleasePoolPush();
  void* url = send<void*>(objc_getClass("NSURL"), "fileURLWithPath:", utf8_string(path_text(path)));
  void* manager = send<void*>(objc_getClass("NSFileManager"), "defaultManager");
  void* error = nullptr;
  // BOOL is one byte on every macOS ABI.
  const std::uint8_t moved = send<std::uint8_t>(
      manager, "trashItemAtURL:resultingItemURL:error:", url, static_cast<void*>(nullptr), &error);
  const std::string reason = moved != 0 ? std::string() : description(error);
  objc_autoreleasePoolPop(pool);
  if (moved == 0) {
    throw std::runtime_error("cannot move " + path_text(path) + " to the Trash: " + reason);
  }
}

// Listing and restoring go through the desktop's own trash window here:
// the program lists nothing and restores nothing.
std::vector<TrashedFile> list_trash() { return {}; }

void restore_from_trash(const TrashedFile& file) {
  throw std::runtime_error("cannot restore " + file.id +
                           " from the trash: restore it from the desktop's trash");
}

}  // namespace tickwell
