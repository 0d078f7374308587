#pragma once
// Page 0: the statistics, the database state and the monitor state.

#include "ui/Page.h"

namespace tw {

class TStatusPage : public TPage {
public:
    void Build() override;

    TLabel* lblRefStatus = nullptr;
    TLabel* lblDetails = nullptr;
    TLabel* lblAMStatus = nullptr;
    TLabel* lblEnableDisable = nullptr;
    TLabel* lblLastSystemScan = nullptr;
    TLabel* lblTotalScans = nullptr;
    TLabel* lblObjectsRemoved = nullptr;
    TLabel* lblObjectsQuarantined = nullptr;
    // The version and release date the database in use says of itself.
    TLabel* lblDatabaseVersion = nullptr;
    TLabel* lblOpenQuarantine = nullptr;
    TLabel* lblShowHistory = nullptr;  // the History page: what the program did
    TLabel* lblFileStatus = nullptr;
    TLabel* lblCheckUpdates = nullptr;
};

}  // namespace tw
