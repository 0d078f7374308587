// The live update dialog, its states and its texts, against a real HTTP
// server on 127.0.0.1.
#include "UiTestSupport.h"

#include "LocalHttpServer.h"
#include "SigningSupport.h"
#include "refdb/Crypt.h"
#include "update/DatabaseInstall.h"
#include "update/UpdateForm.h"
#include "update/UpdateOutcome.h"

#include <atomic>
#include <thread>

namespace twtest {
namespace {

// ExpectReady holds the label to these words, so every test that expects a usable dialog also pins
// this text exactly.
const char kReady[] =
    "When you are ready to start updating your reference file, please click the Update button.";
// Shown twice by a successful update: as the text of the box and then as the label left in the
// dialog. An install from a file ends with the same words.
const char kDone[] =
    "The reference data file has been updated successfully. You must restart the program.";

// Each test works on the program folder that UiTest made for it, and the boxes the dialog shows
// land in dialogs. A button's Click() runs its whole action before it returns, so a test can click
// and then look at the boxes, the buttons and the files on disk.
class UpdateFormTest : public UiTest {
protected:
    // Creates the dialog without an owner and without showing it, which is enough to click its
    // buttons. Tests that need the modal loop call ShowModal themselves. The caller owns the form;
    // in a one-line use such as Open(host)->btnUndo->Enabled() it lives to the end of that
    // statement.
    std::unique_ptr<tw::TUpdateForm> Open(const std::string& host) {
        auto form = std::make_unique<tw::TUpdateForm>(program.Dir(), host);
        form->Create(nullptr);
        return form;
    }
    void ExpectReady(const tw::TUpdateForm& f) {
        EXPECT_EQ(f.Text(), "Update");
        EXPECT_EQ(f.lblUpdate->Caption(), kReady);
        EXPECT_EQ(f.btnUpdate->Caption(), "Update");
        EXPECT_TRUE(f.btnUpdate->Enabled());
        EXPECT_TRUE(f.btnCancel->Enabled());
        EXPECT_TRUE(f.btnFromFile->Enabled());
        // The expected state of Undo is read from the folder at the moment of the check, so the
        // same helper serves with and without a kept pair.
        EXPECT_EQ(f.btnUndo->Enabled(), tw::HasPreviousReference(program.Dir()));
    }
};

// Three failures at different depths: no connection, an HTTP error, and a body that stops early.
// Each must end in one warning and a dialog that can try again.
TEST_F(UpdateFormTest, FailureLeavesTheDialogReadyAndTheFileAsItWas) {
    WriteFile(program.Path("Reference.dat"), "old");
    const std::string plain = "[Files]\r\nnew.exe=New pest\r\n";
    const std::string data = Enciphered(plain, tw::DatabaseKey());
    LocalHttpServer missing({{"/updates/spyware/reference.dat", Http("404 Not Found", Length(9), "not found")}});
    // The length promises one byte more than the body holds, so the transfer ends short. The
    // signature is not a genuine one either, yet CutOff is expected: the incomplete download is
    // what gets reported, not the bad signature.
    LocalHttpServer cut({{"/updates/spyware/reference.dat.sig", Http("200 OK", Length(3), "sig")},
                         {"/updates/spyware/reference.dat", Http("200 OK", Length(data.size() + 1), data)}});
    struct Case {
        std::string host;
        tw::TUpdateOutcome outcome;
    };
    // A refused connection and a 404 share the outcome Unreachable; only the reply that began and
    // broke off is told apart.
    const Case cases[] = {
        {"127.0.0.1:1", tw::TUpdateOutcome::Unreachable},
        {missing.Host(), tw::TUpdateOutcome::Unreachable},
        {cut.Host(), tw::TUpdateOutcome::CutOff},
    };
    for (const Case& c : cases) {
        const std::string& host = c.host;
        // The recorder lives as long as the test, so without this the second case would find two
        // boxes where one is expected.
        dialogs.boxes.clear();
        auto f = Open(host);
        ExpectReady(*f);
        f->btnUpdate->Click();
        // Fatal, unlike the checks around it, because the next lines index boxes[0].
        ASSERT_EQ(dialogs.boxes.size(), 1u) << host;
        // The dialog's own words, then why.
        EXPECT_EQ(dialogs.boxes[0].text,
                  "The reference data file has NOT been updated. Unable to download updated "
                  "reference file.\n\n" +
                      std::string(tw::OutcomeText(c.outcome)));
        EXPECT_EQ(dialogs.boxes[0].caption, "Warning");
        EXPECT_TRUE(dialogs.boxes[0].flags & MB_ICONWARNING);
        ExpectReady(*f);
        EXPECT_EQ(ReadFile(program.Path("Reference.dat")), "old") << host;
    }
}

TEST_F(UpdateFormTest, SuccessEndsOnFinish) {
    const std::string plain = "[Files]\r\nnew.exe=New pest\r\n";
    const std::string data = Enciphered(plain, tw::DatabaseKey());
    // Here the promised length equals the body, and the signature is made over the enciphered
    // bytes, which are also the bytes expected on disk afterwards.
    LocalHttpServer server({{"/updates/spyware/reference.dat", Http("200 OK", Length(data.size()), data)},
                            {"/updates/spyware/reference.dat.sig",
                             Http("200 OK", Length(SignatureOf(data).size()), SignatureOf(data))}});
    auto f = Open(server.Host());
    EXPECT_EQ(f->SourceUrl(), "http://" + server.Host() + "/updates/spyware/reference.dat");

    f->btnUpdate->Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kDone);
    EXPECT_EQ(dialogs.boxes[0].caption, "Update Complete");
    EXPECT_TRUE(dialogs.boxes[0].flags & MB_ICONINFORMATION);
    EXPECT_EQ(f->lblUpdate->Caption(), kDone);
    EXPECT_EQ(f->btnUpdate->Caption(), "Finish");
    EXPECT_TRUE(f->btnUpdate->Enabled());
    EXPECT_FALSE(f->btnCancel->Enabled());
    EXPECT_EQ(ReadFile(program.Path("Reference.dat")), data);
    EXPECT_EQ(ReadFile(program.Path("Reference.dat.sig")), SignatureOf(data));
    EXPECT_FALSE(f->btnFromFile->Enabled());
    EXPECT_FALSE(f->btnUndo->Enabled());

