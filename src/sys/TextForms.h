#pragma once
// Text at the system's boundary. Inside the program a path is UTF-8 on
// the NT family and the ANSI code page on Windows 98; only here is it
// turned into the wide or the code page's text the system takes.

#include <string>

namespace tw {

// Whether the program's paths are UTF-8 (the NT family) or ANSI text.
bool PathsAreUtf8();

std::wstring WideOfUtf8(const std::string& text);
std::string Utf8OfWide(const wchar_t* text, int length = -1);
std::wstring WideOfAnsi(const std::string& text);

// The text in the ANSI code page. A character with no form there makes
// lost true: no near letter is put in its place (WC_NO_BEST_FIT_CHARS), so
// a name that cannot be written in the code page is never taken for one
// that can.
std::string AnsiOfWide(const std::wstring& text, bool& lost);

// A path of the program's as ANSI text, for what is kept in the code page
// (the database's names); lost as in AnsiOfWide. On Windows 98 it already is.
std::string AnsiOfPath(const std::string& path, bool& lost);

// ANSI text (an old index, a setting written by an older build) as a path
// of the program's.
std::string PathOfAnsi(const std::string& text);

// A path the system gives back in wide characters, as a path of the
// program's.
inline std::string PathOfWide(const wchar_t* text, int length = -1) { return Utf8OfWide(text, length); }

// PathOfWide of a zero-ended text into out, whose memory serves again: a
// folder listing's names, most of them plain ASCII, which is its own UTF-8
// and is copied without the conversion's two calls into the system.
void AssignPathOfWide(std::string& out, const wchar_t* text);

}  // namespace tw
