// The texts that name what the code holds, checked against it: the buffer
// size wherever the README, the manual pages, the Windows README and the
// benchmarks give it, and the instruction sets' names against those the
// built programs list on this architecture, and each program's own paths,
// and the counts the benchmarks time stutter at against its plan.
// And the texts against each other: the pages' sentence on how the writes
// are cut is the README's; the documents' folder they name is where the
// install puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "front.h"
#include "stutter.h"
#include "support/process.h"
#include "support/programs.h"

namespace {

using programs::Tested;

std::string source(const std::string& path) {
    std::ifstream file(std::string(FILTERS_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> pages() {
    std::vector<std::string> all;
    for (const Tested& program : programs::all) all.push_back(std::string("man/") + program.name + ".1.in");
    return all;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "a, b, c" as its words.
std::vector<std::string> listed(const std::string& text) {
    std::vector<std::string> names;
    static const std::regex name("[a-z0-9_]+");
    for (std::sregex_iterator at(text.begin(), text.end(), name), end; at != end; ++at) names.push_back(at->str());
    return names;
}

// Each file gives the size at least once, in one of the forms these files
// use: 128 KiB, 128\ KiB in a page, 128 * 1024 in C (not a factor of a
// product), bs=128K for dd. A line on the pipes may give the size the
// programs grow them to.
TEST(Texts, GiveTheBufferSizeOfTheCode) {
    static const std::regex size(R"((?:^|[^*] |=)(\d+)(?: KiB|\\ KiB| \* 1024|K\b))");
    std::vector<std::string> files = {"README.md", "packaging/windows/README.txt.in", "bench/store_limit.c",
                                      "bench/compare.sh"};
    for (const std::string& page : pages()) files.push_back(page);
    for (const std::string& file : files) {
        const std::vector<std::string> lines = lines_of(source(file));
        size_t found = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            const bool on_pipes = lines[k].find("pipe") != std::string::npos;
            for (std::sregex_iterator at(lines[k].begin(), lines[k].end(), size), end; at != end; ++at, ++found) {
                const size_t given = std::stoul((*at)[1]) * 1024;
                if (on_pipes && given == filter::pipe_capacity) continue;
                EXPECT_EQ(given, filter::about::buffer_size) << file << ":" << k + 1 << ": " << lines[k];
            }
        }
        EXPECT_GT(found, 0u) << file << " gives the buffer size in none of the forms looked for";
    }
}

// What the programs list after an unknown name, the same for each.
std::vector<std::string> known_paths(std::string* line) {
    setenv("BYTE_FILTERS_ISA", "sse9", 1);
    std::vector<std::string> known;
    for (const Tested& program : programs::all) {
        const std::string err = process::run({programs::file(FILTERS_BIN_DIR, program)}, "").err;
        const size_t open = err.rfind('('), close = err.rfind(')');
        EXPECT_TRUE(open != err.npos && close != err.npos && open < close) << err;
        if (open == err.npos || close == err.npos || open > close) break;
        const std::vector<std::string> names = listed(err.substr(open, close - open));
        if (known.empty()) {
            known = names;
            *line = err.substr(0, err.size() - 1);
        }
        EXPECT_EQ(names, known) << program.name;
    }
    unsetenv("BYTE_FILTERS_ISA");
    return known;
}

// Of the lists a text gives for x86, for arm64 and for other processors, the
// one for this architecture.
std::vector<std::string> here([[maybe_unused]] std::vector<std::string> x86,
                              [[maybe_unused]] std::vector<std::string> arm64,
                              [[maybe_unused]] std::vector<std::string> other) {
#if defined(__x86_64__) || defined(__i386__)
    return x86;
#elif defined(__aarch64__)
    return arm64;
#else
    return other;
#endif
}

// Both lists, one after the other.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// From between `from` and `to` in `text`, the words of the form `pattern`
// gives the name in.
std::vector<std::string> between(const std::string& text, const std::string& from, const std::string& to,
                                 const std::regex& pattern) {
    const size_t start = text.find(from), end = text.find(to, start);
    EXPECT_NE(start, text.npos) << from;
    EXPECT_NE(end, text.npos) << to;
    std::vector<std::string> names;
    if (start == text.npos || end == text.npos) return names;
    const std::string span = text.substr(start, end - start);
    for (std::sregex_iterator at(span.begin(), span.end(), pattern), stop; at != stop; ++at) names.push_back((*at)[1]);
    return names;
}

// compare.sh's sweep of stutter's counts takes the first and last count of
// every band of the plan on every path, and for the last band one ten times
// its first or more, so that each side of a change of kernels is timed.
TEST(Texts, SweepTheFirstAndLastCountOfEveryBand) {
    static const std::regex list("\ncounts=\"([0-9 ]+)\"\n");
    const std::string script = source("bench/compare.sh");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(script, found, list)) << "bench/compare.sh gives no counts=\"...\"";
    std::set<size_t> counts;
    std::istringstream words(found[1].str());
    for (size_t count = 0; words >> count;) counts.insert(count);
    for (const stutter::Row& row : stutter::plans) {
        const char* path = filter::simd::name(row.path);
        EXPECT_TRUE(counts.count(row.from) != 0) << path << ": no " << row.from;
        if (row.to != stutter::any)
            EXPECT_TRUE(counts.count(row.to) != 0) << path << ": no " << row.to;
        else
            EXPECT_GE(*counts.rbegin(), 10 * row.from) << path << ": none far past " << row.from;
    }
}

TEST(Texts, NameTheInstructionSetsTheProgramsKnow) {
    std::string message;
    const std::vector<std::string> known = known_paths(&message);
    ASSERT_FALSE(known.empty());

    // The README's sentence, on x86 `a`, `b`, on arm64 `c`, or else the `d`.
    const std::string readme = source("README.md");
    const std::string vector = readme.substr(readme.find("### Vector instructions"));
    static const std::regex quoted("`([a-z0-9_]+)`");
    const std::vector<std::string> x86 = between(vector, "on x86", "on arm64", quoted),
                                   every = between(vector, "or else", ".", quoted);
    EXPECT_EQ(here(joined(x86, every), joined(between(vector, "on arm64", "or else", quoted), every), every), known)
        << "README.md, \"Vector instructions\"";
    // Its example, from x86.
    static const std::regex example("\nstutter: BYTE_FILTERS_ISA: unknown instruction set \"sse9\" \\(([^)\n]*)\\)\n");
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(readme, shown, example)) << "README.md: the example of an unknown name";
    EXPECT_EQ(listed(shown[1]), joined(x86, every)) << "README.md: its example";
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(shown[0].str(), "\n" + message + "\n") << "README.md";
#endif

    // ENVIRONMENT in each page: On x86 the names are, widest first, .BR a ,
    // ...; on arm64 .B c and ...; elsewhere only .BR d .
    // (A name may follow \%, which keeps groff from hyphenating it.)
    static const std::regex macro("\n\\.BR? (?:\\\\%)?([a-z0-9_]+)");
    for (const std::string& page : pages()) {
        const std::string text = source(page);
        EXPECT_EQ(here(between(text, "On x86 the names are", "\non arm64", macro),
                       between(text, "\non arm64", "\nelsewhere only", macro),
                       between(text, "\nelsewhere only", " .\n", macro)),
                  known)
            << page << ", ENVIRONMENT";
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Each page's sentence on the program's own paths, which a page gives in x86's
// names: "has a path for each of them", or "has paths for .B a and .BR b".
TEST(Texts, NameEachProgramsOwnPaths) {
    static const std::regex macro("\n\\.BR? (?:\\\\%)?([a-z0-9_]+)");
    for (const Tested& program : programs::all) {
        std::vector<std::string> own;
        for (const filter::cpu::Choice& path : program.paths) own.emplace_back(path.name);
        const std::string page = std::string("man/") + program.name + ".1.in", text = source(page);
        if (text.find("has a path for each of them") != text.npos) {
            std::string message;
            EXPECT_EQ(own, known_paths(&message)) << page;
        } else {
            EXPECT_EQ(between(text, "has paths for", ":", macro), own) << page;
        }
    }
}
#endif

// Words as a reader sees them, from Markdown or from a page's source: no
// backticks, roff's escapes for a space, a minus, no hyphenation and its
// quotes read, the lines joined.
std::string as_read(std::string text) {
    static const std::vector<std::pair<std::regex, std::string>> marks = {
        {std::regex("`"), ""},      {std::regex(R"(\\ )"), " "},    {std::regex(R"(\\-)"), "-"},
        {std::regex(R"(\\%)"), ""}, {std::regex(R"(\\\(aq)"), "'"}, {std::regex(R"(\s+)"), " "}};
    for (const auto& [mark, replacement] : marks) text = std::regex_replace(text, mark, replacement);
    return text;
}

// The sentence of `text` that holds `words`, as read; empty where none does.
std::string sentence_with(const std::string& text, const std::string& words) {
    const std::string read = as_read(text);
    const size_t at = read.find(words);
    if (at == read.npos) return "";
    const size_t start = read.rfind(". ", at), end = read.find(". ", at);
    return read.substr(start == read.npos ? 0 : start + 2, end == read.npos ? read.npos : end + 1 - (start + 2));
}

// A page's source as text: a font macro's words, set together as
// alternating fonts set them; no other request.
std::string roff_text(const std::string& source) {
    static const std::regex font(R"(\.[BI] (.*))"), fonts(R"(\.(?:BR|RB|IR|RI|BI|IB) (\S+) (\S+))");
    std::string text;
    for (const std::string& line : lines_of(source)) {
        std::smatch words;
        if (std::regex_match(line, words, font)) {
            text += words[1].str() + "\n";
        } else if (std::regex_match(line, words, fonts)) {
            text += words[1].str() + words[2].str() + "\n";
        } else if (line.rfind('.', 0) != 0) {
            text += line + "\n";
        }
    }
    return text;
}

// Each page's Flushing says how the writes are cut in the README's words:
// into anything, and into a regular file.
TEST(Texts, ThePagesCutTheWritesAsTheReadmeSays) {
    const std::string readme = source("README.md");
    const size_t from = readme.find("### Flush points"), to = readme.find("\n#", from + 1);
    ASSERT_NE(from, readme.npos) << "README.md has no \"Flush points\"";
    for (const std::string words : {"a system call per byte", "Into a regular file"}) {
        const std::string said = sentence_with(readme.substr(from, to - from), words);
        ASSERT_FALSE(said.empty()) << "README.md, \"Flush points\": no sentence with \"" << words << "\"";
        for (const std::string& page : pages()) {
            const std::string text = source(page);
            const size_t start = text.find(".SS Flushing"), end = text.find("\n.SS ", start + 1);
            ASSERT_NE(start, text.npos) << page << " has no Flushing";
            EXPECT_EQ(sentence_with(roff_text(text.substr(start, end - start)), words), said) << page << ", Flushing";
        }
    }
}

// Where the rendered page `file` sends its reader for the documents. groff
// is the build machine's, started by the shell, not as the programs are,
// which a cross build starts under the emulator.
std::string documents_sentence(const std::string& file) {
    const std::string command = std::string("'") + FILTERS_GROFF + "' -man -Tascii -P-cbou '" + file + "' 2>&1";
    std::string shown;
    if (FILE* groff = popen(command.c_str(), "r")) {
        char part[4096];
        for (size_t n; (n = fread(part, 1, sizeof part, groff)) > 0;) shown.append(part, n);
        EXPECT_EQ(pclose(groff), 0) << command << ":\n" << shown;
    }
    const std::string read = as_read(shown);
    const size_t start = read.find("The measurements are in"), end = read.find(". ", start);
    return start == read.npos ? "" : read.substr(start, end + 1 - start);
}

// The pages name the documents' folder as CMAKE_INSTALL_DOCDIR gives it:
// one relative to the prefix beside the prefix's bin, an absolute one as it is.
TEST(Texts, ThePagesNameTheDocumentsFolder) {
    if (std::string(FILTERS_GROFF).empty()) GTEST_SKIP() << "groff is not installed";
    auto expected = [](const std::string& docdir) {
        const std::string where = docdir[0] == '/'
                                      ? "in " + docdir + "."
                                      : "in " + docdir + " of the folder that holds their bin, so in /usr/" + docdir +
                                            " for programs in /usr/bin.";
        return "The measurements are in docs/remote.md, among the documents installed with the programs: " + where;
    };
    for (const Tested& program : programs::all) {
        const std::string page = std::string("/") + program.name + ".1";
        EXPECT_EQ(documents_sentence(FILTERS_PAGES + page), expected(FILTERS_DOCDIR)) << page;
        EXPECT_EQ(documents_sentence(FILTERS_ABSOLUTE_DOCDIR_PAGES + page), expected(FILTERS_ABSOLUTE_DOCDIR))
            << page << ", with CMAKE_INSTALL_DOCDIR=" << FILTERS_ABSOLUTE_DOCDIR;
    }
}

// What no table can say of the programs, each named wherever the programs
// are listed: the README's table, the Windows README's list at its top and
// its files, every other page's SEE ALSO in both its forms, the package's
// description and the project's.
TEST(Texts, NameEveryProgram) {
    const std::string readme = source("README.md"), windows = source("packaging/windows/README.txt.in"),
                      packaging = source("cmake/packaging.cmake"), project = source("CMakeLists.txt");
    const size_t files = windows.find("\nThe files\n");
    ASSERT_NE(files, windows.npos) << "packaging/windows/README.txt.in: \"The files\"";
    const size_t description = packaging.find("set(CPACK_PACKAGE_DESCRIPTION [[");
    ASSERT_NE(description, packaging.npos) << "cmake/packaging.cmake: CPACK_PACKAGE_DESCRIPTION";
    const std::string package = packaging.substr(description, packaging.find("]]", description) - description);
    const size_t summary = project.find("DESCRIPTION \"");
    ASSERT_NE(summary, project.npos) << "CMakeLists.txt: the project's DESCRIPTION";
    const std::string synopsis = project.substr(summary, project.find('"', summary + 13) - summary);
    const auto names = [](const std::string& text, const std::string& pattern) {
        return std::regex_search(text, std::regex(pattern));
    };
    for (const Tested& program : programs::all) {
        const std::string name = program.name;
        EXPECT_TRUE(names(readme, "\n\\| `" + name + "[` ]")) << "README.md, the table of the programs: " << name;
        EXPECT_NE(windows.substr(0, files).find("\n  " + name + ".exe"), windows.npos)
            << "packaging/windows/README.txt.in, the list at its top: " << name;
        for (const std::string suffix : {".exe", ".txt"})
            EXPECT_TRUE(names(windows.substr(files), "\\b" + name + "\\" + suffix + "\\b"))
                << "packaging/windows/README.txt.in, \"The files\": " << name << suffix;
        EXPECT_TRUE(names(package, "\\b" + name + "\\b")) << "cmake/packaging.cmake, the description: " << name;
        EXPECT_TRUE(names(synopsis, "\\b" + name + "\\b")) << "CMakeLists.txt, the description: " << name;
        for (const std::string& page : pages()) {
            if (page == "man/" + name + ".1.in") continue;
            const std::string text = source(page);
            const std::string see_also = text.substr(std::min(text.find(".SH SEE ALSO"), text.size()));
            EXPECT_TRUE(names(see_also, "\n\\.BR \\\\%" + name + "\\.txt\\b"))
                << page << ", SEE ALSO: " << name << ".txt";
            EXPECT_TRUE(names(see_also, "\n\\.BR \\\\%" + name + " \\(1\\)"))
                << page << ", SEE ALSO: " << name << " (1)";
        }
    }
}

// docs/design.md's Layout against the tree: every file and folder it names
// is there, its list of simd/ names every header and folder there, and it
// names every folder at the top but the programs' own.
TEST(Texts, TheLayoutIsTheTree) {
    namespace fs = std::filesystem;
    const fs::path root = FILTERS_SOURCE_DIR;
    const std::string design = source("docs/design.md");
    const size_t start = design.find("\n## Layout\n"), end = design.find("\n## ", start + 1);
    ASSERT_NE(start, design.npos) << "docs/design.md: no Layout";
    const std::string layout = design.substr(start, end - start);
    // A name is from the top, or inside the folder its line is about.
    const auto somewhere = [&](const std::string& path) {
        if (fs::exists(root / path)) return true;
        for (const fs::directory_entry& folder : fs::directory_iterator(root))
            if (folder.is_directory() && fs::exists(folder.path() / path)) return true;
        return false;
    };
    static const std::regex named("`(\\.?[a-z0-9_]+/[a-z0-9_./*]*)`");
    for (std::sregex_iterator at(layout.begin(), layout.end(), named), stop; at != stop; ++at) {
        const std::string path = (*at)[1];
        if (path.find('*') == path.npos) {
            EXPECT_TRUE(somewhere(path)) << "docs/design.md, Layout: " << path;
        }
    }
    // The list of simd/, a line each: a file or a pattern, and what it holds.
    std::smatch opening;
    ASSERT_TRUE(std::regex_search(layout, opening, std::regex("```\n *simd/")))
        << "docs/design.md, Layout: the list of simd/";
    const size_t block = static_cast<size_t>(opening.position(0)) + 4, block_end = layout.find("```", block);
    std::vector<std::string> listed;
    for (const std::string& line : lines_of(layout.substr(block, block_end - block))) {
        if (line.find_first_not_of(' ') == line.npos) continue;
        std::string path = line.substr(line.find_first_not_of(' '));
        path = path.substr(0, path.find(' '));
        if (path.empty()) continue;
        listed.push_back(path);
        if (path.find('*') == path.npos) {
            EXPECT_TRUE(fs::exists(root / path)) << "docs/design.md, Layout: " << path;
        }
    }
    const auto in_list = [&](const std::string& path) {
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& entry) {
            return entry == path || (entry.ends_with("/*.h") && path.starts_with(entry.substr(0, entry.size() - 3)) &&
                                     path.find('/', entry.size() - 3) == path.npos);
        });
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "simd")) {
        const std::string name = "simd/" + entry.path().filename().string();
        if (entry.is_directory()) {
            EXPECT_TRUE(layout.find("`" + entry.path().filename().string() + "/`") != layout.npos ||
                        in_list(name + "/path.h") || in_list(name + "/*.h"))
                << "docs/design.md, Layout: " << name << "/";
            if (fs::exists(entry.path() / "path.h")) {
                EXPECT_TRUE(in_list(name + "/path.h")) << "docs/design.md, Layout, the list: " << name << "/path.h";
            }
        } else if (entry.path().extension() == ".h") {
            EXPECT_TRUE(in_list(name)) << "docs/design.md, Layout, the list: " << name;
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // Not the sources: the build folders, the README's `build/` and any
        // other a packager configures in, and the debian/ a Debian build adds.
        if (!entry.is_directory() || name.starts_with(".") || name == "build" || name == "debian" ||
            fs::exists(entry.path() / "CMakeCache.txt"))
            continue;
        if (std::any_of(std::begin(programs::all), std::end(programs::all),
                        [&](const Tested& program) { return name == program.name; }))
            continue;
        EXPECT_NE(layout.find("`" + name + "/`"), layout.npos) << "docs/design.md, Layout: " << name << "/";
    }
}

}  // namespace
