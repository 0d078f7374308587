#pragma once
// The version reader: one string of a file's version resource, in the
// first language and code page the resource lists.

#include <string>
#include <vector>

namespace tw {

class TVersionInfo {
public:
    // Loads the file's version resource; a file without one (or that
    // cannot be read) leaves every value empty.
    void SetFileName(const std::string& path);
    const std::string& FileName() const { return fileName_; }

    // The value of name ("CompanyName", ...) under the first translation,
    // or empty.
    std::string StringValue(const std::string& name) const;

private:
    std::string fileName_;
    std::vector<unsigned char> data_;
    std::string translation_;  // language and code page, 8 hex digits ("040904E4")
};

// Whether a file that matched a signature is reported: not when it has the
// system attribute (or its attributes cannot be read), nor when its company
// name mentions the platform's maker in any letter case.
bool IsReportableFile(const std::string& path);

}  // namespace tw
