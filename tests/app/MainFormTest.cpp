// The main window, created for real under Wine: navigation, highlighting,
// hover, resizing, the database texts and the order of start-up.
#include "UiTestSupport.h"

#include "SigningSupport.h"
#include "app/SplashForm.h"
#include "base/Failure.h"
#include "base/Locale.h"
#include "update/UpdateForm.h"
#include "win/ProgramDir.h"

namespace twtest {

// Defined in twtest itself: a member of UiTest cannot be defined inside the unnamed namespace that
// holds the tests.
std::string UiTest::BuildBin() { return tw::ProgramDirectoryOfExe(); }

namespace {

using tw::TMainForm;

// Start() leaves the window in the fixture's form member, so a test may use either the returned
// reference or form. Make() may be called again in the same test; references from the earlier call
// should not be used after that.
class MainFormTest : public UiTest {
protected:
    TMainForm& Make() { return Start(); }
};

// Every link that stands for a page: only the page's own link is maroon and
// underlined.
void ExpectHighlighted(const TMainForm& f, const tw::TLabel* highlighted) {
    // Links are compared by address, so highlighted has to be one of PageLinks() for the maroon
    // branch to run. Checking the others for blue catches a link that kept its highlight after the
    // page changed.
    for (const tw::TLabel* link : f.PageLinks()) {
        if (link == highlighted) {
            EXPECT_EQ(link->Color(), tw::clMaroon) << link->Name;
            EXPECT_TRUE(link->Underline()) << link->Name;
        } else {
            EXPECT_EQ(link->Color(), tw::clBlue) << link->Name;
            EXPECT_FALSE(link->Underline()) << link->Name;
        }
    }
}

TEST_F(MainFormTest, NavigationTable) {
    TMainForm& f = Make();
    EXPECT_EQ(f.Text(), "Tarnwick");
    EXPECT_EQ(f.lblStatus->Caption(), "Welcome to Tarnwick");
    ExpectHighlighted(f, f.lbl_Status);

    // Handlers and links are held as pointers to members, applied to the form with f.*, so a row
    // names what to call and which link must light up without touching a form.
    struct Case { void (TMainForm::*handler)(); int page; const char* status; tw::TLabel* TMainForm::*link; };
    // All rows run on one form, so the order counts. The form starts with the welcome caption and
    // lbl_Status lit; StatusBtnClick comes last so that it has to bring the form back from page 9,
    // where as the first row it could pass by doing nothing.
    const Case cases[] = {
        {&TMainForm::ScanBtnClick, 1, "Scan Computer", &TMainForm::lbl_Scan},
        {&TMainForm::ActiveBtnClick, 2, "Memory Monitor", &TMainForm::lbl_Monitor},
        {&TMainForm::btnQuarantineClick, 3, "Quarantined Items", &TMainForm::lbl_Quarantine},
        {&TMainForm::btnSettingsClick, 4, "Program Settings", &TMainForm::lbl_Settings},
        {&TMainForm::lblDetailsClick, 5, "Database Details", &TMainForm::lbl_Database},
        {&TMainForm::HijackBtnClick, 8, "Hijack Protection", &TMainForm::lbl_Hijack},
        {&TMainForm::CheckBtnClick, 9, "System Check", &TMainForm::lbl_Scan},
        {&TMainForm::StatusBtnClick, 0, "Welcome to Tarnwick", &TMainForm::lbl_Status},
    };
    for (const Case& c : cases) {
        (f.*c.handler)();
        EXPECT_EQ(f.Notebook.PageIndex(), c.page) << c.status;
        EXPECT_EQ(f.lblStatus->Caption(), c.status);
        ExpectHighlighted(f, f.*c.link);
    }
    // The scan's own pages highlight "Scan Computer".
    for (int page : {6, 7}) {
        // The page is set directly, with no click handler involved, so the highlight has to follow
        // from the page change itself. The loop above ends with lbl_Status lit, which means page 6
        // must really move the highlight to lbl_Scan.
        f.Notebook.SetPageIndex(page);
        ExpectHighlighted(f, f.lbl_Scan);
    }
    EXPECT_EQ(f.Notebook.PageName(8), "Hijack");
    EXPECT_EQ(f.Notebook.PageName(9), "Check");
    EXPECT_EQ(f.Notebook.PageName(10), "History");
    // Indexes count from 0, so eleven pages make History, at 10, the last one.
    EXPECT_EQ(f.Notebook.PageCount(), 11);
}

TEST_F(MainFormTest, ClicksReachTheHandlers) {
    // Click() goes through the control's own OnClick, so this covers the wiring that
    // NavigationTable skips by calling the handlers directly.
    TMainForm& f = Make();
    // Side links, toolbar buttons and the Status page's links lead to the
    // same handlers.
    f.btnSettings->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), 4);
    f.lbl_Quarantine->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), 3);
    f.StatusPage->lblDetails->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), 5);
    // The step before went to page 5, so reaching 3 again is a real change. No two clicks in a row
    // here lead to the same page, or a dead link could pass unnoticed.
    f.StatusPage->lblOpenQuarantine->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), 3);
    f.btnScan->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), 1);

    f.lbl_Help->Click();
    f.lbl_Website->Click();
    // The whole list is compared, so it also proves that start-up and the page links above opened
    // nothing, and that Help and Website opened one thing each, in click order.
    EXPECT_EQ(shell.opened, (std::vector<std::string>{program.Dir() + "Tarnwick.chm|",
                                                      "http://www.tarnwick.example/|"}));
}

