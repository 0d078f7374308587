#include "monitor/MonitorPass.h"

namespace tw {

std::optional<std::vector<TMonitorRow>> RecognizeRunning(const TRecognizer& recognizer,
                                                         const std::function<bool()>& abandoned) {
    std::vector<TMonitorRow> rows;
    for (TRunningImage& image : RunningImages()) rows.push_back({std::move(image), std::nullopt});
    for (TMonitorRow& row : rows) {
        row.finding = recognizer.Process(row.image);
        if (abandoned()) return std::nullopt;
    }
    return rows;
}

std::string RowVerdict(const TMonitorRow& row) { return row.finding ? row.finding->description : "No"; }

std::string EndKnown(const TMonitorRow& row) {
    const bool ended = TerminateImage(row.image);
    return row.finding->description + (ended ? " - Terminated" : " - Unable to terminate");
}

}  // namespace tw
