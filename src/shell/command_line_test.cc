// The command line read as the usual parsers read it.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickwell {
namespace {

using Outcome = ParsedCommandLine::Outcome;

// The usage text is written out here instead of being taken from the code under test, so a change
// to the usage line has to be made in both places.
const char USAGE[] =
    "usage: tickwell [-h] [--new-checklist] [--reset-data] [--export FORMAT | --import FILE] "
    "[checklist]\n";

TEST(ParseCommandLine, Runs) {
  struct Case {
    std::vector<std::string> args;
    // Without a value, no positional is expected at all. An empty text means that an empty
    // argument was given, and the two must stay apart.
    std::optional<std::string> checklist;
    bool new_checklist;
    bool reset_data;
  };
  // The rows cover short prefixes, flags on either side of the checklist, a repeated flag, and
  // "--". After "--", even "--help" is a checklist name. "-", "-1" and a name with a space are
  // positionals despite their dash. The path with "~" must come back as given, since the parser
  // does not expand it.
  const Case cases[] = {
      {{}, std::nullopt, false, false},
      {{"plans.tkwl"}, "plans.tkwl", false, false},
      {{""}, "", false, false},
      {{"--new-checklist", "a.tkwl", "--reset-data"}, "a.tkwl", true, true},
      {{"a.tkwl", "--new"}, "a.tkwl", true, false},
      {{"--n"}, std::nullopt, true, false},
      {{"--re", "--ne"}, std::nullopt, true, true},
      {{"--reset-data", "--reset-data"}, std::nullopt, false, true},
      {{"--"}, std::nullopt, false, false},
      {{"--", "--help"}, "--help", false, false},
      {{"--new", "--", "-x"}, "-x", true, false},
      {{"-"}, "-", false, false},
      {{"-1"}, "-1", false, false},
      {{"-my list.tkwl"}, "-my list.tkwl", false, false},
      {{"~/lists/a.tkwl"}, "~/lists/a.tkwl", false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    // The brackets make an empty argument visible: {""} is shown as "[]", while no arguments give
    // an empty name.
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    const ParsedCommandLine parsed = parse_command_line(c.args);
    // A wrong outcome ends the whole test, not just this row. The text is printed because it holds
    // the usage error that explains the failure.
    ASSERT_EQ(Outcome::run, parsed.outcome) << parsed.text;
    EXPECT_EQ(c.checklist, parsed.values.checklist);
    EXPECT_EQ(c.new_checklist, parsed.values.new_checklist);
    EXPECT_EQ(c.reset_data, parsed.values.reset_data);
  }
}

TEST(ParseCommandLine, HelpWhereverItIsReached) {
  // Several rows depend on the order of reading. In "--help --reset-data=x" the bad value is never
  // reached, while the reverse order is a usage error and is tested as one below. "--h" is a
  // prefix of --help, and "-hh" is -h given twice.
  const std::vector<std::vector<std::string>> cases = {
      {"-h"},
      {"--help"},
      {"--he"},
      {"--h"},
      {"-hh"},
      {"--reset-data", "--help"},
      {"--help", "--bogus"},
      // Unknown options and surplus positionals are only reported at the end.
      {"--bogus", "--help"},
      {"a", "b", "--help"},
      {"--help", "--reset-data=x"},
  };
  for (const auto& args : cases) {
    // front() needs at least one argument, so an empty row must not be added to this table.
    SCOPED_TRACE(args.front() + " ...");
    const ParsedCommandLine parsed = parse_command_line(args);
    ASSERT_EQ(Outcome::help, parsed.outcome) << parsed.text;
    // Position 0 means that the help text starts with the usage line, not merely that it contains
    // it.
    EXPECT_EQ(0u, parsed.text.find(USAGE));
    // Only chosen lines are compared, not the whole help text. The --export and --import entries
    // run over two lines, and just the first of each is checked.
    for (const char* part : {
             "\nCompact checklist app.\n",
             "  checklist        Optional .tkwl checklist file to open.\n",
             "  -h, --help       show this help message and exit\n",
             "  --new-checklist  Create and open a new numbered checklist file.\n",
             "  --reset-data     Delete the saved app settings and browser profile before "
             "launch.\n",
             "  --export FORMAT  Write the checklist to standard output as markdown, opml, "
             "todotxt\n",
             "  --import FILE    Make a new checklist from a Markdown, OPML or todo.txt file, "
             "print\n",
         }) {
      EXPECT_NE(std::string::npos, parsed.text.find(part)) << part;
    }
  }
}

TEST(ParseCommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    // Holds the message alone. The usage line, the program name and the final line break are added
    // in the comparison.
    const char* error;
  };
  // In "--bogus a b" the "a" still becomes the checklist, so the message lists "--bogus" and "b"
  // in the order they were met. "-n" is unknown because prefixes work only after two dashes.
  // "--import -- a.md" fails because "--" is never taken as a value. With "--export opml a b" the
  // surplus "b" is what gets reported, as that check runs before the combination rules.
  const Case cases[] = {
      {{"a", "b"}, "unrecognized arguments: b"},
      {{"--", "a", "b"}, "unrecognized arguments: b"},
      {{"a", "--", "b"}, "unrecognized arguments: b"},
      {{"--bogus", "a", "b"}, "unrecognized arguments: --bogus b"},
      {{"-x"}, "unrecognized arguments: -x"},
      {{"---"}, "unrecognized arguments: ---"},
      {{"-n"}, "unrecognized arguments: -n"},
      {{"--reset-data=x"}, "argument --reset-data: ignored explicit argument 'x'"},
      {{"--res=1"}, "argument --reset-data: ignored explicit argument '1'"},
      {{"--new-checklist="}, "argument --new-checklist: ignored explicit argument ''"},
      {{"--help=1"}, "argument -h/--help: ignored explicit argument '1'"},
      {{"-hx"}, "argument -h/--help: ignored explicit argument 'x'"},
      {{"-h=1"}, "argument -h/--help: ignored explicit argument '1'"},
      // An error met before help stops the reading at once.
      {{"--reset-data=x", "--help"}, "argument --reset-data: ignored explicit argument 'x'"},
      {{"--=x"},
       "ambiguous option: --=x could match --help, --new-checklist, --reset-data, --export, "
       "--import"},
      {{"--export"}, "argument --export: expected one argument"},
      {{"--export", "--help"}, "argument --export: expected one argument"},
      {{"--import", "--", "a.md"}, "argument --import: expected one argument"},
      {{"--export", "pdf", "a"},
       "argument --export: invalid choice: 'pdf' (choose from 'markdown', 'opml', 'todotxt', "
       "'html')"},
      {{"--export", "Markdown", "a"},
       "argument --export: invalid choice: 'Markdown' (choose from 'markdown', 'opml', "
       "'todotxt', 'html')"},
      {{"--export", "opml"}, "argument --export: a checklist to export is required"},
      {{"--export", "opml", ""}, "argument --export: a checklist to export is required"},
      {{"--export", "opml", "a", "b"}, "unrecognized arguments: b"},
      {{"--export", "opml", "a", "--import", "b.md"},
       "argument --export: not allowed with argument --import"},
      {{"--import", "b.md", "a.tkwl"}, "argument --import: not allowed with argument checklist"},
      {{"--import", "b.md", "--reset-data"},
       "argument --import: not allowed with argument --reset-data"},
      {{"--new", "--export=html", "a"},
       "argument --export: not allowed with argument --new-checklist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ParsedCommandLine parsed = parse_command_line(c.args);
    ASSERT_EQ(Outcome::usage_error, parsed.outcome);
    // The whole text is compared, so any change in wording, spacing or line breaks fails here.
    EXPECT_EQ(std::string(USAGE) + "tickwell: error: " + c.error + "\n", parsed.text);
  }
}

TEST(ParseCommandLine, ExportAndImport) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> export_format;
    std::optional<std::string> import_file;
    std::optional<std::string> checklist;
  };
  // A value can follow its flag or be attached with "=", also under a prefix: "--im=-" gives the
  // import file "-". In the first row "markdown" is used up by --export, which leaves "Groceries"
  // as the checklist. In the second the checklist comes before the flag.
  const Case cases[] = {
      {{"--export", "markdown", "Groceries"}, "markdown", std::nullopt, "Groceries"},
      {{"a.tkwl", "--export", "opml"}, "opml", std::nullopt, "a.tkwl"},
      {{"--export=todotxt", "--", "-odd name"}, "todotxt", std::nullopt, "-odd name"},
      {{"--exp", "html", "~/a.tkwl"}, "html", std::nullopt, "~/a.tkwl"},
      {{"--import", "list.md"}, std::nullopt, "list.md", std::nullopt},
      {{"--im=-"}, std::nullopt, "-", std::nullopt},
      {{"--import", "my list.opml"}, std::nullopt, "my list.opml", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    const ParsedCommandLine parsed = parse_command_line(c.args);
    ASSERT_EQ(Outcome::run, parsed.outcome) << parsed.text;
    // All three are compared in every row, so an export must also leave the import file unset, and
    // an import must leave the checklist unset.
    EXPECT_EQ(c.export_format, parsed.values.export_format);
    EXPECT_EQ(c.import_file, parsed.values.import_file);
    EXPECT_EQ(c.checklist, parsed.values.checklist);
  }
}

TEST(ParseCommandLine, ProgramNameInUsage) {
  // The second positional is surplus, which forces a usage error. Its text begins with the usage
  // line, where the program name can be seen.
  const std::vector<std::string> args = {"a", "b"};
  EXPECT_EQ(0u, parse_command_line(args, "tw").text.find("usage: tw [-h]"));
}

}  // namespace
}  // namespace tickwell