// The Status page's "Show history" reads the file afresh each time: newest
// first, each row whole in the box beneath it when selected, and "Back" to
// the Status page.
TEST_F(MainFormTest, TheHistoryPageShowsWhatWasRecordedNewestFirst) {
    TMainForm& f = Make();
    f.StatusPage->lblShowHistory->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), TMainForm::pgHistory);
    EXPECT_EQ(f.lblStatus->Caption(), "History");
    ExpectHighlighted(f, f.lbl_Status);
    EXPECT_EQ(f.HistoryPage->HistoryList->Count(), 0);
    EXPECT_EQ(f.HistoryPage->lblHistory->Caption(), "Nothing has been recorded yet.");

    // The path is 304 characters long before the file name even starts (3 + 300 + 1), and the name
    // is a Cyrillic letter as two UTF-8 bytes. Cutting the text short or converting it to a code
    // page on the way to the file and back would show in the comparisons below.
    const std::string longDetail = "C:\\" + std::string(300, 'x') + "\\\xD0\x96.exe (a long description)";
    ASSERT_TRUE(tw::RecordHistory(program.Dir(), tw::history::kEmptied, "2 object(s) deleted."));
    ASSERT_TRUE(tw::RecordHistory(program.Dir(), tw::history::kProcessEnded, longDetail));
    // Leaves the history page, so that the next click has to open it again and replace the empty
    // list seen above with two rows.
    f.HijackBtnClick();
    f.StatusPage->lblShowHistory->Click();
    tw::TListView& list = *f.HistoryPage->HistoryList;
    ASSERT_EQ(list.Count(), 2);
    // kEmptied was recorded first and kProcessEnded second, so newest first puts kProcessEnded in
    // row 0.
    EXPECT_EQ(list.ItemText(0, 1), tw::history::kProcessEnded);
    EXPECT_EQ(list.ItemText(0, 2), longDetail);
    EXPECT_EQ(list.ItemText(1, 1), tw::history::kEmptied);
    EXPECT_EQ(f.HistoryPage->lblHistory->Caption(), "2 event(s), newest first.");
    list.Select(0);
    const std::vector<std::string> details = f.HistoryPage->HistoryDetails->Lines();
    // Two lines exactly: columns 0 and 1 joined by a colon, then column 2. A long detail broken
    // into several lines would raise the count.
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0], list.ItemText(0, 0) + ": " + tw::history::kProcessEnded);
    EXPECT_EQ(details[1], longDetail) << "whole, where the column cuts it";

    f.HistoryPage->btnBack->Click();
    EXPECT_EQ(f.Notebook.PageIndex(), TMainForm::pgStatus);
}

