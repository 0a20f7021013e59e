// Expected texts written in UTF-8 in the tests, turned into the bytes the
// programs write.
#pragma once

#include <string>

// The Shift-JIS (code page 932) bytes of a UTF-8 text.
std::string sjis(const std::string& utf8);

// Every LF as CR LF, as the programs' standard output writes it.
std::string crlf(const std::string& text);
