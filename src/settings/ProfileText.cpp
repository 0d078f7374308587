#include "settings/ProfileText.h"

#include "base/Text.h"

namespace tw {

namespace {

// The name of a header line ("[name]" with blanks anywhere around), or
// nothing when the line is no header.
bool HeaderName(std::string_view trimmed, std::string_view& name) {
    if (trimmed.empty() || trimmed.front() != '[') return false;
    const size_t close = trimmed.find(']');
    name = trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    return true;
}

}  // namespace

std::string WriteProfileKeys(std::string_view text, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<bool> written(keys.size(), false);
    size_t extra = section.size() + 8;
    for (const auto& [key, value] : keys) extra += key.size() + value.size() + 3;
    std::string out;
    out.reserve(text.size() + extra);

    // The keys not found in the section, where its last line ends.
    const auto addMissing = [&](size_t at) {
        std::string lines;
        if (at > 0 && out[at - 1] != '\n') lines += "\r\n";
        for (size_t i = 0; i < keys.size(); ++i)
            if (!written[i]) lines.append(keys[i].first).append("=").append(keys[i].second).append("\r\n");
        out.insert(at, lines);
    };

    bool found = false, inside = false;
    size_t end = 0;  // in out, after the section's last line that is not blank
    for (size_t pos = 0; pos < text.size();) {
        const size_t lf = text.find('\n', pos);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view line = text.substr(pos, next - pos);
        pos = next;
        const std::string trimmed = Trim(line);
        std::string_view name;
        if (HeaderName(trimmed, name)) {
            if (inside) addMissing(end);
            inside = !found && SameName(Trim(name), section);
            found = found || inside;
            out.append(line);
            end = out.size();
            continue;
        }
        if (inside && !trimmed.empty()) {
            const size_t eq = line.find('=');
            size_t k = keys.size();
            if (eq != std::string_view::npos) {
                const std::string key = Trim(line.substr(0, eq));
                for (k = 0; k < keys.size() && (written[k] || !SameName(keys[k].first, key)); ++k) {}
            }
            if (k < keys.size()) {
                written[k] = true;
                const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
                out.append(keys[k].first).append("=").append(keys[k].second);
                out.append(crlf ? "\r\n" : line.back() == '\n' ? "\n" : "");
            } else {
                out.append(line);
            }
            end = out.size();
            continue;
        }
        out.append(line);
    }
    if (inside) {
        addMissing(end);
    } else if (!found) {
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        out.append("[").append(section).append("]\r\n");
        addMissing(out.size());
    }
    return out;
}

}  // namespace tw
