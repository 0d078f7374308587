#include "quarantine/RegistryFile.h"

#include "base/Text.h"

#include <set>

namespace tw {

namespace {

// The registry's type numbers this form spells in its own way; every
// other type is written hex(n).
constexpr uint32_t kTypeText = 1;    // REG_SZ
constexpr uint32_t kTypeBinary = 3;  // REG_BINARY
constexpr uint32_t kTypeDword = 4;   // REG_DWORD, little-endian

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kIndent = "  ";
// The editor keeps wrapped hex within 80 columns, the backslash included.
constexpr size_t kWrapColumn = 80;

const char kHexDigits[] = "0123456789abcdef";

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name or text between quotes: only the quote and the backslash are
// escaped, as the editor does.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// Text that reads back as the same bytes from a quoted string: one
// terminator, at the end, and nothing that would break the line.
bool IsQuotableText(const TRegValue& value) {
    if (value.type != kTypeText || value.data.empty() || value.data.back() != '\0') return false;
    return !HasLineBreakOrNul(std::string_view(value.data).substr(0, value.data.size() - 1));
}

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

std::string HexTypePrefix(uint32_t type) {
    if (type == kTypeBinary) return "hex:";
    std::string digits;
    do {
        digits.insert(digits.begin(), kHexDigits[type & 15]);
        type >>= 4;
    } while (type != 0);
    return "hex(" + digits + "):";
}

// "xx,xx,...", wrapped before a byte that would pass the editor's column;
// lineStart is where the current line begins in out.
void AppendHexBytes(std::string& out, size_t lineStart, std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        // Room for the byte, its comma and the backslash of a break after it.
        const size_t column = out.size() - lineStart;
        if (column > kIndent.size() && column + 4 > kWrapColumn) {
            out += "\\";
            out += kLineEnd;
            lineStart = out.size();
            out += kIndent;
        }
        AppendHexByte(out, static_cast<unsigned char>(data[i]));
        if (!last) out += ',';
    }
}

void AppendValue(std::string& out, const TRegValue& value) {
    const size_t lineStart = out.size();
    out += value.isDefault ? std::string("@") : Quoted(value.name);
    out += '=';
    if (IsQuotableText(value)) {
        const std::string text = Quoted(std::string_view(value.data).substr(0, value.data.size() - 1));
        if (out.size() - lineStart + text.size() <= kMaxRegistryLineLength) {
            out += text;
            out += kLineEnd;
            return;
        }
        // Too long for one line: wrapped hex(1) carries the same bytes.
    }
    if (value.type == kTypeDword && value.data.size() == 4) {
        out += "dword:";
        for (int i = 3; i >= 0; --i) AppendHexByte(out, static_cast<unsigned char>(value.data[static_cast<size_t>(i)]));
    } else {
        out += HexTypePrefix(value.type);
        AppendHexBytes(out, lineStart, value.data);
    }
    out += kLineEnd;
}

bool HasLongLine(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(kLineEnd, start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start > kMaxRegistryLineLength) return true;
        start = end + kLineEnd.size();
    }
    return false;
}

