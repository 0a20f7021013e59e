/*
 * Turns the command line into listings: without arguments it prints the usage text, otherwise it
 * reads the options from all arguments before the first file is listed, so that one set of options
 * holds for every file. Both ways return 0.
 */
#include "numlist/dunex.h"

#include "numlist/file_search.h"
#include "numlist/numbered_display.h"
#include "numlist/option_scan.h"
#include "platform/std_output.h"

// The Japanese text is spelled as Shift-JIS bytes in hex escapes, which keeps the output
// independent of the encoding this source is saved in.
void show_usage() {
    // \n\n使い方（ワイルドカードも使えます）\n
    write_line(
        "\n\n\x8e\x67\x82\xa2\x95\xfb\x81\x69\x83\x8f\x83\x43\x83\x8b\x83\x68\x83\x4a\x81\x5b\x83"
        "\x68\x82\xe0\x8e\x67\x82\xa6\x82\xdc\x82\xb7\x81\x6a\n");
    // dunex ［－表示行数 －L復改する桁数 －G］ ﾌｧｲﾙ名 ﾌｧｲﾙ名 ・・・ <CR>\n
    write_line(
        "dunex \x81\x6d\x81\x7c\x95\x5c\x8e\xa6\x8d\x73\x90\x94 \x81\x7cL\x95\x9c\x89\xfc\x82\xb7"
        "\x82\xe9\x8c\x85\x90\x94 \x81\x7cG\x81\x6e \xcc\xa7\xb2\xd9\x96\xbc "
        "\xcc\xa7\xb2\xd9\x96\xbc"
        " \x81\x45\x81\x45\x81\x45 <CR>\n");
    //         -G を指定すると行番号をつけません\n
    write_line(
        "        -G "
        "\x82\xf0\x8e\x77\x92\xe8\x82\xb7\x82\xe9\x82\xc6\x8d\x73\x94\xd4\x8d\x86\x82\xf0"
        "\x82\xc2\x82\xaf\x82\xdc\x82\xb9\x82\xf1\n");
    // 例  dunex A:\????2.C\n
    write_line("\x97\xe1  dunex A:\\????2.C\n");
    write_line("    dunex -30 A:\\*.H E:\\*.H F:\\*.H\n");
    write_line("    dunex -L80 *.C\n");
    write_line("    dunex -G -L50 S?????.ASM\n");
}

int dunex_main(int argc, char** argv) {
    if (argc < 2) {
        show_usage();
        return 0;
    }
    ListingOptions options;
    // The index is 1 plus the number of options, so with -30 -G A.C it is 3, the place of A.C.
    int first_file_index = scan_options(argc, argv, options);
    for (int i = first_file_index; i < argc; ++i) list_file_argument(argv[i], options);
    return 0;
}
