/*
 * Turns a scan schedule into the text the settings show and into the command line the task runs,
 * and reads such a command line back. ScheduledScanParameters and ReadScheduledParameters must
 * agree on the switches. The parameters carry only the kind of scan and the repair, so the repeat,
 * time and day have to come from elsewhere.
 */
#include "schedule/ScanSchedule.h"

#include "base/CommandWords.h"

#include <vector>

namespace tw {

const char kScheduledTaskName[] = "Tarnwick scheduled scan";
const char kScheduledReportName[] = "ScheduledScan.txt";

bool TScanSchedule::operator==(const TScanSchedule& o) const {
    if (repeat != o.repeat) return false;
    // Two schedules that are off are equal whatever their other fields hold; likewise the day
    // counts only when weekly.
    if (repeat == Off) return true;
    return hour == o.hour && minute == o.minute && (repeat == Daily || day == o.day) && complete == o.complete &&
           repair == o.repair;
}

const char* DayName(int day) {
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    // A day out of range gives an empty name instead of reading past the table.
    return day >= 0 && day < 7 ? names[day] : "";
}

std::string ClockPart(int n) {
    // Right for 0 to 99 only: 8 gives "08", 30 gives "30".
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string ScheduleSummary(const TScanSchedule& s) {
    if (s.repeat == TScanSchedule::Off) return "Off";
    std::string text = s.repeat == TScanSchedule::Daily ? "Daily" : std::string("Weekly on ") + DayName(s.day);
    text += " at " + ClockPart(s.hour) + ":" + ClockPart(s.minute);
    text += s.complete ? ", complete check" : ", smart check";
    if (s.repair) text += " and repair";
    return text;
}

std::optional<std::string> ScheduledScanParameters(const TScanSchedule& s, const std::string& programDir) {
    // The name is appended directly, so programDir must end with a backslash.
    const auto report = QuotedWord(programDir + kScheduledReportName);
    if (!report) return std::nullopt;
    std::string text = "/scan";
    if (s.complete) text += " /full";
    if (s.repair) text += " /repair";
    return text + " /report " + *report;
}

// Takes the switches after the first in any order, but each at most once: a repeated or unknown
// word, or a report switch with no path after it, makes the whole line fail.
bool ReadScheduledParameters(const std::string& parameters, TScanSchedule& schedule) {
    const std::vector<std::string> words = SplitCommandLine(parameters);
    if (words.empty() || !IsSwitch(words[0], "scan")) return false;
    bool complete = false, repair = false, report = false;
    for (size_t i = 1; i < words.size(); ++i) {
        if (IsSwitch(words[i], "full") && !complete) {
            complete = true;
        } else if (IsSwitch(words[i], "repair") && !repair) {
            repair = true;
        } else if (IsSwitch(words[i], "report") && !report && i + 1 < words.size()) {
            report = true;
            // Steps over the path, so it is never read as a switch.
            ++i;
        } else {
            return false;
        }
    }
    if (!report) return false;
    // Written only once every word has passed, so a failure leaves schedule as it was.
    schedule.complete = complete;
    schedule.repair = repair;
    return true;
}

}  // namespace tw
