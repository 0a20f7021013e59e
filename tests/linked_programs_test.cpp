// Every program's entry linked into one binary: each program's names live in
// its own scope, so that all of them link together and each, started as its
// main.cpp starts it, still writes its own texts.
#include <gtest/gtest.h>

#include <string>

#include "zeb/zeb.h"
#include "moxi/moxi.h"
#include "vimro/vimro.h"
#include "dunex/dunex.h"
#include "tests/run_program.h"
#include "tests/sjis.h"
#include "tests/temp_tree.h"

namespace {

TEST(LinkedPrograms, EachWritesItsOwnUsageAndAnswersToItsOwnName) {
    SKIP_UNLESS_POSIX("a linked program run in a forked child");
    struct Case {
        LinkedProgram program;
        std::string usage_start;
    };
    const Case cases[] = {
        {{vimro::vimro_main, "vimro", vimro::out_of_memory_message},
         crlf(sjis("アセンブラソースカウントプログラム\n\n使用法\n"))},
        {{dunex::dunex_main, "dunex", nullptr},
         crlf(sjis("\n\n使い方（ワイルドカードも使えます）\n"))},
        {{moxi::moxi_main, "MOXI", nullptr},
         crlf(sjis("これは、ZEB.EXEによって変換したﾌｧｲﾙを、漢字変数対応ﾌｧｲﾙにより\n"))},
        {{zeb::zeb_main, "ZEB", nullptr},
         crlf(sjis("これは、ｿｰｽﾌｧｲﾙの漢字変数を _KNJ_ と番号に置き換えて、漢字変数対応ﾌｧｲﾙを\n"))},
    };
    TempTree tree;
    RunOptions options;
    options.working_directory = tree.root();
    for (const Case& c : cases) {
        RunResult usage = run_linked(c.program, {}, options, -1);
        EXPECT_EQ(usage.status, 0) << c.program.name;
        EXPECT_EQ(usage.out.substr(0, c.usage_start.size()), c.usage_start) << c.program.name;
        RunResult version = run_linked(c.program, {"--version"}, options, -1);
        EXPECT_EQ(version.out.substr(0, std::string(c.program.name).size() + 1),
                  std::string(c.program.name) + " ")
            << c.program.name;
    }
}

}  // namespace