TEST_F(MainFormTest, DialogsKeepThePageAndItsLink) {
    TMainForm& f = Make();
    // Settings is chosen because it is not the starting page: a dialog that sent the form back to
    // the Status page would be noticed.
    f.btnSettingsClick();
    std::vector<std::string> shown;
    // Closing each dialog as it is shown lets the modal call return, where it would otherwise wait
    // for a user. The hook is set after Make(), so the dialogs of start-up are not in the list.
    tw::Application().OnModalShow = [&](tw::TForm& dialog) {
        shown.push_back(dialog.Text());
        dialog.Close();
    };
    f.btnUpdate->Click();
    f.lbl_LiveUpdate->Click();
    f.StatusPage->lblCheckUpdates->Click();
    f.btnInfo->Click();
    EXPECT_EQ(shown, (std::vector<std::string>{"Update", "Update", "Update", "About"}));
    EXPECT_EQ(f.Notebook.PageIndex(), 4);
    EXPECT_EQ(f.lblStatus->Caption(), "Program Settings");
    ExpectHighlighted(f, f.lbl_Settings);
}

TEST_F(MainFormTest, HoverColours) {
    TMainForm& f = Make();
    struct Case { tw::TLabel* TMainForm::*link; COLORREF over; bool underlineOver; COLORREF after; };
    // Only lbl_Status is highlighted at the start, so it alone stays maroon under the mouse and
    // afterwards. The others turn red and underlined, then go back to blue.
    const Case cases[] = {
        {&TMainForm::lbl_Status, tw::clMaroon, true, tw::clMaroon},  // the highlighted link stays
        {&TMainForm::lbl_Website, tw::clRed, true, tw::clBlue},
        {&TMainForm::lbl_Help, tw::clRed, true, tw::clBlue},
        {&TMainForm::lbl_Scan, tw::clRed, true, tw::clBlue},
    };
    for (const Case& c : cases) {
        tw::TLabel& link = *(f.*c.link);
        // The hover methods are called directly, so the result does not depend on where the real
        // pointer is.
        link.MouseEnter();
        EXPECT_EQ(link.Color(), c.over) << link.Name;
        EXPECT_EQ(link.Underline(), c.underlineOver) << link.Name;
        link.MouseLeave();
        EXPECT_EQ(link.Color(), c.after) << link.Name;
        // The expected underline is worked out from the colour: a link left maroon keeps its
        // underline, one left blue has none.
        EXPECT_EQ(link.Underline(), c.after == tw::clMaroon) << link.Name;
    }
}

TEST_F(MainFormTest, ToolbarKeepsItsDistanceFromTheRightEdge) {
    TMainForm& f = Make();
    struct Case { int width; int scan, settings, quarantine, update, info; };
    // Width less left edge is the same in each row: 302 for btnScan (621 - 319, 642 - 340, 1000 -
    // 698), then 241, 181, 125 and 67 for the others. A new row has to keep these distances.
    const Case cases[] = {{621, 319, 380, 440, 496, 554}, {642, 340, 401, 461, 517, 575},
                          {1000, 698, 759, 819, 875, 933}};
    for (const Case& c : cases) {
        SetWindowPos(f.Handle(), nullptr, 0, 0, c.width, 500, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(f.btnScan->Left(), c.scan) << c.width;
        EXPECT_EQ(f.btnSettings->Left(), c.settings);
        EXPECT_EQ(f.btnQuarantine->Left(), c.quarantine);
        EXPECT_EQ(f.btnUpdate->Left(), c.update);
        EXPECT_EQ(f.btnInfo->Left(), c.info);
    }
    // The size limits hold.
    SetWindowPos(f.Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(f.Handle(), &r);
    // The call asked for 300 by 200, so the window itself must have refused to go below its least
    // size. The narrowest row of the table above, 621, is that same limit.
    EXPECT_GE(r.right - r.left, 621);
    EXPECT_GE(r.bottom - r.top, 460);
}

TEST_F(MainFormTest, MissingDatabase) {
    // CopySampleDatabase() is not called, so the program directory holds no Reference.dat when the
    // form starts.
    TMainForm& f = Make();
    EXPECT_EQ(f.lblLastUpdate->Caption(), "Unknown");
    EXPECT_EQ(f.StatusPage->lblRefStatus->Caption(), "Database NOT loaded. Unable to find file.");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Caption(), "Status NOT OK");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Color(), tw::clRed);
    EXPECT_EQ(f.DetailsPage->DetailsMemo->Lines(),
              (std::vector<std::string>{"Database NOT loaded.", std::string(26, '-'),
                                        "The Database REFERENCE.DAT does not exist",
                                        "in program directory."}));
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "the update question is asked all the same";
    EXPECT_EQ(dialogs.boxes[0].caption, "Update");
}

