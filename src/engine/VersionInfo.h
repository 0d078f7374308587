#pragma once
// The version reader: one string of a file's version resource, in the
// first language and code page the resource lists. The program reads the
// resource itself (base/VersionResource.h); the system's reader is asked
// only about 16-bit programs.

#include "base/VersionResource.h"

#include <string>
#include <vector>

namespace tw {

class TFileContent;

class TVersionInfo {
public:
    // Loads the file's version resource; a file without one (or that
    // cannot be read) leaves every value empty.
    void SetFileName(const std::string& path);
    // The same, read through a file already open (read); path names it
    // for the system's reader.
    void SetFromFile(const std::string& path, const ReadAtFn& read);
    const std::string& FileName() const { return fileName_; }

    // The value of name ("CompanyName", ...) under the first translation,
    // or empty.
    std::string StringValue(const std::string& name) const;

private:
    std::string fileName_;
    std::vector<unsigned char> data_;
    std::string translation_;  // language and code page, 8 hex digits ("040904E4")
    bool system_ = false;      // data_ is the system reader's block, not the resource's bytes
};

// Whether a file that matched a signature is reported: not when it has the
// system attribute (or its attributes cannot be read), nor when its company
// name mentions the platform's maker in any letter case.
bool IsReportableFile(const std::string& path);
// The same of a file open for its checksum, through that opening.
bool IsReportableFile(const std::string& path, TFileContent& content);

}  // namespace tw
