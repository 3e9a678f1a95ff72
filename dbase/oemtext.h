#pragma once
// TranslateASCII: text inside Folivo is UTF-8, C fields in table files hold
// 8-bit OEM text in code page 850 (so tables written by DOS and Windows
// tools read right, and theirs read right here).
//
// No user text may be lost, and CP850 holds only Western European letters.
// Text that CP850 cannot hold (Greek, CJK, emoji, the euro sign, ...) is
// therefore stored as UTF-8 behind the three bytes EF BB BF (the UTF-8 byte
// order mark):
//
//   stored bytes                     read back as
//   EF BB BF + valid UTF-8 + blanks  that UTF-8 text
//   anything else                    CP850, byte by byte
//
// Text that CP850 holds is always stored as CP850, one byte a character, so
// everything other programs wrote and read keeps working; text that begins
// with the CP850 characters of EF BB BF ("´╗┐") is stored in the UTF-8 form
// too, so that it reads back as written. The UTF-8 form takes more bytes per
// character, so such text holds fewer characters in a field of the same
// length; it is cut at a whole character, never inside one. Other readers see
// the UTF-8 bytes with their byte order mark, which tools that know UTF-8
// show correctly.

#include <string>

namespace oemtext {

// Field bytes (as stored) to UTF-8 text.
std::string toUtf8(const std::string& stored);
// UTF-8 text to field bytes of at most maxBytes, cut at a whole character.
// When the whole text does not fit, the form that keeps more of its
// characters wins: the CP850 characters before the first one CP850 lacks
// (one byte each), or the UTF-8 form behind its mark (3 bytes more, up to 4
// a character); on a tie CP850, which other programs read.
std::string fromUtf8(const std::string& text, size_t maxBytes);
// Whether CP850 holds every character of the text.
bool fitsCp850(const std::string& text);
// Whether every byte is ASCII (both forms read the same then).
bool isAscii(const std::string& bytes);

// Upper and lower case of every letter CP850 holds in both cases (ASCII and
// the accented Latin letters: "zürich" and "ZÜRICH" meet), other characters
// unchanged. On UTF-8 text, and on stored bytes (CP850, or UTF-8 behind the
// mark, which stays UTF-8).
std::string upperUtf8(const std::string& text);
std::string lowerUtf8(const std::string& text);
std::string upperStored(const std::string& stored);
std::string lowerStored(const std::string& stored);

} // namespace oemtext
