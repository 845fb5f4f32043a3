// The browse-mode tabs with their headers, the web panel in the viewer, and a later start's
// parameters arriving in the running window.

#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/program_test.h"
#include "components/ext_page_control.h"
#include "components/one_instance.h"
#include "components/shell_tree.h"
#include "components/show_html.h"
#include "components/x_header_panel.h"
#include "framework/comctrls.h"
#include "framework/html_view.h"
#include "framework/mime_database.h"
#include "framework/std_controls.h"
#include "imaging/img_view.h"

namespace {

class ModeTabsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Web/";
        ASSERT_TRUE(ForceDirectories(folder_));
        std::ofstream(folder_ + "page.html") << "<html><body><h1>Harbour</h1></body></html>";
        // A compound document (a word processor's): its signature and an empty header sector.
        std::ofstream(folder_ + "letter.doc", std::ios::binary)
            << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
        RunOnce();
        Store(MainSettingsKey, {{"OfficeFormat", "*.html;*.doc;#3#3#0#"}});
    }
    void StartIn() { StartListing(folder_); }
    std::string folder_;
};

TEST_F(ModeTabsTest, TheTabsStandLeftAndTheHeadersFollowTheMode) {
    StartIn();
    TExtPageControl* pc = frmMain->pgcModes;
    EXPECT_EQ(pc->GetTabPosition(), tabPosLeft);
    EXPECT_EQ(pc->GetActivePage(), frmMain->tabFolders);
    EXPECT_FALSE(frmMain->tabDatabase->GetTabVisible());
    TRect r;
    pc->GetTabRect(frmMain->tabFolders->GetTabIndex(), r);
    EXPECT_EQ(r.Height(), 60);  // with captions (the default)
    EXPECT_EQ(r.Width(), 70);
    EXPECT_EQ(pc->GetUpdateCount(), 0);
    EXPECT_NE(frmMain->hdrFolders->GetTitle().find("Web"), std::string::npos) << frmMain->hdrFolders->GetTitle();
    EXPECT_EQ(frmMain->hdrFolders->GetIgnoreTabs(), "tabDatabase");

    // Collapsed, the folders header hides the tabs but the database page's stays as it is.
    frmMain->hdrFolders->SetCollapsed(true);
    EXPECT_FALSE(frmMain->tabBookmarks->GetTabVisible());
    EXPECT_FALSE(frmMain->tabDatabase->GetTabVisible());
    EXPECT_LT(pc->GetHeight(), 216);

    // Entering bookmarks mode opens the folders header again and names the list.
    frmMain->SetTabToMode(4);
    Settle();
    EXPECT_EQ(frmMain->Mode, 4);
    EXPECT_FALSE(frmMain->hdrFolders->GetCollapsed());
    EXPECT_TRUE(frmMain->tabBookmarks->GetTabVisible());
    // (Shortened as a text when the bold title is wider than the header.)
    EXPECT_EQ(frmMain->hdrBookmarks->GetTitle().rfind("  Bookmarks in Default", 0), 0u)
        << frmMain->hdrBookmarks->GetTitle();
    // A click on the folders tab enters folders mode through the page control's event.
    pc->GetTabRect(frmMain->tabFolders->GetTabIndex(), r);
    uitest::Click(pc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Settle();
    EXPECT_EQ(frmMain->Mode, 3);
}

TEST_F(ModeTabsTest, WebPagesShowInTheWebPanelAndOtherDocumentsFail) {
    StartIn();
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "page.html", lhDirect));
    EXPECT_EQ(frmMain->DisplayMode(), 4);
    EXPECT_TRUE(frmMain->ShowWeb->GetVisible());
    EXPECT_FALSE(frmMain->imgimage->GetVisible());
    EXPECT_NE(frmMain->ShowWeb->GetBrowser()->GetDocumentText().find("Harbour"), std::string::npos);
    EXPECT_EQ(frmMain->ShowWeb->GetDocumentType(), MimeTypeOfFile(folder_ + "page.html").Comment);

    frmMain->LoadFile(folder_ + "letter.doc", lhDirect);  // the load runs; the display fails
    EXPECT_TRUE(frmMain->State.LastLoadFailed);
    EXPECT_EQ(frmMain->lblfile->GetCaption(), "  Error encountered whilst loading this file.");
}

TEST_F(ModeTabsTest, ALaterStartsFileShowsInTheRunningWindow) {
    StartIn();
    EXPECT_TRUE(frmMain->OneInstance1->IsFirstInstance());
    TStringList params;
    params.Add(folder_ + "page.html");
    frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
    Settle();
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "page.html");
    EXPECT_EQ(frmMain->DisplayMode(), 4);
    // A missing file, or none, is ignored.
    params.Clear();
    params.Add(folder_ + "gone.html");
    frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
    params.Clear();
    frmMain->OneInstance1InstanceStarted(frmMain->OneInstance1, &params);
    Settle();
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder_ + "page.html");
    EXPECT_TRUE(dialogs_.Requests().empty());
}

}  // namespace