    // Finish closes the dialog without a second download.
    tw::Application().OnModalShow = [&](tw::TForm&) { f->btnUpdate->Click(); };
    // The hook clicks Finish as the dialog comes up. That ShowModal returns shows that the click
    // closed it, and the box count still at one shows that no second verdict was given.
    f->ShowModal();
    EXPECT_EQ(dialogs.boxes.size(), 1u);

    // A new opening shows the first texts again.
    ExpectReady(*Open(server.Host()));
}

// A server that sends a byte a second would hold the dialog for its whole
// deadline; the user closes it instead, by the close box or by Cancel,
// which stays enabled through the download (it was once greyed out then),
// and it goes at once, the old file as it was, the connection given up.
TEST_F(UpdateFormTest, ClosingDuringASlowDownloadCancelsIt) {
    const std::string plain = "[Files]\r\nnew.exe=New pest\r\n";
    const std::string data = Enciphered(plain, tw::DatabaseKey());
    const std::string signature = Http("200 OK", Length(3), "sig");
    struct Case {
        const char* name;
        // Both ways post their message instead of sending it: they run on the user thread, which
        // must not wait for the dialog, and the message is only acted on if the dialog handles its
        // queue while it downloads.
        void (*close)(const tw::TUpdateForm& f);
    };
    const Case cases[] = {
        {"the close box", [](const tw::TUpdateForm& f) { PostMessageA(f.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Cancel", [](const tw::TUpdateForm& f) { PostMessageA(f.btnCancel->Handle(), BM_CLICK, 0, 0); }},
    };
    for (const Case& c : cases) {
        WriteFile(program.Path("Reference.dat"), "old");
        // Made anew for each case, so that BytesSent and Abandoned count from zero. Only the
        // database reply is slowed; the signature comes at full speed.
        LocalHttpServer server({{"/updates/spyware/reference.dat",
                                 Reply(Http("200 OK", Length(data.size()), data), Reply::Ending::Close, 1000)},
                                {"/updates/spyware/reference.dat.sig", signature}});
        dialogs.boxes.clear();
        auto f = Open(server.Host());

        // Filled in by the user thread and checked on the main thread after the join.
        std::atomic<bool> responsive{false}, cancelEnabled{false}, othersDisabled{false};
        std::thread user([&] {
            // The count covers both replies, so anything beyond the signature reply's size means
            // that the database has begun to arrive. Should that never happen, responsive stays
            // false, but the dialog is still closed below and the test fails instead of hanging.
            const bool downloading = WaitUntil([&] { return server.BytesSent() >= signature.size() + 2; });
            DWORD_PTR answer = 0;
            // WM_NULL does nothing in itself, but sent from another thread it is answered only
            // when the dialog's thread handles messages, here within two seconds.
            responsive =
                downloading && SendMessageTimeoutA(f->Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer) != 0;
            cancelEnabled = IsWindowEnabled(f->btnCancel->Handle()) != FALSE;
            othersDisabled = !IsWindowEnabled(f->btnUpdate->Handle()) && !IsWindowEnabled(f->btnFromFile->Handle());
            // Last, because the button states above have to be read while the download is still
            // running.
            c.close(*f);
        });
        tw::Application().OnModalShow = [&](tw::TForm&) { f->btnUpdate->Click(); };
        // The user thread is already waiting at this point, since this call blocks until the
        // dialog closes; the hook starts the download from inside it.
        f->ShowModal();  // returns: the dialog closed
        // Joined before the results are read and before f and server, which the thread uses by
        // reference, are destroyed.
        user.join();

        EXPECT_TRUE(responsive) << c.name << ": the dialog did not answer while it downloaded";
        EXPECT_TRUE(cancelEnabled) << c.name << ": Cancel was disabled during the download";
        EXPECT_TRUE(othersDisabled) << c.name << ": another update could be started during the download";
        EXPECT_TRUE(dialogs.boxes.empty()) << c.name << ": a closed dialog shows no verdict";
        // Closed with the body still coming: closing did not wait for it.
        EXPECT_LT(server.BytesSent(), signature.size() + Http("200 OK", Length(data.size()), data).size())
            << c.name;
        // Polled, as the server may notice the dropped connection only some time after the dialog
        // has gone.
        EXPECT_TRUE(WaitUntil([&] { return server.Abandoned() == 1; }))
            << c.name << ": the download still holds its connection";
        EXPECT_EQ(ReadFile(program.Path("Reference.dat")), "old") << c.name;
        // The one entry is Reference.dat itself.
        EXPECT_EQ(Entries(program), 1u) << c.name << ": a temporary file was left";
    }
}

// For a machine without a network: a file the user picks, with its
// signature beside it, checked as a download is, and taken only when it is
// newer than the database in use.
TEST_F(UpdateFormTest, FromAFileOnlyWhenSignedAndNewer) {
    // The three databases are told apart by number, 9, 10 and 11; the messages expected below give
    // 9 and 10 the same release date, so the number alone decides which is older.
    const std::string inUse = Enciphered(VersionSection(10) + "[Files]\r\nold.exe=In use\r\n", tw::DatabaseKey());
    const std::string data = Enciphered(VersionSection(11) + "[Files]\r\nfile.exe=From a file\r\n", tw::DatabaseKey());
    const std::string older = Enciphered(VersionSection(9) + "[Files]\r\nolder.exe=Older\r\n", tw::DatabaseKey());
    TempDir source;
    // Writes a database and, beside it under the same name plus ".sig", its signature; an empty
    // signature writes no such file.
    const auto place = [&](const char* name, const std::string& database, const std::string& signature) {
        WriteFile(source.Path(name), database);
        if (!signature.empty()) WriteFile(source.Path(std::string(name) + ".sig"), signature);
    };
    place("genuine.dat", data, SignatureOf(data));
    place("unsigned.dat", data, "");
    // A sound signature made with a key the program does not know, so it is the key that is
    // refused and not damaged data.
    place("stranger.dat", data, SignatureOf(data, kUnknownKey));
    place("older.dat", older, SignatureOf(older));
    place("in-use.dat", inUse, SignatureOf(inUse));
    const std::string dec1 = tw::ReleaseDateText({2026, 12, 1});
    const std::string notUpdated = "The reference data file has NOT been updated.\n\n";
    // genuine.dat has to stay last: it replaces the pair in force, while the cases before it
    // expect version 10 to be in place still.
    struct Case {
        const char* name;
        tw::TUpdateOutcome outcome;
        std::string says;
    } cases[] = {
        {"unsigned.dat", tw::TUpdateOutcome::NoSource, notUpdated + tw::OutcomeText(tw::TUpdateOutcome::NoSource)},
        {"stranger.dat", tw::TUpdateOutcome::NotSigned, notUpdated + tw::OutcomeText(tw::TUpdateOutcome::NotSigned)},
        {"older.dat", tw::TUpdateOutcome::NotNewer,
         notUpdated + "The new database (version 9, released " + dec1 + ") is older than the one in use (version 10, "
                      "released " + dec1 + "), and it was not installed."},
        {"in-use.dat", tw::TUpdateOutcome::AlreadyInUse,
         "The database offered is already the one in use (version 10, released " + dec1 + "). Nothing was changed."},
        {"genuine.dat", tw::TUpdateOutcome::Installed, kDone},
    };
    ASSERT_TRUE(tw::InstallReferencePair(program.Dir(), inUse, SignatureOf(inUse)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        // Nothing is served at this address, so the genuine case can only succeed from the file.
        auto f = Open("127.0.0.1:1");
        dialogs.openFile = [&] { return std::optional<std::string>(source.Path(c.name)); };
        f->btnFromFile->Click();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.says);
        if (c.outcome == tw::TUpdateOutcome::Installed) {
            EXPECT_EQ(f->btnUpdate->Caption(), "Finish");
            EXPECT_EQ(ReadFile(program.Path("Reference.dat")), data);
            EXPECT_EQ(ReadFile(program.Path("Reference.dat.sig")), SignatureOf(data));
        } else {
            // The database in use is no failure: said, not warned of.
            EXPECT_EQ(dialogs.boxes[0].caption, c.outcome == tw::TUpdateOutcome::AlreadyInUse ? "Update" : "Warning");
            EXPECT_TRUE(dialogs.boxes[0].flags &
                        (c.outcome == tw::TUpdateOutcome::AlreadyInUse ? MB_ICONINFORMATION : MB_ICONWARNING));
            ExpectReady(*f);
            EXPECT_EQ(ReadFile(program.Path("Reference.dat")), inUse);
            EXPECT_EQ(ReadFile(program.Path("Reference.dat.sig")), SignatureOf(inUse));
        }
    }
    // Cancelled: nothing happens.
    dialogs.boxes.clear();
    // With no function set the recorder reports the Open box as cancelled. This also drops the
    // last lambda, which refers to a loop variable that is gone.
    dialogs.openFile = nullptr;
    Open("127.0.0.1:1")->btnFromFile->Click();
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The way back: the pair an update replaced, put back after a question
// that names both, checked again; the pair in force is kept in its turn.
// It is the one way to an older database.
TEST_F(UpdateFormTest, UndoUpdatePutsBackTheReplacedPair) {
    const std::string first =
        Enciphered(VersionSection(1, "2026-11-01") + "[Files]\r\nfirst.exe=First\r\n", tw::DatabaseKey());
    const std::string second =
        Enciphered(VersionSection(2, "2026-12-01") + "[Files]\r\nsecond.exe=Second\r\n", tw::DatabaseKey());
    // The first install replaces nothing, so nothing is kept and Undo stays disabled. The second
    // one, below, keeps version 1 as the previous pair.
    ASSERT_TRUE(tw::InstallReferencePair(program.Dir(), first, SignatureOf(first)));
    EXPECT_FALSE(Open("127.0.0.1:1")->btnUndo->Enabled()) << "nothing kept yet";
    ASSERT_TRUE(tw::InstallReferencePair(program.Dir(), second, SignatureOf(second)));

    auto f = Open("127.0.0.1:1");
    ASSERT_TRUE(f->btnUndo->Enabled());
    dialogs.answers = {IDNO};
    f->btnUndo->Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Update");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Go back to the reference data file in use before the last update?\n\nIn use now: version 2, released " +
                  tw::ReleaseDateText({2026, 12, 1}) + ".\nBefore the last update: version 1, released " +
                  tw::ReleaseDateText({2026, 11, 1}) + ".");
    EXPECT_TRUE(dialogs.boxes[0].flags & MB_ICONQUESTION);
    EXPECT_EQ(ReadFile(program.Path("Reference.dat")), second) << "No keeps the pair in force";

    dialogs.boxes.clear();
    // One answer is enough for two boxes: the question takes IDYES, and the closing notice finds
    // the script empty and gets IDNO, which changes nothing.
    dialogs.answers = {IDYES};
    f->btnUndo->Click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].caption, "Update Complete");
    EXPECT_EQ(f->btnUpdate->Caption(), "Finish");
    EXPECT_EQ(ReadFile(program.Path("Reference.dat")), first);
    EXPECT_EQ(ReadFile(program.Path("Reference.dat.sig")), SignatureOf(first));
    // The two pairs have changed places, so the way back can itself be undone.
    EXPECT_EQ(ReadFile(program.Path("Reference.dat.previous")), second);

    // A kept pair that no longer verifies is not put back.
    WriteFile(program.Path("Reference.dat.previous"), second + "x");
    dialogs.boxes.clear();
    dialogs.answers = {IDYES};
    // A new dialog, since the one before has finished and offers only Finish. The altered database
    // no longer matches its kept signature; the question is still asked, and the refusal follows
    // as the second box.
    auto again = Open("127.0.0.1:1");
    again->btnUndo->Click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "The reference data file has NOT been updated.\n\n" +
                                         std::string(tw::OutcomeText(tw::TUpdateOutcome::NotSigned)));
    EXPECT_EQ(ReadFile(program.Path("Reference.dat")), first);
}

TEST_F(UpdateFormTest, CancelCloses) {
    auto f = Open("127.0.0.1:1");
    // Cancel with no download running. If it did not close the dialog, ShowModal would not return.
    tw::Application().OnModalShow = [&](tw::TForm&) { f->btnCancel->Click(); };
    f->ShowModal();  // returns: the dialog closed
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace twtest
