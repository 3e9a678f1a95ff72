#pragma once
// Text inside Folivo is UTF-8. Text files the program reads (settings,
// caption files) may come from Windows machines in Windows-1252; they are
// read as UTF-8, and every byte that is not part of a valid UTF-8 sequence is
// taken as a Windows-1252 character instead.

#include <optional>
#include <string>

// Decodes UTF-8 into code points. A byte that does not start a valid sequence
// becomes U+DC80..U+DCFF (the byte plus 0xDC00), so that codePointsToUtf8()
// gives the original bytes back.
std::u32string utf8ToCodePoints(const std::string& text);
std::string codePointsToUtf8(const std::u32string& codePoints);

bool isValidUtf8(const std::string& text);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

// UTF-8 text from bytes that are UTF-8 where valid and Windows-1252 elsewhere.
std::string decodeLegacyText(const std::string& bytes);

// The Windows-1252 bytes of a UTF-8 text, for files that other programs
// read as 8-bit text: only when every character has a byte and those bytes
// read back as the same text through decodeLegacyText (a text such as "Ã©"
// would come back as "é" and stays UTF-8). Otherwise nothing.
std::optional<std::string> encodeLegacyText(const std::string& text);

// The Windows-1252 character of a byte as a code point (undefined bytes map
// to the same-numbered C1 control, as Windows does).
char32_t windows1252ToCodePoint(unsigned char byte);

// The number of code points in a UTF-8 text, and its first n code points.
size_t utf8Length(const std::string& text);
std::string utf8Left(const std::string& text, size_t count);
