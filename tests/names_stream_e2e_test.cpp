// The Shift-JIS stream read to its end as users read it, through iconv and
// nkf: names that CP932 holds otherwise or not at all, stored in UTF-8 or in
// no encoding at all, beside Shift-JIS and ASCII names, each with the exact
// bytes that the stream gives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

const std::string geta = "\x81\xac";

struct NameKind {
    const char* what;
    std::string stored;    // the name's bytes on the disk, before ".asm"
    std::string written;   // in the Shift-JIS stream
    std::string by_iconv;  // the stream through iconv -f CP932 -t UTF-8
    std::string by_nkf;    // the stream through nkf -S -w
    bool approximate;
};

const NameKind kinds[] = {
    {"ASCII", "PLAIN", "PLAIN", "PLAIN", "PLAIN", false},
    {"Shift-JIS, second byte 5C", "\x95\x5c\x8e\xa6", "\x95\x5c\x8e\xa6", "表示", "表示", false},
    {"UTF-8 with an exact form", "表示", "\x95\x5c\x8e\xa6", "表示", "表示", false},
    {"wave dash U+301C", "〜", "\x81\x60", "～", "〜", true},
    {"em dash U+2014", "—", "\x81\x5c", "―", "—", true},
    {"yen sign U+00A5", "¥", geta, "〓", "〓", true},
    {"NFD, a combining mark", "cafe\xcc\x81", "cafe" + geta, "cafe〓", "cafe〓", true},
    {"Latin-1", "caf\xe9", "caf" + geta, "caf〓", "caf〓", true},
    {"hangul", "한글", geta + geta, "〓〓", "〓〓", true},
    {"an emoji", "\U0001F600", geta, "〓", "〓", true},
    {"a kanji outside JIS", "丂", geta, "〓", "〓", true},
};

constexpr int approximate_kinds = 8;

// The tree: every kind as NAME.asm, half of them with Shift-JIS lines.
void write_kinds(const TempTree& tree) {
    int k = 0;
    for (const NameKind& kind : kinds) {
        tree.write(kind.stored + ".asm",
                   k++ % 2 == 0 ? "\tmov\tax,1\n" : sjis("; 音を鳴らす\n\tret\n"));
    }
}

// A tool that users pair the programs with, from the scripts' install: as
// root (as in CI) it must be there; a user without root may lack it.
bool tool_missing(const std::string& path) {
    if (access(path.c_str(), X_OK) == 0) return false;
    EXPECT_NE(geteuid(), 0u) << path << " is missing: scripts/install-deps installs it";
    return true;
}

// "program '*.asm' | converter" as a shell runs it; the status is the
// pipe's, failing when either side fails.
RunResult piped_through(const TempTree& tree, const std::string& program,
                        const std::string& converter) {
    return run_in(tree.root(), "/bin/bash",
                  {"-c", "set -o pipefail; \"$0\" '*.asm' | " + converter, program});
}

std::string note(const std::string& program, const std::string& way) {
    return program + ": " + std::to_string(approximate_kinds) +
           " names have no exact Shift-JIS form and are shown approximately (〓 where "
           "Shift-JIS has no character); " +
           way + "\n";
}

TEST(NamesStream, EachNameKindHasItsBytesInTheShiftJisStream) {
    TempTree tree;
    write_kinds(tree);
    RunResult listing = run_in(tree.root(), DUNEX_PATH, {"*.asm"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.err, note("dunex", "--utf8 shows them exactly"));
    RunResult report = run_in(tree.root(), VIMRO_PATH, {"*.asm"});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, note("vimro", "--utf8 and vimro --json show them exactly"));
    for (const NameKind& kind : kinds) {
        EXPECT_NE(listing.out.find("\f   \r\n\\" + kind.written + ".asm\r\n"), std::string::npos)
            << kind.what;
        // The name's field padded by the bytes written, so that the rows line up.
        std::string field = kind.written + std::string(8 - kind.written.size(), ' ') + ".asm ";
        EXPECT_NE(report.out.find(std::string(25, ' ') + field), std::string::npos) << kind.what;
    }
}

TEST(NamesStream, IconvAndNkfReadTheWholeStream) {
    TempTree tree;
    write_kinds(tree);
    const char* iconv = "iconv -f CP932 -t UTF-8";
    const char* nkf = "nkf -S -w";
    for (const char* converter : {iconv, nkf}) {
        if (converter == nkf && tool_missing("/usr/bin/nkf")) {
            GTEST_SKIP() << "nkf is not installed, and without root or sudo the scripts "
                            "could not install it";
        }
        RunResult report = piped_through(tree, VIMRO_PATH, converter);
        EXPECT_EQ(report.status, 0) << converter << ": " << report.err;
        EXPECT_NE(report.out.find("トータル"), std::string::npos) << converter;
        RunResult listing = piped_through(tree, DUNEX_PATH, converter);
        EXPECT_EQ(listing.status, 0) << converter << ": " << listing.err;
        EXPECT_NE(listing.out.find("; 音を鳴らす"), std::string::npos) << converter;
        for (const NameKind& kind : kinds) {
            const std::string& shown = converter == iconv ? kind.by_iconv : kind.by_nkf;
            EXPECT_NE(report.out.find(" " + shown + " "), std::string::npos)
                << converter << " " << kind.what;
            EXPECT_NE(listing.out.find("\\" + shown + ".asm"), std::string::npos)
                << converter << " " << kind.what;
        }
    }
}

// The host form and vimro's forms for programs keep every UTF-8 name exactly.
TEST(NamesStream, TheHostFormAndJsonKeepTheExactNames) {
    TempTree tree;
    write_kinds(tree);
    RunResult listing = run_in(tree.root(), DUNEX_PATH, {"--utf8", "*.asm"});
    RunResult report = run_in(tree.root(), VIMRO_PATH, {"--utf8", "*.asm"});
    RunResult json = run_in(tree.root(), VIMRO_PATH, {"--json", "*.asm"});
    for (const RunResult* run : {&listing, &report, &json}) {
        EXPECT_EQ(run->status, 0);
        EXPECT_EQ(run->err, "");
    }
    for (const NameKind& kind : kinds) {
        if (kind.stored == "caf\xe9" || kind.stored == "\x95\x5c\x8e\xa6") continue;  // not UTF-8
        EXPECT_NE(listing.out.find("\\" + kind.stored + ".asm\n"), std::string::npos) << kind.what;
        EXPECT_NE(report.out.find(" " + kind.stored + " "), std::string::npos) << kind.what;
        EXPECT_NE(json.out.find("\"name\": \"" + kind.stored + "\""), std::string::npos)
            << kind.what;
    }
}

}  // namespace