TEST_F(MainFormTest, SampleDatabase) {
    CopySampleDatabase();
    TMainForm& f = Make();
    EXPECT_NE(f.lblLastUpdate->Caption(), "Unknown");
    EXPECT_EQ(f.StatusPage->lblRefStatus->Caption(), "Startup complete.");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Caption(), "Remember to update regularly.");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Color(), tw::clGreen);
    const std::vector<std::string> lines = f.DetailsPage->DetailsMemo->Lines();
    // An ASSERT, because the lines are read by index below and a shorter list would be read past
    // its end.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[3], "File location: " + program.Dir() + "Reference.dat");
    EXPECT_EQ(lines[4], "Signature: signed by a known key");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // version and release date depend on the build and are not compared.
    EXPECT_EQ(lines[5].rfind("Version: ", 0), 0u) << "the build's sample carries a version";
    EXPECT_EQ(lines[6].rfind("Released: ", 0), 0u);
    EXPECT_EQ(lines[8], "Total spyware signatures: 1");
    EXPECT_EQ(lines[11], "Total cookie signatures: 1");
    EXPECT_EQ(lines[12], "Total signatures: 5");
    ASSERT_EQ(f.Database().FileTable.Count(), 1u);
    EXPECT_EQ(f.Database().FileTable.Keys[0], "TESTPEST.EXE");
}

// A database with no signature that verifies still loads; the Status page
// and Database Details say it is not signed.
TEST_F(MainFormTest, AnUnsignedDatabaseLoadsAndSaysSo) {
    CopySampleDatabase();
    // Written after the copy, which would otherwise put its own signature in place, and before
    // Make(), because the form reads the database as it is created.
    WriteFile(program.Path("Reference.dat.sig"), "not a signature");
    TMainForm& f = Make();
    EXPECT_EQ(f.Database().FileTable.Count(), 1u);
    EXPECT_EQ(f.StatusPage->lblRefStatus->Caption(), "Startup complete.");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Caption(), "The database is not signed by a known key.");
    EXPECT_EQ(f.StatusPage->lblFileStatus->Color(), tw::clRed);
    const std::vector<std::string> lines = f.DetailsPage->DetailsMemo->Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Signature: not signed by a known key");
}

