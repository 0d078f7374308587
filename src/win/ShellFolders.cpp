#include "win/ShellFolders.h"

#include "sys/Handle.h"
#include "sys/OptionalEntry.h"
#include "sys/TextForms.h"
#include "win/WideWindow.h"

#include <shlobj.h>

namespace tw {

namespace {

// An item list the shell allocated, freed through the shell's allocator
// (SHGetMalloc, which every shell has; ILFree is not exported by name on
// the oldest).
struct ItemIdListTraits {
    using Handle = LPITEMIDLIST;
    static Handle Empty() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) {
        IMalloc* malloc = nullptr;
        if (SUCCEEDED(SHGetMalloc(&malloc)) && malloc) {
            malloc->Free(h);
            malloc->Release();
        }
    }
};
using UniqueItemIdList = UniqueOwner<ItemIdListTraits>;

std::optional<std::string> PathOf(LPCITEMIDLIST item) {
    // Wide on the NT family, where a folder may be named outside the code
    // page; shell32 has it there since NT 4.0, but not on Windows 98.
    using PathFromListFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPWSTR);
    static const PathFromListFn wide = [] {
        HMODULE shell = GetModuleHandleA("shell32.dll");
        return shell ? SystemEntry<PathFromListFn>(shell, "SHGetPathFromIDListW")
                     : nullptr;
    }();
    if (PathsAreUtf8() && wide) {
        wchar_t widePath[MAX_PATH] = L"";
        if (!item || !wide(item, widePath) || !widePath[0]) return std::nullopt;
        return PathOfWide(widePath);
    }
    char path[MAX_PATH] = "";
    if (!item || !SHGetPathFromIDListA(item, path) || !path[0]) return std::nullopt;
    return std::string(path);
}

// The folder to start in, in both forms the browser may be sent.
struct TSelection {
    std::string path;
    std::wstring wide;
};

int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM lParam, LPARAM data) {
    switch (msg) {
        case BFFM_INITIALIZED: {
            const auto* selected = reinterpret_cast<const TSelection*>(data);
            // Asked again once the browser runs its own loop: some shells
            // (Wine's among them) are still filling the tree here and now
            // and then drop the first request. The text outlives the loop.
            const auto send = SendMessageWide();
            const auto post = PostMessageWide();
            if (!selected->path.empty() && send && post) {
                send(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(selected->wide.c_str()));
                post(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(selected->wide.c_str()));
            } else if (!selected->path.empty()) {
                SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(selected->path.c_str()));
                PostMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(selected->path.c_str()));
            }
            break;
        }
        case BFFM_SELCHANGED: {
            const auto path = PathOf(reinterpret_cast<LPCITEMIDLIST>(lParam));
            if (const auto send = SendMessageWide()) {
                const std::wstring text = path ? WideOfUtf8(*path) : std::wstring();
                send(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
            } else {
                SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path ? path->c_str() : ""));
            }
            break;
        }
    }
    return 0;
}

}  // namespace

std::optional<std::string> SpecialFolderPath(int csidl) {
    LPITEMIDLIST item = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &item))) return std::nullopt;
    const UniqueItemIdList owned(item);
    return PathOf(owned.get());
}

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& selected) {
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root))) root = nullptr;
    const UniqueItemIdList ownedRoot(root);
    char display[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = ownedRoot.get();
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    // The classic browser: a status line for the path and no new-folder
    // button, on every shell.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    const TSelection selection{selected, PathsAreUtf8() ? WideOfUtf8(selected) : std::wstring()};
    info.lParam = reinterpret_cast<LPARAM>(&selection);
    const UniqueItemIdList chosen(SHBrowseForFolderA(&info));
    return PathOf(chosen.get());
}

}  // namespace tw
