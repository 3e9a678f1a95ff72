#pragma once
// The text forms of the values a dBase table stores: Julian day numbers for
// dates, and the decimal text of N and F fields. Everything here is
// independent of the process locale: numbers always use "." as the decimal
// point, whatever LC_NUMERIC says.
//
// Dates are counted as Julian day numbers: days since 1899-12-30 plus
// 2415019, so 1980-01-01 is 2444240; 0 means "no date". The engine's short
// date format (used where a date is shown or typed as text) is ISO 8601,
// "yyyy-mm-dd", which reads the same in every country.

#include <cstdint>
#include <optional>
#include <string>

namespace dbfvalue {

constexpr long DayOf18991230 = 2415019;

// Day number of a calendar date; 0 when the date does not exist
// (month 13, 30 February, year 0 or beyond 9999).
long dayFromDate(int year, int month, int day);
// Calendar date of a day number (> 0).
void dateFromDay(long dayNumber, int* year, int* month, int* day);
bool validDate(int year, int month, int day);

// The text of a D field read as a day number: trailing blanks removed; empty
// and "00000000" give 0; eight digits are year, month and day, an impossible
// calendar date giving 2415019; other text is read in the short date format.
// nullopt when the text does not read.
std::optional<long> dayFromText(const std::string& text);
// "yyyymmdd", or eight blanks for 0 and negative numbers.
std::string dtos(long dayNumber);
// The short date format "yyyy-mm-dd"; empty for 0 and negative numbers.
std::string shortDate(long dayNumber);
// Reads "yyyy-mm-dd" (also "yyyy/mm/dd" and "yyyy.mm.dd"); 0 when it does not read.
long dayFromShortDate(const std::string& text);

// Today's day number in local time.
long today();

// Reads a number as dBase stores it: leading blanks, one sign, digits with an
// optional fraction and an optional exponent; trailing blanks are removed
// first and empty text is 0. nullopt for anything else.
std::optional<double> parseNumber(const std::string& text);

// x with exactly decimals digits after the point (no point for 0), rounded
// to nearest (an exact binary tie rounds to even), right-justified in width
// characters; longer when it does not fit (the caller refuses that). Negative
// zero is written as zero. Non-finite values give an empty text.
std::string formatNumber(double x, int width, int decimals);

// The text with its control bytes (below 0x20, and 0x7F) written as \xNN, so
// that a message or a listing never carries raw zero bytes or line breaks.
std::string printable(const std::string& s);

// Blanks removed at the end, at the start, or both.
std::string trimRight(const std::string& s);
std::string trimLeft(const std::string& s);
std::string trim(const std::string& s);
// ASCII upper and lower case (the engine's names and keys are ASCII).
std::string upper(std::string s);
std::string lower(std::string s);

} // namespace dbfvalue
