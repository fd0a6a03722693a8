// Our writer against Python's json module, the reference of the text form:
// generated values go to python3 as compact JSON, and its
// json.dumps(indent=2, ensure_ascii=True) must equal format_record byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/names.h"
#include "records/record_file.h"
#include "records/records_test_support.h"
#include "records/values.h"
#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::TempDir;

// Holds the record writer and reader to Python's output on random input. A seeded Generator builds
// values, documents or client states; each becomes one line of compact text, a whole batch goes
// through one python3 run, and the results are matched to their sources by index. Each text stands
// in a one-element array on both sides of the comparison. append_code_point encodes whatever it is
// given, surrogates included, so keeping those lone is left to Generator::text.
void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {  // surrogates too, as WTF-8
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Each draw comes from one engine, so what a seed gives depends on the number and order of the
// draws before it: adding a draw changes what follows for the same seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string text() {
    std::string out;
    const int length = pick(0, 12);
    bool after_high = false;
    for (int i = 0; i < length; ++i) {
      char32_t cp;
      // Nine equally likely draws: 7 and 8 both fall to default, so printable ASCII comes up two
      // times in nine.
      switch (pick(0, 8)) {
        case 0:
          cp = static_cast<char32_t>(pick(0, 0x1F));
          break;
        case 1:
          cp = U"\"\\/\x7F"[pick(0, 3)];
          break;
        case 2:
          cp = static_cast<char32_t>(pick(0xA0, 0x17F));
          break;
        case 3:
          cp = static_cast<char32_t>(pick(0x2000, 0x2FFF));
          break;
        case 4:
          cp = static_cast<char32_t>(pick(0x4E00, 0x9FFF));
          break;
        case 5:
          cp = static_cast<char32_t>(pick(0x10000, 0x10FFFF));
          break;
        case 6:
          cp = static_cast<char32_t>(pick(0xD800, 0xDFFF));
          break;  // lone surrogate
        default:
          cp = static_cast<char32_t>(pick(0x20, 0x7E));
          break;
      }
      // A high surrogate followed by a low one would be a pair, which UTF-8
      // holds in its 4-byte form: keep generated surrogates lone.
      if (after_high && cp >= 0xDC00 && cp <= 0xDFFF) cp = 'x';
      // Taken after the replacement: 0xD83D, 0xDE80, 0xDE80 becomes 0xD83D, 'x', 0xDE80, where the
      // last one follows 'x' and may stay.
      after_high = cp >= 0xD800 && cp <= 0xDBFF;
      append_code_point(out, cp);
    }
    return out;
  }

  std::int64_t integer() {
    switch (pick(0, 3)) {
      case 0:
        // The offsets of 0 to 2 go inward from each limit, so neither this sum nor the difference
        // below can overflow.
        return std::numeric_limits<std::int64_t>::min() + pick(0, 2);
      case 1:
        return std::numeric_limits<std::int64_t>::max() - pick(0, 2);
      case 2:
        // A default-made distribution spans 0 to the largest value; negative numbers come from the
        // first and last cases.
        return std::uniform_int_distribution<std::int64_t>()(rng_);
      default:
        return pick(-1000, 1000);
    }
  }

  double floating() {
    // Python's repr turns to an exponent from 1e16 up and below 0.0001, so both sides of each
    // switch are here: 9999999999999998.0 is the last double before 1e16, and 0.00001 becomes
    // 1e-05. 5e-324 and 1.7976931348623157e308 are the smallest and largest positive doubles.
    static const double specials[] = {0.0,
                                      -0.0,
                                      1e16,
                                      1e15,
                                      9999999999999998.0,
                                      0.0001,
                                      0.00001,
                                      0.1,
                                      1.5,
                                      -2.5e-300,
                                      5e-324,
                                      1.7976931348623157e308,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      123456789.125};
    if (pick(0, 2) == 0) return specials[pick(0, std::size(specials) - 1)];
    double value;
    // Random bits spread the values over all exponents, which a uniform range would not. Patterns
    // that are NaN or infinite are drawn again; those values come from the table.
    do {
      const std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(rng_);
      std::memcpy(&value, &bits, sizeof value);
    } while (!std::isfinite(value));
    return value;
  }

  Json value(int depth) {
    // From depth 4 on, only cases 0 to 5 are drawn, so no container starts there: at most four
    // nest, at depths 0 to 3, and the recursion ends.
    switch (pick(0, depth > 3 ? 5 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return pick(0, 1) == 1;
      case 2:
        return integer();
      case 3:
        return floating();
      case 4:
      case 5:
        return text();
      case 6: {
        Json array = Json::array();
        for (int i = pick(0, 4); i > 0; --i) array.push_back(value(depth + 1));
        return array;
      }
      default: {
        Json object = Json::object();
        // The right side of an assignment is evaluated first, so the value is drawn before its
        // key. A key drawn twice, such as the empty text, overwrites the earlier value, leaving
        // fewer members than rounds.
        for (int i = pick(0, 4); i > 0; --i) object[text()] = value(depth + 1);
        return object;
      }
    }
  }

  // Fields stay within what the sanitiser leaves alone (progress 0 to 100, no negative time,
  // collapsed only with children); otherwise reading the document back would change it and the
  // equality test would fail.
  Task task(int depth) {
    Task t;
    t.id = text();
    t.text = text();
    t.done = pick(0, 1) == 1;
    t.progress = pick(0, 100);
    t.created_at = std::max<std::int64_t>(integer(), 0);
    if (depth < 5) {
      // The count starts at -1, 0, 1 or 2, so half of the tasks that may have children get none.
      // Tasks start at depth 1 and end at depth 5.
      for (int i = pick(0, 3) - 1; i > 0; --i) t.children.push_back(task(depth + 1));
    }
    t.collapsed = !t.children.empty() && pick(0, 1) == 1;
    return t;
  }

  Document document() {
    Document d;
    d.name = normalize_checklist_name(text());  // as reading gives it
    d.created_at = pick(0, 1'000'000);
    // Never before the creation time, which settle_document would otherwise raise it to.
    d.updated_at = d.created_at + pick(0, 1000);
    for (int i = pick(0, 4); i > 0; --i) d.tasks.push_back(task(1));
    return d;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mt19937_64 rng_;
};

// The reference is Python's own json module, which Windows test runs lack.
constexpr const char* NO_PYTHON = "python3, the reference, is not there on Windows";

// Runs python3 over one compact JSON text per line; returns its
// json.dumps(indent=2, ensure_ascii=True) of each.
std::vector<std::string> python_dumps(const TempDir& tmp, const std::vector<std::string>& lines) {
  const auto script = tmp.path() / "dumps.py";
  // Splitting at '\n' alone keeps U+2028, which generated text can hold, within its line; [:-1]
  // drops the empty piece after the last line break. The outputs hold line breaks themselves, so a
  // NUL ends each one: json.dumps writes that character as an escape.
  testing::put_file(script,
                    "import json, sys\n"
                    "with open(sys.argv[1], encoding='utf-8') as f, open(sys.argv[2], 'w', "
                    "encoding='ascii', newline='') as out:\n"
                    "    for line in f.read().split('\\n')[:-1]:\n"
                    "        out.write(json.dumps(json.loads(line), indent=2, ensure_ascii=True))\n"
                    "        out.write('\\0')\n");
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  testing::put_file(tmp.path() / "in.txt", input);
  const std::string command = "python3 '" + path_text(script) + "' '" +
                              path_text(tmp.path() / "in.txt") + "' '" +
                              path_text(tmp.path() / "out.txt") + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("python3 failed: " + command);
  std::vector<std::string> outputs;
  const std::string text = testing::file_text(tmp.path() / "out.txt");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    outputs.push_back(text.substr(start, end - start));
  }
  return outputs;
}

