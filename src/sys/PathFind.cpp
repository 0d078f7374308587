/*
 * Lists a folder one entry at a time: the constructor opens the listing and already takes the
 * first entry, and Next replaces it with the following one. A caller therefore tests the object,
 * reads entry(), and only then calls Next. Both structure forms, wide and ANSI, end up in the same
 * entry_.
 */
#include "sys/PathFind.h"

#include "sys/LongPath.h"
#include "sys/TextForms.h"
#include "sys/WideEntry.h"

namespace tw {

namespace path_detail {
namespace {
TW_WIDE_ENTRY(FindFirstFileW, HANDLE(WINAPI*)(LPCWSTR, LPWIN32_FIND_DATAW))
TW_WIDE_ENTRY(FindNextFileW, BOOL(WINAPI*)(HANDLE, LPWIN32_FIND_DATAW))
}  // namespace
}  // namespace path_detail

TPathFind::TPathFind(const std::string& pattern) {
    if (auto wide = path_detail::FindFirstFileWEntry()) {
        WIN32_FIND_DATAW data;
        // A failed search gives INVALID_HANDLE_VALUE, which the owner counts as no handle, so data
        // is read only once the system has filled it.
        handle_.reset(wide(SystemPath(pattern).c_str(), &data));
        if (handle_) Take(data);
    } else {
        WIN32_FIND_DATAA data;
        handle_.reset(FindFirstFileA(pattern.c_str(), &data));
        if (handle_) Take(data);
    }
}

// False means either the end of the listing or a failure, and entry_ then keeps the last entry.
bool TPathFind::Next() {
    if (auto wide = path_detail::FindNextFileWEntry()) {
        WIN32_FIND_DATAW data;
        if (!wide(handle_.get(), &data)) return false;
        Take(data);
    } else {
        WIN32_FIND_DATAA data;
        if (!FindNextFileA(handle_.get(), &data)) return false;
        Take(data);
    }
    return true;
}

void TPathFind::Take(const WIN32_FIND_DATAW& data) {
    AssignPathOfWide(entry_.name, data.cFileName);
    entry_.attributes = data.dwFileAttributes;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined;
    // high 1 and low 5 give 4294967301.
    entry_.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void TPathFind::Take(const WIN32_FIND_DATAA& data) {
    entry_.name = data.cFileName;
    entry_.attributes = data.dwFileAttributes;
    entry_.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace tw
