// The file that lists the legacy checklists brought in that stayed behind.
#include "service/brought_in.h"

#include "records/record_file.h"
#include "records/values.h"

namespace tickwell {

namespace {

// Reader and writer share this key; changing it would make lists already on disk read as empty, so
// their files would be copied again.
constexpr const char* KEY = "broughtIn";

// A stamp field as stored: a non-negative integer.
std::optional<std::int64_t> field(const Json& entry, const char* name) {
  const Json* value = member(entry, name);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  const std::int64_t number = value->get<std::int64_t>();
  // Refused here because the callers' cast to an unsigned type would turn -1 into a huge,
  // valid-looking number.
  if (number < 0) return std::nullopt;
  return number;
}

}  // namespace

std::vector<FileStamp> read_brought_in(const std::filesystem::path& file) {
  std::vector<FileStamp> stamps;
  const std::optional<Json> record = read_record_file(file);
  const Json* list = record ? member(*record, KEY) : nullptr;
  if (list == nullptr || !list->is_array()) return stamps;
  for (const Json& entry : *list) {
    const auto device = field(entry, "device");
    const auto inode = field(entry, "inode");
    const auto size = field(entry, "size");
    const auto modified = field(entry, "modified");
    // Tests whether each field was found, not its value, so a stored 0 counts. A damaged entry is
    // dropped alone and the others are kept.
    if (!device || !inode || !size || !modified) continue;
    stamps.push_back(FileStamp{static_cast<std::uint64_t>(*device),
                               static_cast<std::uint64_t>(*inode),
                               static_cast<std::uint64_t>(*size), *modified});
  }
  return stamps;
}

// The whole list is replaced, not added to, so `stamps` must also hold the entries read earlier
// that should stay.
void write_brought_in(const std::filesystem::path& file, const std::vector<FileStamp>& stamps) {
  Json list = Json::array();
  for (const FileStamp& stamp : stamps) {
    Json entry = Json::object();
    entry["device"] = static_cast<std::int64_t>(stamp.device);
    entry["inode"] = static_cast<std::int64_t>(stamp.inode);
    entry["size"] = static_cast<std::int64_t>(stamp.size);
    // Kept as an integer: present-day nanosecond times are around 10^18, beyond the 2^53 up to
    // which a double holds every integer.
    entry["modified"] = stamp.modified_ns;
    list.push_back(std::move(entry));
  }
  Json record = Json::object();
  record[KEY] = std::move(list);
  write_record_file(file, record);
}

}  // namespace tickwell
