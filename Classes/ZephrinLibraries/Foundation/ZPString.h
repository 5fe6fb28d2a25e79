#pragma once

#include <string>
#include <vector>

// Byte-wise text helpers shared by the engine and the game. Case and character-class
// decisions are the standard library's in the default locale (ASCII letters only).
namespace ZPString {

// Inline, so a static initialiser in any file that includes this header sees them built.
inline const std::string WHITESPACE = " \t\n\v\f\r";
inline const std::string NEWLINES = "\n\v\f\r";
inline const std::string NUMERIC = "1234567890";
inline const std::string FLOAT = "1234567890.";

// In place. After each replacement the search resumes (replace length - find length + 1)
// characters after its start; an empty find puts replace before every byte and at the end.
void findAndReplaceInString(std::string& text, std::string find, std::string replace);
// Doubles every single quote, for text placed inside an SQL string literal.
void sanitizeForDB(std::string& text);
void toUppercase(std::string& text);
void toLowercase(std::string& text);
// Punctuation becomes a blank, everything else is lower-cased; the length stays.
void toLowercaseWithNoPunctuation(std::string& text);
// Upper-cases the first byte and every byte after whitespace, lower-cases the rest.
void toTitleCase(std::string& text);

// Splits like a line reader: no pieces for an empty text, no empty last piece after a
// trailing delimiter.
std::vector<std::string> splitString(const std::string& text, char delimiter);
// Always appends what remains after the last delimiter, even when empty. An empty
// delimiter gives the whole text as one piece.
std::vector<std::string> splitString(std::string text, std::string delimiter);
// Any single character of the set separates. An empty text or set gives the whole text.
std::vector<std::string> splitStringByCharSet(std::string text, const std::string& set);

// Text before the last "/" or "\"; the whole path when it has neither.
std::string removeLastPathComponent(const std::string& path);
// Text after the last separator; one trailing separator is skipped.
std::string getLastPathComponent(const std::string& path);
// Text before the last "." anywhere in the path; the whole path when it has none.
std::string removeFileExtention(const std::string& path);
// Text after the last "/" or "\" (empty when the path ends with one).
std::string fileNameFromPath(const std::string& path);
// The address without its query and fragment, where tokens and states travel: the form that
// may be logged or stored.
std::string addressWithoutQuery(const std::string& url);

// The whole file, or an empty text when it cannot be read.
std::string readFromFile(const std::string& path);
// Writes the text as the file's whole content; a failure is not reported.
void saveToFile(std::string text, std::string path);

// An optional sign, optional digits, then optionally "." and optional digits (so "",
// "-" and "." count as numbers).
bool isNumber(const std::string& text);
// A copy without any byte of value 128 or more.
std::string stripUnicode(const std::string& text);
// The text without leading and trailing characters found in the set.
std::string trim(const std::string& text, const std::string& set);
// Short piece first: does the text start (end) with it?
bool hasPrefix(const std::string& prefix, const std::string& text);
bool hasSuffix(const std::string& suffix, const std::string& text);

// The integer part, truncated toward zero, keeping the sign ("-0" for -0.4).
std::string doubleToStringWithNoDecimal(double value);
// Fixed notation with count digits after the point (count is kept within 0..1100).
std::string doubleToStringWithDecimalCount(double value, int count);

}  // namespace ZPString
