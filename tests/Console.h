#pragma once
// A program run as from a console: what it printed, with its exit code.

#include "TestSupport.h"

#include <windows.h>

#include <string>

namespace twtest {

struct TSaid {
    DWORD code = 999;  // 999: it did not start, or did not end in time
    std::string said;  // standard output and error, trailing line ends cut
};

// Runs command (the program quoted, then its arguments) in folder, or the
// current folder when folder is empty, its output gathered in the file
// outputPath; a run that outlasts ms is ended.
inline TSaid RunSaying(std::string command, const std::string& folder, const std::string& outputPath, DWORD ms) {
    TSaid out;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return out;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = file;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &out.code);
        else TerminateProcess(pi.hProcess, 999);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(file);
    out.said = ReadFile(outputPath);
    DeleteFileA(outputPath.c_str());
    while (!out.said.empty() && (out.said.back() == '\n' || out.said.back() == '\r')) out.said.pop_back();
    return out;
}

}  // namespace twtest