// The Status page shows what the database says of its version; past 14
// days its reminder says how old it is, in the warning colour. The release
// dates are reckoned back from today.
TEST_F(MainFormTest, TheStatusPageShowsTheDatabasesVersionAndAge) {
    const tw::CivilTime now = tw::DecodeDateTime(tw::NowDateTime());
    const auto daysAgo = [&](int days) {
        // The date value counts in days, so taking off a whole number from today's midnight and
        // decoding it gives the right date across the ends of months and years.
        return tw::DecodeDateTime(tw::EncodeDateTime({now.year, now.month, now.day, 0, 0, 0, 0}) - days);
    };
    // 14 and 15 days stand on either side of the limit: 14 still gets the green reminder, 15 the
    // warning. A database without a version has no age to show, so it gets the plain reminder.
    struct Case {
        const char* name;
        int daysOld;  // < 0: no [Version]
        std::string fileStatus;
        COLORREF color;
    } cases[] = {
        {"released today", 0, "Remember to update regularly.", tw::clGreen},
        {"14 days old", 14, "Remember to update regularly.", tw::clGreen},
        {"15 days old", 15, "The database is 15 days old. Please update.", tw::clWarning},
        {"no version", -1, "Remember to update regularly.", tw::clGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no version the date is still worked out, as today's, but it goes neither into the
        // database nor into the expected caption.
        const tw::CivilTime day = daysAgo(c.daysOld < 0 ? 0 : c.daysOld);
        const tw::TReleaseDate released{day.year, day.month, day.day};
        // The signature below is made over the enciphered bytes, exactly as they are written to
        // the file, so the enciphering has to come first. Without a signature that verifies, the
        // status line would speak of the missing signature and not of the age.
        const std::string database =
            Enciphered((c.daysOld < 0 ? std::string() : VersionSection(77, tw::FormatReleaseDate(released).c_str())) +
                           "[Files]\r\na.exe=A\r\n",
                       tw::DatabaseKey());
        WriteFile(program.Path("Reference.dat"), database);
        WriteFile(program.Path("Reference.dat.sig"), SignatureOf(database));
        // A new form for each case, made only once both files are written, since the status texts
        // are set during start-up.
        TMainForm& f = Make();
        EXPECT_EQ(f.StatusPage->lblFileStatus->Caption(), c.fileStatus);
        EXPECT_EQ(f.StatusPage->lblFileStatus->Color(), c.color);
        EXPECT_EQ(f.StatusPage->lblDatabaseVersion->Caption(),
                  c.daysOld < 0 ? std::string("None") : "77, released " + tw::ReleaseDateText(released));
    }
}

TEST_F(MainFormTest, StartupOrder) {
    std::vector<std::string> events;
    tw::Application().OnModalShow = [&](tw::TForm& dialog) {
        // The splash window is known by its type, the other dialogs by their title.
        events.push_back(dynamic_cast<tw::TSplashForm*>(&dialog) ? "splash" : dialog.Text());
        dialog.Close();
    };
    dialogs.onShow = [&](const Box& box) { events.push_back("question: " + box.caption); };
    // Yes to the update question is what makes the Update dialog appear as the third event.
    dialogs.answers = {IDYES};
    // Built by hand and not with Make(), so that the window's state can be recorded between
    // Create() and Show(). "hidden" as the last event shows that the splash, the question and the
    // update all happen inside Create().
    form = std::make_unique<TMainForm>(Options());
    form->Create();
    events.push_back(IsWindowVisible(form->Handle()) ? "visible" : "hidden");
    form->Show();
    EXPECT_EQ(events, (std::vector<std::string>{"splash", "question: Update", "Update", "hidden"}));
    EXPECT_EQ(dialogs.boxes[0].text,
              "You should update your spyware definitions regularly. Would you like to do this now?");
    // The mask leaves out other flags the box may carry, such as a default button.
    EXPECT_EQ(dialogs.boxes[0].flags & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(MainFormTest, FailedLoadEndsTheCreationSteps) {
    CopySampleDatabase();
    // Read before TMP is changed, because Windows looks at TMP first when asked for the temporary
    // folder. It is put back straight after Make(), so that later tests in the same process can
    // still make temporary files.
    const std::string saved = fs::temp_directory_path().string();
    SetEnv("TMP", program.Path("no such folder"));
    Make();
    SetEnv("TMP", saved);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "no update question after the failure";
    EXPECT_EQ(dialogs.boxes[0].caption, "Tarnwall");
    // Only the beginning is compared; the text may go on after it.
    EXPECT_EQ(dialogs.boxes[0].text.rfind("GetTempFileName API failed.", 0), 0u);
    EXPECT_TRUE(IsWindowVisible(form->Handle())) << "the window is shown all the same";
}

// A failure that escapes a handler reaches the standard error box with the
// application's title, and the program goes on.
TEST_F(MainFormTest, FailureInAHandlerIsShown) {
    TMainForm& f = Make();
    // Start-up has already asked its update question; clearing it away lets the count of one below
    // stand for the failure alone.
    dialogs.boxes.clear();
    f.lbl_Help->OnClick = [] { throw tw::Failure("Something went wrong."); };
    const RECT& r = f.lbl_Help->Bounds();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The messages go to the form's window, not to Click(), so the exception passes through the
    // window procedure, as with a real mouse. SendMessage returns only once the message is
    // handled, so the box is already recorded at the check.
    SendMessageA(f.Handle(), WM_MOUSEMOVE, 0, at);
    SendMessageA(f.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(f.Handle(), WM_LBUTTONUP, 0, at);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Something went wrong.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Tarnwall");
    EXPECT_TRUE(dialogs.boxes[0].flags & MB_ICONERROR);
    f.ScanBtnClick();
    EXPECT_EQ(f.Notebook.PageIndex(), 1);
}

}  // namespace
}  // namespace twtest
