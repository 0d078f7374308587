#include "refdb/Lookup.h"

#include "base/FileIo.h"
#include "base/Text.h"

#include <vector>

namespace tw {

int FindSignature(std::string_view key, const TextColumn& keys, const MessagePump& pump) {
    long lo = 0, hi = static_cast<long>(keys.size()) - 1;
    const uint64_t* prefixes = keys.Prefixes();
    const uint64_t prefix = KeyPrefix(key);
    while (hi >= lo) {
        Pump(pump);
        const long mid = (lo + hi) / 2;
        // The prefixes answer most probes from one small array; the keys
        // themselves only where the first eight bytes agree.
        const uint64_t at = prefixes ? prefixes[mid] : prefix;
        const int c = at != prefix ? (prefix < at ? -1 : 1) : CompareKeys(key, keys[static_cast<size_t>(mid)]);
        if (c > 0)
            lo = mid + 1;
        else if (c < 0)
            hi = mid - 1;
        else
            return static_cast<int>(mid);
    }
    return -1;
}

SignatureLookup::~SignatureLookup() = default;

int SignatureLookup::FindSignature(std::string_view key, const TextColumn& keys) const {
    // Without prefixes the keys are not known to be sorted: the binary
    // search answers as it always has.
    if (keys.empty() || !keys.Prefixes() || search_ == Search::Bisected)
        return tw::FindSignature(key, keys, pump_);
    const TKeyHash& hash = HashOf(keys);
    Pump(pump_);
    return hash.Find(key);
}

const TKeyHash& SignatureLookup::HashOf(const TextColumn& keys) const {
    for (const std::unique_ptr<TKeyHash>& hash : hashes_)
        if (hash->Of(keys)) return *hash;
    // A hash of a table the database no longer holds (a database loaded
    // since) would keep the old tables' memory: it goes.
    const auto current = [this](const TKeyHash& hash) {
        for (const SignatureTable* table : {&db_.FileTable, &db_.ProcessTable, &db_.RegistryTable, &db_.ChecksumTable})
            if (hash.Of(table->Keys)) return true;
        return false;
    };
    for (size_t i = hashes_.size(); i-- > 0;)
        if (!current(*hashes_[i])) hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(i));
    hashes_.push_back(std::make_unique<TKeyHash>(keys));
    return *hashes_.back();
}

SignatureLookup::TNameMatch SignatureLookup::MatchName(std::string_view fileName, const TextColumn& keys) const {
    TNameMatch name;
    name.index = FindSignature(fileName, keys);
    if (name.index >= 0) name.checksumIndex = FindSignature(fileName, db_.ChecksumTable.Keys);
    return name;
}

SignatureLookup::TFileCheck SignatureLookup::CheckFile(const std::string& path, std::string_view fileName,
                                                      const TextColumn& keys) const {
    const TNameMatch name = MatchName(fileName, keys);
    if (!name) return {};
    return CheckContent(path, name);
}

SignatureLookup::TFileCheck SignatureLookup::CheckContent(const std::string& path, TNameMatch name) const {
    TFileCheck check;
    // A file that opens is no folder; only one that does not is looked at
    // by its path again.
    std::unique_ptr<TFileContent> content = probe_.open(path);
    const std::string digest = content ? content->Md5() : std::string();
    if (digest.empty()) {
        if (!probe_.isFile(path)) return check;
        // Known by name, content unknown: neither a match nor nothing.
        check.unreadable = true;
        check.nameIndex = name.index;
        return check;
    }
    const std::string line = UpperCaseAscii(db_.ChecksumTable.Values[static_cast<size_t>(name.checksumIndex)]);
    if (line.find(UpperCaseAscii(digest)) == std::string::npos) return check;
    check.index = check.nameIndex = name.index;
    check.checksum = digest;
    check.content = std::move(content);
    return check;
}

int SignatureLookup::FindCookieSignature(const std::string& path) const {
    const auto& texts = db_.CookieTable.Keys;
    for (size_t i = 0; i < texts.size(); ++i)
        if (FindTextInFile(texts[i], path, pump_) != -1) return static_cast<int>(i);
    return -1;
}

long long FindTextInFile(std::string_view text, const std::string& path, const MessagePump& pump) {
    InputFile file(path);
    if (text.empty()) return -1;

    // Knuth-Morris-Pratt: the state carries a partial match across block
    // boundaries, and a failed run falls back to the longest border, so a
    // match that starts inside it is not missed ("ababc" holds "abc").
    const size_t m = text.size();
    std::vector<size_t> border(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && text[i] != text[k]) k = border[k - 1];
        if (text[i] == text[k]) ++k;
        border[i] = k;
    }

    char block[1024];
    long long offset = 0;  // of block[0] in the file
    size_t matched = 0;
    for (;;) {
        const size_t n = file.Read(block, sizeof block);
        if (n == 0) return -1;
        Pump(pump);
        for (size_t i = 0; i < n; ++i) {
            while (matched > 0 && block[i] != text[matched]) matched = border[matched - 1];
            if (block[i] == text[matched] && ++matched == m)
                return offset + static_cast<long long>(i) - static_cast<long long>(m) + 1;
        }
        offset += static_cast<long long>(n);
    }
}

}  // namespace tw