// Reads the file line by line, each ended by CR LF; refuses a bare CR or
// LF, a NUL, an unended last line and a line over the bound.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    // Fail names the line Next read last, or the one it could not read.
    bool Next(std::string_view& line, std::string& error) {
        ++number_;
        const size_t lf = text_.find('\n', pos_);
        if (lf == std::string_view::npos) return Fail(error, "the last line has no line end");
        if (lf == pos_ || text_[lf - 1] != '\r') return Fail(error, "a line feed without a carriage return");
        const std::string_view candidate = text_.substr(pos_, lf - 1 - pos_);
        if (candidate.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
            return Fail(error, "a carriage return or NUL inside a line");
        if (candidate.size() > kMaxRegistryLineLength) return Fail(error, "a line too long");
        line = candidate;
        pos_ = lf + 1;
        return true;
    }

    bool Fail(std::string& error, const std::string& what) const {
        error = "line " + std::to_string(number_) + ": " + what;
        return false;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// The text between quotes at the start of rest, unescaped; rest is left
// after the closing quote.
bool TakeQuoted(std::string_view& rest, std::string& text) {
    if (rest.empty() || rest[0] != '"') return false;
    text.clear();
    for (size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (++i == rest.size() || (rest[i] != '"' && rest[i] != '\\')) return false;
            text += rest[i];
        } else {
            text += c;
        }
    }
    return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The comma-separated bytes after "hex:" or "hex(n):", over as many
// continued lines as the data takes. A line may break only where a byte
// is due: after the colon or a comma.
bool TakeHexBytes(std::string_view rest, LineReader& lines, std::string& data, std::string& error) {
    bool byteDue = false;  // after a comma, or after a break
    for (;;) {
        if (rest.empty()) {
            if (byteDue) return lines.Fail(error, "hex data ends after a comma or a line break");
            return true;
        }
        if (rest == "\\") {
            if (!data.empty() && !byteDue) return lines.Fail(error, "a line break inside hex data");
            std::string_view next;
            if (!lines.Next(next, error)) return false;
            const size_t first = next.find_first_not_of(' ');
            if (first == 0 || first == std::string_view::npos)
                return lines.Fail(error, "a continued line that does not start with blanks and a byte");
            rest = next.substr(first);
            byteDue = true;
            continue;
        }
        const int high = rest.size() >= 2 ? HexDigitValue(rest[0]) : -1;
        const int low = rest.size() >= 2 ? HexDigitValue(rest[1]) : -1;
        if (high < 0 || low < 0) return lines.Fail(error, "hex data that is not two hex digits a byte");
        if (data.size() == kMaxRegistryValueLength) return lines.Fail(error, "a value too long");
        data += static_cast<char>(high * 16 + low);
        rest.remove_prefix(2);
        byteDue = false;
        if (!rest.empty()) {
            if (rest[0] != ',') return lines.Fail(error, "hex bytes not separated by commas");
            rest.remove_prefix(1);
            byteDue = true;
        }
    }
}

// "hex:" or "hex(n):" with n in hex digits, a 32-bit number.
bool TakeHexType(std::string_view& rest, uint32_t& type) {
    if (StartsWith(rest, "hex:")) {
        type = kTypeBinary;
        rest.remove_prefix(4);
        return true;
    }
    if (!StartsWith(rest, "hex(")) return false;
    const size_t close = rest.find("):");
    if (close == std::string_view::npos || close <= 4 || close > 4 + 8) return false;
    uint32_t number = 0;
    for (size_t i = 4; i < close; ++i) {
        const int digit = HexDigitValue(rest[i]);
        if (digit < 0) return false;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    type = number;
    rest.remove_prefix(close + 2);
    return true;
}

// One value line (and the lines its hex data continues on).
bool TakeValue(std::string_view line, LineReader& lines, TRegValue& value, std::string& error) {
    std::string_view rest = line;
    if (rest[0] == '@') {
        value.isDefault = true;
        rest.remove_prefix(1);
    } else if (!TakeQuoted(rest, value.name)) {
        return lines.Fail(error, "a value name that is not a quoted name or @");
    }
    if (rest.empty() || rest[0] != '=') return lines.Fail(error, "a value name not followed by =");
    rest.remove_prefix(1);

    if (!rest.empty() && rest[0] == '"') {
        if (!TakeQuoted(rest, value.data) || !rest.empty())
            return lines.Fail(error, "a quoted text with an unknown escape, no end, or more after it");
        if (value.data.size() >= kMaxRegistryValueLength) return lines.Fail(error, "a value too long");
        value.type = kTypeText;
        value.data += '\0';
        return true;
    }
    if (StartsWith(rest, "dword:")) {
        rest.remove_prefix(6);
        if (rest.size() != 8) return lines.Fail(error, "a dword that is not eight hex digits");
        uint32_t number = 0;
        for (const char c : rest) {
            const int digit = HexDigitValue(c);
            if (digit < 0) return lines.Fail(error, "a dword that is not eight hex digits");
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value.type = kTypeDword;
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xff);
        return true;
    }
    if (!TakeHexType(rest, value.type)) return lines.Fail(error, "data that is not text, dword: or hex");
    return TakeHexBytes(rest, lines, value.data, error);
}

}  // namespace

bool IsRegistryKeyPath(std::string_view path) {
    const size_t slash = path.find('\\');
    if (slash == std::string_view::npos) return false;
    bool knownRoot = false;
    for (const char* root : kRootNames) knownRoot = knownRoot || path.substr(0, slash) == root;
    if (!knownRoot) return false;
    std::string_view rest = path.substr(slash + 1);
    for (;;) {
        const size_t end = rest.find('\\');
        const std::string_view name = rest.substr(0, end);
        if (name.empty() || name == "." || name == ".." || name.size() > kMaxRegistryKeyNameLength) return false;
        for (const char c : name)
            if (static_cast<unsigned char>(c) < ' ') return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

bool IsAtOrBelowKey(std::string_view path, std::string_view base) {
    if (path.size() < base.size() || !SameName(path.substr(0, base.size()), base)) return false;
    return path.size() == base.size() || path[base.size()] == '\\';
}

bool CheckRegistryTree(const std::vector<TRegKeyNode>& keys, std::string& error) {
    if (keys.empty()) {
        error = "no key";
        return false;
    }
    std::set<std::string> seen;  // upper-cased: the registry ignores the case of names
    for (const TRegKeyNode& key : keys) {
        const auto fail = [&](const std::string& what) {
            error = "[" + key.path + "]: " + what;
            return false;
        };
        if (!IsRegistryKeyPath(key.path)) return fail("not a key path this program writes back");
        const std::string upper = UpperCaseAscii(key.path);
        if (!seen.empty() && !seen.count(upper.substr(0, upper.rfind('\\'))))
            return fail("not below a key listed before it");
        if (!seen.insert(upper).second) return fail("listed twice");
        std::set<std::string> names;
        for (const TRegValue& value : key.values) {
            if (value.isDefault != value.name.empty()) return fail("a named default value or a nameless one");
            if (value.name.size() > kMaxRegistryValueNameLength || HasLineBreakOrNul(value.name))
                return fail("a value name too long or with a line break or NUL");
            if (value.data.size() > kMaxRegistryValueLength) return fail("a value too long");
            if (!names.insert(UpperCaseAscii(value.name)).second) return fail("a value named twice");
        }
    }
    return true;
}

std::string FormatRegistryFile(const std::vector<TRegKeyNode>& keys) {
    std::string error;
    if (!CheckRegistryTree(keys, error)) return {};
    std::string out(kHeader);
    out += kLineEnd;
    out += kLineEnd;
    for (const TRegKeyNode& key : keys) {
        out += "[" + key.path + "]";
        out += kLineEnd;
        for (const TRegValue& value : key.values) AppendValue(out, value);
        out += kLineEnd;
        if (out.size() > kMaxRegistryFileLength) return {};
    }
    // Only a key path or a value name can make a line too long; the text
    // would not read back, so there is none.
    if (HasLongLine(out)) return {};
    return out;
}

bool ParseRegistryFile(std::string_view text, std::vector<TRegKeyNode>& keys, std::string& error) {
    if (text.size() > kMaxRegistryFileLength) {
        error = "the file is too long";
        return false;
    }
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line, error)) return false;
    if (line != kHeader) return lines.Fail(error, "not a REGEDIT4 file");

    std::vector<TRegKeyNode> read;
    bool inKey = false;  // a blank line ends a key's values
    while (!lines.AtEnd()) {
        if (!lines.Next(line, error)) return false;
        if (line.empty()) {
            inKey = false;
        } else if (line[0] == '[') {
            if (line.size() < 2 || line.back() != ']') return lines.Fail(error, "a key line without its ]");
            read.push_back(TRegKeyNode{std::string(line.substr(1, line.size() - 2)), {}});
            inKey = true;
        } else if (line[0] == '@' || line[0] == '"') {
            if (!inKey) return lines.Fail(error, "a value outside a key");
            TRegValue value;
            if (!TakeValue(line, lines, value, error)) return false;
            read.back().values.push_back(std::move(value));
        } else {
            return lines.Fail(error, "neither a key, a value nor blank");
        }
    }
    if (!CheckRegistryTree(read, error)) return false;
    keys = std::move(read);
    return true;
}

}  // namespace tw
