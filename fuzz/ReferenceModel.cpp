#include "ReferenceModel.h"

#include "base/Text.h"
#include "ini/BigIniFile.h"

#include <utility>

namespace twmodel {

namespace {

void QuickSort(Table& t, long lo, long hi) {
    long i = lo, j = hi;
    const std::string pivot = t.keys[static_cast<size_t>((lo + hi) / 2)];
    do {
        while (tw::CompareKeys(t.keys[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (tw::CompareKeys(t.keys[static_cast<size_t>(j)], pivot) > 0) --j;
        if (i <= j) {
            std::swap(t.keys[static_cast<size_t>(i)], t.keys[static_cast<size_t>(j)]);
            std::swap(t.values[static_cast<size_t>(i)], t.values[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (j > lo) QuickSort(t, lo, j);
    if (i < hi) QuickSort(t, i, hi);
}

void AfterEquals(std::vector<std::string>& lines) {
    for (std::string& l : lines) l = std::string(tw::TextAfterEquals(l));
}

void UpperCase(std::vector<std::string>& keys) {
    for (std::string& k : keys) tw::UpperCaseAsciiInPlace(k);
}

}  // namespace

void ExactQuickSort(Table& table) {
    if (table.keys.size() >= 2) QuickSort(table, 0, static_cast<long>(table.keys.size()) - 1);
}

Tables LoadModel(std::string_view plainText) {
    const tw::TBigIniFile ini = tw::TBigIniFile::FromText(plainText);
    Tables t;
    ini.ReadSection("Checksums", t.checksums.keys);
    ini.ReadSectionValues("Checksums", t.checksums.values);
    ini.ReadSection("Cookies", t.cookies.keys);
    ini.ReadSectionValues("Cookies", t.cookies.values);
    AfterEquals(t.cookies.values);
    ini.ReadSection("Files", t.files.keys);
    UpperCase(t.files.keys);
    ini.ReadSectionValues("Files", t.files.values);
    ini.ReadSection("OtherKill", t.process.keys);
    t.process.keys.insert(t.process.keys.end(), t.files.keys.begin(), t.files.keys.end());
    UpperCase(t.process.keys);
    ini.ReadSectionValues("OtherKill", t.process.values);
    t.process.values.insert(t.process.values.end(), t.files.values.begin(), t.files.values.end());
    ini.ReadSection("Registry", t.registry.keys);
    UpperCase(t.registry.keys);
    ini.ReadSectionValues("Registry", t.registry.values);
    AfterEquals(t.files.values);
    AfterEquals(t.process.values);
    AfterEquals(t.registry.values);
    ExactQuickSort(t.files);
    ExactQuickSort(t.process);
    ExactQuickSort(t.registry);
    ExactQuickSort(t.checksums);
    return t;
}

}  // namespace twmodel