// Our compact text of a one-element array holding the value (UTF-8 kept,
// lone surrogates escaped).
std::string compact(const Json& value) { return coerce_text(Json::array({value})); }

TEST(PythonCompat, GeneratedValuesMatchJsonDumps) {
  if (native_platform() == Platform::windows) GTEST_SKIP() << NO_PYTHON;
  TempDir tmp;
  std::vector<Json> values;
  std::vector<std::string> lines;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    Generator gen(seed);
    values.push_back(gen.value(0));
    lines.push_back(compact(values.back()));
  }
  const std::vector<std::string> expected = python_dumps(tmp, lines);
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // Python wrote the one-element array; ours is compared the same way.
    EXPECT_EQ(expected[i], format_record(Json::array({values[i]}), Platform::other));
    // And our reader gives back what we wrote.
    const std::optional<Json> back = parse_record_text(expected[i]);
    ASSERT_TRUE(back.has_value());
    // Compared as text, not as Json values: a NaN is unequal to itself, so a correct round trip
    // holding one would fail.
    EXPECT_EQ(expected[i], format_record(*back, Platform::other));
  }
}

TEST(PythonCompat, GeneratedDocumentsMatchJsonDumps) {
  if (native_platform() == Platform::windows) GTEST_SKIP() << NO_PYTHON;
  TempDir tmp;
  std::vector<Document> documents;
  std::vector<std::string> lines;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    documents.push_back(Generator(seed).document());
    lines.push_back(compact(document_to_json(documents.back())));
  }
  const std::vector<std::string> expected = python_dumps(tmp, lines);
  ASSERT_EQ(documents.size(), expected.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string ours = format_document(documents[i], Platform::other);
    // Python's text is that of the array, with the document indented one step deeper, while
    // format_document writes the bare document. Each therefore has its own generic text to be
    // compared with.
    const std::string wrapped =
        format_record(Json::array({document_to_json(documents[i])}), Platform::other);
    EXPECT_EQ(expected[i], wrapped);
    // The direct writer gives the same text as the generic one.
    EXPECT_EQ(format_record(document_to_json(documents[i]), Platform::other), ours);
    // Reading the file back gives the same document.
    EXPECT_EQ(documents[i], parse_document_text(ours, 0));
  }
}

TEST(PythonCompat, CompactClientStateIsJson) {
  if (native_platform() == Platform::windows) GTEST_SKIP() << NO_PYTHON;
  TempDir tmp;
  std::vector<std::string> lines;
  std::vector<ClientState> states;
  for (unsigned seed = 1; seed <= 50; ++seed) {
    Generator gen(seed);
    Settings settings;
    settings.theme = "dark";
    const Document document = gen.document();
    states.push_back(build_client_state(settings, std::filesystem::path(gen.text()), document));
    // Python reads our compact text (UTF-8 kept), and writes it in the file form.
    const std::string text = format_client_state_compact(states.back());
    const std::optional<Json> ours = parse_record_text(text);
    ASSERT_TRUE(ours.has_value()) << text;
    EXPECT_EQ(client_state_to_json(states.back()), *ours);
    // Brackets added by hand give the same one-element array that compact makes, so the
    // format_record call below can wrap the state likewise.
    lines.push_back("[" + text + "]");
  }
  const std::vector<std::string> expected = python_dumps(tmp, lines);
  ASSERT_EQ(states.size(), expected.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(expected[i],
              format_record(Json::array({client_state_to_json(states[i])}), Platform::other));
  }
}

}  // namespace
}  // namespace tickwell
