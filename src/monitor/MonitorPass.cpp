/*
 * Lists the running images first, then asks the recognizer about each, and turns a row into its
 * verdict text or ends its program.
 */
#include "monitor/MonitorPass.h"

#include "sys/TextForms.h"

namespace tw {

std::optional<std::vector<TMonitorRow>> RecognizeRunning(const TRecognizer& recognizer,
                                                         const std::function<bool()>& abandoned) {
    std::vector<TMonitorRow> rows;
    for (TRunningImage& image : RunningImages()) rows.push_back({std::move(image), std::nullopt});
    for (TMonitorRow& row : rows) {
        row.finding = recognizer.Process(row.image);
        // Asked after the last row too, so switching off during the final lookup still discards
        // the whole result.
        if (abandoned()) return std::nullopt;
    }
    return rows;
}

std::string RowVerdict(const TMonitorRow& row) { return row.finding ? PathOfAnsi(row.finding->description) : "No"; }

std::string EndKnown(const TMonitorRow& row, TEndedProcess& told) {
    told = {row.image.Path, RowVerdict(row), TerminateImage(row.image), false};
    return told.description + (told.ended ? " - Terminated" : " - Unable to terminate");
}

}  // namespace tw
