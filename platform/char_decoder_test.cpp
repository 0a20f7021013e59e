/*
 * Checks both decoders against tables of byte strings, each with the expected status, length and
 * code point. The helpers utf8_of and sjis_of pass the whole string as the available bytes, so a
 * string that stops early stands for input cut inside a character.
 */
#include "platform/char_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string bytes;
    DecodeStatus status;
    std::size_t length;
    char32_t code_point;
};

DecodedChar utf8_of(const std::string& bytes) {
    return decode_utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

DecodedChar sjis_of(const std::string& bytes) {
    return decode_sjis(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The code point is compared only for a decoded character; for the other statuses just the status
// and length matter.
void expect(const DecodedChar& got, const Case& c) {
    EXPECT_EQ(got.status, c.status) << c.bytes;
    EXPECT_EQ(got.length, c.length) << c.bytes;
    if (c.status == DecodeStatus::character) {
        EXPECT_EQ(got.code_point, c.code_point) << c.bytes;
    }
}

constexpr DecodeStatus ok = DecodeStatus::character;
constexpr DecodeStatus invalid = DecodeStatus::invalid;
constexpr DecodeStatus incomplete = DecodeStatus::incomplete;

TEST(CharDecoder, Utf8CharactersTheirCutsAndWhatIsNone) {
    // The x after the two bytes of é must not be taken, so the length stays 2. E3 83 41 is invalid
    // with length 1, not 3, which lets a reader resume at the very next byte and still find the A.
    const Case cases[] = {
        {"A", ok, 1, U'A'},
        {"\xc3\xa9x", ok, 2, U'é'},
        {"\xe8\xa1\xa8", ok, 3, U'表'},
        {"\xf0\x9f\x98\x80", ok, 4, U'😀'},
        {"\xf4\x8f\xbf\xbf", ok, 4, 0x10FFFF},
        {"\xe3\x83", incomplete, 2, 0},  // ド cut after its second byte
        {"\xf0\x9f\x98", incomplete, 3, 0},
        {"\xe3\x83\x41", invalid, 1, 0},
        {"\x80", invalid, 1, 0},
        {"\xc0\xaf", invalid, 1, 0},      // overlong
        {"\xe0\x9f\xbf", invalid, 1, 0},  // overlong
        {"\xed\xa0\x80", invalid, 1, 0},  // a surrogate
        {"\xf4\x90\x80\x80", invalid, 1, 0},
        {"\xf5\x80\x80\x80", invalid, 1, 0},
        {"\x95\x5c", invalid, 1, 0},  // Shift-JIS 表
        {"\xe0", incomplete, 1, 0},
        {"\xe0\x80", invalid, 1, 0},  // what a cut sequence has is checked too
    };
    for (const Case& c : cases) expect(utf8_of(c.bytes), c);
}

TEST(CharDecoder, ShiftJisUnits) {
    // An unassigned pair such as 85 40 is invalid as a whole and takes 2 bytes, while 82 before a
    // line feed takes only 1, so the line feed survives as its own unit. F0 40 gives U+E000, the
    // first code point of the private use area.
    const Case cases[] = {
        {"\\", ok, 1, U'\\'},        {"\xb6", ok, 1, U'ｶ'},          {"\x95\x5c", ok, 2, U'表'},
        {"\x81\x60", ok, 2, U'～'},  {"\x87\x40", ok, 2, U'①'},      {"\xf0\x40", ok, 2, 0xE000},
        {"\x85\x40", invalid, 2, 0},  // a pair that CP932 leaves unassigned
        {"\x82\x0a", invalid, 1, 0},  // a lead byte without its second byte
        {"\x82", incomplete, 1, 0},  {"\x80", invalid, 1, 0},        {"\xa0", invalid, 1, 0},
        {"\xfd", invalid, 1, 0},     {"\xe3\x83\x89", ok, 2, U'繝'},  // ド read as Shift-JIS
    };
    for (const Case& c : cases) expect(sjis_of(c.bytes), c);
}

}  // namespace
