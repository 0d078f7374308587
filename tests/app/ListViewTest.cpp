// A list that keeps its own rows, and the same list where the common
// controls are too old for that and hold real rows: both read, select,
// find and draw the same. The rows are read back through the control's
// own messages, as the system draws them, not only through the list.
#include "UiTestSupport.h"

#include "sys/OptionalEntry.h"

#include <commctrl.h>

namespace twtest {
namespace {

class ListViewTest : public UiTest {
protected:
    void TearDown() override {
        tw::PretendOldestSystem(false);
        UiTest::TearDown();
    }
    // The text the control itself gives for a cell, in wide characters.
    static std::wstring ControlText(HWND list, int row, int column) {
        wchar_t buf[256] = L"";
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return buf;
    }
};

TEST_F(ListViewTest, KeptRowsAndRealRowsReadSelectAndFindAlike) {
    CopySampleDatabase();
    const std::wstring cyrillic = L"\u0416\u0443\u043a.exe";
    for (const bool oldest : {false, true}) {
        SCOPED_TRACE(oldest ? "real rows (old common controls)" : "kept rows");
        tw::PretendOldestSystem(oldest);
        tw::TMainForm form(Options());
        form.Create();
        tw::PretendOldestSystem(false);
        // The page's list, its owner's answers taken off: these rows are
        // the test's, not held objects.
        tw::TListView& list = *form.QuarantinePage->Quarantine;
        list.OnSelect = nullptr;
        list.OnClick = nullptr;
        ASSERT_EQ(list.KeepsRows(), !oldest);
        list.Clear();

        list.AddRowSorted("delta.exe", {"Type d", "C:\\d"}, 40);
        list.AddRowSorted("beta.dll", {"Type b", "C:\\b"}, 20);
        list.AddRowSorted(tw::PathOfWide(cyrillic.c_str()), {"Type z", "C:\\z"}, 90);
        list.Select(1);  // delta.exe
        // Rows in before and after the selected one: it stays selected
        // and focused as it moves.
        list.AddRowSorted("alpha.exe", {"Type a", "C:\\a"}, 10);
        list.AddRowSorted("gamma.exe", {"Type g", "C:\\g"}, 30);
        ASSERT_EQ(list.Count(), 5);
        const char* const order[] = {"alpha.exe", "beta.dll", "delta.exe", "gamma.exe"};
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(list.ItemText(row, 0), order[row]);
            EXPECT_EQ(ControlText(list.Handle(), row, 0), std::wstring(order[row], order[row] + strlen(order[row])));
        }
        EXPECT_EQ(ControlText(list.Handle(), 4, 0), cyrillic) << "a name outside the code page drawn whole";
        EXPECT_EQ(ControlText(list.Handle(), 2, 2), L"C:\\d");
        EXPECT_EQ(list.Selected(), 2);
        EXPECT_EQ(ListView_GetNextItem(list.Handle(), -1, LVNI_FOCUSED), 2);
        EXPECT_EQ(list.ItemData(2), 40);

        list.DeleteRow(0);
        EXPECT_EQ(list.Selected(), 1);
        EXPECT_EQ(list.ItemText(1, 0), "delta.exe");
        list.SetItemText(1, 1, "Known pest");
        EXPECT_EQ(ControlText(list.Handle(), 1, 1), L"Known pest");
        EXPECT_EQ(list.RowTip(1).find("Known pest") != std::string::npos, true);

        // What a user types finds the row whose name begins with it.
        LVFINDINFOA find{};
        find.flags = LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP;
        find.psz = "GAM";
        EXPECT_EQ(ListView_FindItem(list.Handle(), -1, &find), 2);
        find.psz = "be";
        EXPECT_EQ(ListView_FindItem(list.Handle(), 2, &find), 0) << "from the row after, round to the top";
        find.psz = "omega";
        EXPECT_EQ(ListView_FindItem(list.Handle(), -1, &find), -1);

        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(ListView_GetItemCount(list.Handle()), 0);
        EXPECT_EQ(list.Selected(), -1);
    }
}

}  // namespace
}  // namespace twtest
