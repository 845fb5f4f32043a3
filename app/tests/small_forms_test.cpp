// The tip of the day (its numbering rules, the tips file read as Python's configparser reads it,
// the arrows and the start-up switch), the getting-started form (window keys, help, web link and
// its switch), the about box and the splash; then the real program: a fresh start shows both
// start-up forms and the Help menu's rows open what they name.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "dialogs/maker_links.h"
#include "app/tests/program_test.h"
#include "dialogs/about_box.h"
#include "dialogs/getting_started.h"
#include "dialogs/quick_tips.h"
#include "dialogs/small_forms_window.h"
#include "dialogs/splash.h"
#include "framework/actions.h"
#include "framework/edit_controls.h"
#include "framework/math_utils.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"

namespace {

using testtools::RunTool;

// The three helpers are checked on fixed tables. A count text that is not a positive whole number
// once trimmed keeps Previous: "", "many", "0" and "-4" all do, while " 12 " gives 12.
TEST(TipRules, CountFirstTipAndWrapping) {
    const struct {
        const char* Text;
        Integer Previous, Count;
    } counts[] = {{"5", 130, 5}, {"1", 130, 1}, {"", 130, 130}, {"many", 7, 7}, {"0", 130, 130}, {"-4", 9, 9},
                  {" 12 ", 130, 12}};
    // The streamed text is shown in quotes so that a failing case reveals its spaces or empty
    // text.
    for (const auto& c : counts) EXPECT_EQ(TipCountFromText(c.Text, c.Previous), c.Count) << '"' << c.Text << '"';

    // In these cases the first number is the second argument plus one: (5, 3) gives 4, whatever
    // the count.
    EXPECT_EQ(FirstTipNumber(5, 0), 1);
    EXPECT_EQ(FirstTipNumber(5, 3), 4);
    EXPECT_EQ(FirstTipNumber(1, 0), 1);

    const struct {
        Integer Number, Delta, Count, Next;
    } steps[] = {{1, -1, 5, 5}, {5, 1, 5, 1}, {3, 1, 5, 4}, {3, -1, 5, 2}, {1, -1, 1, 1}, {1, 1, 1, 1},
                 {129, 1, 130, 130}, {130, 1, 130, 1}};
    // Stepping wraps in both directions. From 1 with -1 the number goes to Count (5), and from
    // Count with +1 it goes to 1. With a count of 1 both directions stay on 1.
    for (const auto& s : steps)
        EXPECT_EQ(StepTipNumber(s.Number, s.Delta, s.Count), s.Next) << s.Number << " " << s.Delta << " " << s.Count;
}

// The dialogs alone, on a program folder of their own and a recording window record.
class SmallFormsTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        uitest::Start();
        owner_ = new TComponent(nullptr);
        // QuickTipsReseed and QuickTipCount are globals the tests change, so they are saved here
        // and restored in TearDown.
        savedReseed_ = QuickTipsReseed;
        savedCount_ = QuickTipCount;
        // Reseeding sets RandSeed from seed_, so a test picks which random first tip a new form
        // shows.
        QuickTipsReseed = [this] { RandSeed = seed_; };
        TSmallFormsWindow& w = SmallFormsWindow();
        // The window record is saved and replaced by an empty one. Only the hooks set below then
        // exist, and each one appends a line to calls_ instead of acting.
        saved_ = w;
        w = TSmallFormsWindow{};
        // The forms look for lmtips.ini in this folder, which is where WriteTips writes it.
        w.ProgramFolder = [this] { return dir_; };
        w.TipsOnStart = [this] { return tipsOnStart_; };
        w.SetTipsOnStart = [this](bool On) { calls_.push_back(std::string("TipsOnStart=") + (On ? "1" : "0")); };
        w.SetGetStarted = [this](bool On) { calls_.push_back(std::string("GetStarted=") + (On ? "1" : "0")); };
        w.ShowHelp = [this](Integer Context) { calls_.push_back("help " + IntToStr(Context)); };
        w.HelpContents = [this] { calls_.push_back("contents"); };
        w.LaunchBrowser = [this](const std::string& Address) { calls_.push_back("browse " + Address); };
        w.CloseAllSecondaryWindows = [this] { calls_.push_back("close all"); };
        w.ShowMainWindow = [this] { calls_.push_back("main window"); };
        w.NextWindow = [this] { calls_.push_back("next window"); };
    }
    void TearDown() override {
        // Pending events run first, so forms that free themselves on closing are gone before
        // owner_ frees the rest.
        uitest::ProcessEvents();
        owner_->Free();
        SmallFormsWindow() = saved_;
        QuickTipsReseed = savedReseed_;
        QuickTipCount = savedCount_;
        ScratchFolderTest::TearDown();
    }
    // A tips file of Tips tips ("Tip number n"), with Number when it is not empty.
    void WriteTips(int Tips, const std::string& Number) {
        // The file starts with a [Tips] section and holds lines of the form Tip_i=Tip number i.
        std::ofstream out(dir_ + "lmtips.ini");
        out << "[Tips]\n";
        // An empty Number leaves the count line out, which lets a test check a file without a
        // count.
        if (!Number.empty()) out << "Number=" << Number << "\n";
        for (int i = 1; i <= Tips; ++i) out << "Tip_" << i << "=Tip number " << i << "\n";
    }
    // A shown tips form (freed by the test's end when it did not close).
    TdlgQuickTips* ShowTips() {
        auto* tips = new TdlgQuickTips(owner_);
        uitest::ShowForm(tips);
        return tips;
    }
    // The number of the tip on show is kept in the memo's Tag.
    static Integer Shown(TdlgQuickTips* Tips) { return Tips->edttips->GetTag(); }

    // seed_ is read by the reseed hook each time a tips form picks its first tip.
    LongWord seed_ = 1;
    // tipsOnStart_ is returned by the TipsOnStart hook and sets the start-up box's initial check.
    bool tipsOnStart_ = true;
    std::vector<std::string> calls_;
    // Owns the forms that did not free themselves.
    TComponent* owner_ = nullptr;
    TSmallFormsWindow saved_;
    std::function<void()> savedReseed_;
    // 130 is the count a run starts with before any tips file sets another.
    Integer savedCount_ = 130;
};

TEST_F(SmallFormsTest, FiveTipsStartBelowTheCountAndTheArrowsWrap) {
    WriteTips(5, "5");
    std::set<Integer> first;
    // With 40 different seeds the first numbers must be exactly 1 to 4. So tip 5, the count, is
    // never shown first.
    for (LongWord i = 1; i <= 40; ++i) {
        seed_ = i * 2654435761u;
        TdlgQuickTips* tips = ShowTips();
        first.insert(Shown(tips));
        tips->Free();
    }
    EXPECT_EQ(first, (std::set<Integer>{1, 2, 3, 4}));
    // The form takes its count from the file's Number.
    EXPECT_EQ(QuickTipCount, 5);

    TdlgQuickTips* tips = ShowTips();
    // The Tag is set and showtip called so the arrows start from a known tip, 1.
    tips->edttips->SetTag(1);
    tips->showtip();
    // Up from 1 wraps to 5, and the caption and memo text follow the new number.
    uitest::Click(tips->btnup, 5, 5);
    EXPECT_EQ(tips->GetCaption(), "Tip of the Day #5");
    EXPECT_EQ(Trim(tips->edttips->GetLines()->GetText()), "Tip number 5");
    // Down from 5 wraps back to 1.
    uitest::Click(tips->btndown, 5, 5);
    EXPECT_EQ(tips->GetCaption(), "Tip of the Day #1");
    EXPECT_EQ(Trim(tips->edttips->GetLines()->GetText()), "Tip number 1");
}

TEST_F(SmallFormsTest, OneTipStaysAndAMissingNumberKeepsTheCount) {
    WriteTips(1, "1");
    TdlgQuickTips* tips = ShowTips();
    EXPECT_EQ(Shown(tips), 1);
    uitest::Click(tips->btnup, 5, 5);
    EXPECT_EQ(Shown(tips), 1);
    uitest::Click(tips->btndown, 5, 5);
    EXPECT_EQ(Shown(tips), 1);
    EXPECT_EQ(tips->GetCaption(), "Tip of the Day #1");
    tips->Free();

    // Without "Number" (and with one below 1) the count stays: 130 at the start of a run.
    for (const char* number : {"", "0"}) {
        // The first part set the count to 1, so it is reset to 130, the value a fresh run has.
        QuickTipCount = 130;
        WriteTips(3, number);
        std::set<Integer> first;
        for (LongWord i = 1; i <= 60; ++i) {
            seed_ = i * 2654435761u;
            tips = ShowTips();
            first.insert(Shown(tips));
            tips->Free();
        }
        // The first numbers stay within 1 to 129 but go past 3. So the old count of 130 held, not
        // the three tips written in the file.
        EXPECT_GE(*first.begin(), 1) << number;
        EXPECT_LE(*first.rbegin(), 129) << number;
        EXPECT_GT(*first.rbegin(), 3) << number;
        tips = ShowTips();
        // Stepping down from 129 reaches 130. The file has no tip 130, so the memo begins with the
        // fallback text.
        tips->edttips->SetTag(129);
        uitest::Click(tips->btndown, 5, 5);
        EXPECT_EQ(tips->GetCaption(), "Tip of the Day #130");
        EXPECT_EQ(tips->edttips->GetLines()->GetText().find("Hmmm, no more tips.."), 0u);
        // Down from 130, the count, wraps to 1.
        uitest::Click(tips->btndown, 5, 5);
        EXPECT_EQ(Shown(tips), 1);
        tips->Free();
    }
}

TEST_F(SmallFormsTest, ClosingWritesTheStartUpSwitch) {
    WriteTips(2, "2");
    TdlgQuickTips* tips = ShowTips();
    // The box starts from the TipsOnStart hook, which returns true here.
    EXPECT_TRUE(tips->chkquicktips->GetChecked());
    uitest::Click(tips->chkquicktips, 5, 5);
    // Clearing the box and then closing through BitBtn1 must write the switch exactly once, as 0.
    // The event pass lets the close finish first.
    uitest::Click(tips->BitBtn1, 5, 5);
    uitest::ProcessEvents();
    EXPECT_EQ(calls_, (std::vector<std::string>{"TipsOnStart=0"}));
    // The form freed itself.
    EXPECT_EQ(owner_->GetComponentCount(), 0);

    // Without a tips file every tip is missing.
    DeleteFile(dir_ + "lmtips.ini");
    // With the hook now returning false, a new form shows the box unchecked.
    tipsOnStart_ = false;
    tips = ShowTips();
    EXPECT_FALSE(tips->chkquicktips->GetChecked());
    EXPECT_EQ(Trim(tips->edttips->GetLines()->GetText()), "Hmmm, no more tips..");
}

// Our reading of a tips file against Python's configparser reading of the same file: the shipped
// tips and a file with the spellings an INI file allows.
TEST_F(SmallFormsTest, TipsReadAsConfigparserReadsThem) {
    // The test is skipped rather than failed where python3 or its configparser cannot be run.
    if (RunTool("python3 -c 'import configparser' 2>&1").Status != 0) GTEST_SKIP() << "python3 is missing";
    // The variable gives the source tree that holds the shipped lmtips.ini.
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    {
        std::ofstream out(dir_ + "odd.ini");
        // This file has a comment line, spaces around the sign, a sign and a "%" and ";" inside
        // values, and Tip_5 in another section. It repeats [Tips] and sets Number to 6, so Tip_5
        // and Tip_6 are missing from Tips.
        out << "; the tips\n[Tips]\nNumber = 6\nTip_1=plain\nTip_2 = spaced around the sign  \n"
               "Tip_3=a = sign inside\nTip_4=50% of ; this\n[Other]\nTip_5=in another section\n[Tips]\n";
    }
    for (const std::string& file : {std::string(source) + "/app/data/lmtips.ini", dir_ + "odd.ini"}) {
        // The script prints the count and then each tip, or an empty line for a missing one.
        // RawConfigParser does no interpolation, strict=False accepts the repeated section, and no
        // inline comment prefixes keeps "; this" inside the value.
        const std::string script =
            "import configparser,sys\n"
            "c=configparser.RawConfigParser(strict=False,inline_comment_prefixes=None)\n"
            "c.read(sys.argv[1],encoding='utf-8')\n"
            "n=c.getint('Tips','Number')\n"
            "print(n)\n"
            "for i in range(1,n+1): print(c.get('Tips','Tip_%d'%i,fallback=''))\n";
        std::ofstream(dir_ + "read.py") << script;
        const auto run = RunTool("python3 '" + dir_ + "read.py' '" + file + "'");
        ASSERT_EQ(run.Status, 0) << file;
        std::istringstream lines(run.Output);
        std::string line;
        std::getline(lines, line);
        // A Previous of -1 makes an unreadable count come back as -1, which the next assertion
        // rejects.
        const Integer count = TipCountFromText(line, -1);
        ASSERT_GT(count, 0) << file;
        for (Integer i = 1; i <= count; ++i) {
            std::getline(lines, line);
            // An empty line from Python stands for a missing tip, so our reader must give the
            // fallback text for it.
            const std::string expected = line.empty() ? "Hmmm, no more tips.." : line;
            EXPECT_EQ(ReadTipText(file, i), expected) << file << " tip " << i;
        }
    }
}

TEST_F(SmallFormsTest, GettingStartedKeysHelpAndLinks) {
    auto* form = new Tdlggettingstarted_LM(owner_);
    uitest::ShowForm(form);
    const struct {
        Word Key;
        TShiftState Shift;
        const char* Call;
    } keys[] = {{'W', {ssCtrl, ssShift}, "close all"}, {'W', {ssCtrl}, "close all"}, {'W', {ssShift}, "main window"},
                {'W', {}, "next window"}, {'X', {ssCtrl}, nullptr}};
    // Ctrl+W, with or without Shift, closes all secondary windows. Shift+W alone shows the main
    // window, plain W goes to the next window, and Ctrl+X records nothing.
    for (const auto& k : keys) {
        calls_.clear();
        Word key = k.Key;
        form->FormKeyUp(form, key, k.Shift);
        EXPECT_EQ(calls_, k.Call ? std::vector<std::string>{k.Call} : std::vector<std::string>{}) << k.Key;
    }
    // The form previews the keys: a key released over a button reaches it.
    calls_.clear();
    uitest::KeyUp(form->chkgetstart, 'W', {ssCtrl, ssShift});
    EXPECT_EQ(calls_, (std::vector<std::string>{"close all"}));

    calls_.clear();
    // The first feature button asks for help 132 and the eleventh for help 5. The contents button
    // and Label6 both open the contents, and the toolbar button and the web-site label both browse
    // the maker page, in click order.
    uitest::Click(form->FeatureButtons[0], 5, 5);
    // The rows below are scrolled out of the form.
    form->FeatureButtons[10]->Click();
    form->btnHelpContents->Click();
    form->Label6->OnClick(form->Label6);
    form->ToolbarButtonX14->Click();
    form->lblWebSite->OnClick(form->lblWebSite);
    const std::string browse = std::string("browse ") + kMakerWebPage;
    EXPECT_EQ(calls_, (std::vector<std::string>{"help 132", "help 5", "contents", "contents", browse, browse}));

    // The switch is written at the click; the form stays open.
    calls_.clear();
    // Setting the box in code already writes GetStarted=1, so the click that follows clears it and
    // writes 0.
    form->chkgetstart->SetChecked(true);
    uitest::Click(form->chkgetstart, 5, 5);
    EXPECT_EQ(calls_, (std::vector<std::string>{"GetStarted=1", "GetStarted=0"}));
    EXPECT_TRUE(form->GetVisible());
    form->Close();
    uitest::ProcessEvents();
    // After closing and an event pass the owner holds nothing, so the form freed itself.
    EXPECT_EQ(owner_->GetComponentCount(), 0);
}

TEST_F(SmallFormsTest, AboutAndSplashShowTheVersion) {
    auto* about = new TdlgAboutBox_LM(owner_);
    // The version is filled in only when the form is shown; before that the caption holds a
    // question mark.
    EXPECT_EQ(about->lblversion->GetCaption(), "Version ?");
    uitest::ShowForm(about);
    EXPECT_EQ(about->lblversion->GetCaption(), "Version 5.001");
    EXPECT_EQ(about->lblemail->GetCaption(), kMakerMailAddress);
    about->lblCompanyClick(about->lblCompany);
    EXPECT_EQ(calls_, (std::vector<std::string>{std::string("browse ") + kMakerWebPage}));

    auto* splash = new TdlgSplash_LM(owner_);
    EXPECT_EQ(splash->lblversion->GetCaption(), "v ?");
    uitest::ShowForm(splash);
    for (TLabel* l : {splash->lblversion, splash->lblversionshadow}) EXPECT_EQ(l->GetCaption(), "v 5.001");
    for (auto [text, shadow] : {std::pair{splash->lblProduct, splash->lblProductShadow},
                                std::pair{splash->lblversion, splash->lblversionshadow},
                                std::pair{splash->lblCompany, splash->lblCompanyShadow}}) {
        // Each shadow label is grey, sits 3 pixels right of and below its text label, and repeats
        // its caption.
        EXPECT_EQ(shadow->GetFont()->GetColor(), TColor(0xA3A3A3));
        EXPECT_EQ(shadow->GetLeft(), text->GetLeft() + 3);
        EXPECT_EQ(shadow->GetTop(), text->GetTop() + 3);
        EXPECT_EQ(shadow->GetCaption(), text->GetCaption());
    }
}

// ---------------------------------------------------------------------------------------------
// The program

// The started program with xdg-open recording what it opens and the help recording its contexts.
class SmallFormsProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        bin_ = dir_ + "bin/";
        ASSERT_TRUE(ForceDirectories(bin_));
        record_ = dir_ + "record";
        std::ofstream(bin_ + "xdg-open") << "#!/bin/sh\n"
                                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$LUMORA_RECORD.tmp\"\n"
                                            "mv \"$LUMORA_RECORD.tmp\" \"$LUMORA_RECORD\"\n";
        chmod((bin_ + "xdg-open").c_str(), 0755);
        // bin_ comes first on PATH, so the program's launches find the recording script.
        env_.emplace_back("PATH", ExcludeTrailingPathDelimiter(bin_) + ":/usr/bin:/bin");
        env_.emplace_back("LUMORA_RECORD", record_);
        // The help handler is replaced in StartRecordingHelp, so the old one is kept here and put
        // back in TearDown.
        savedHelp_ = TApplication::HelpHandler;
    }
    void TearDown() override {
        TApplication::HelpHandler = savedHelp_;
        ProgramTest::TearDown();
    }
    void StartRecordingHelp() {
        Start();
        // Once the program has started, each help request records its context and reports itself
        // handled.
        TApplication::HelpHandler = [this](const std::string&, Integer Context) {
            help_.push_back(Context);
            return true;
        };
    }
    // The open forms of class T.
    template <class T>
    static std::vector<T*> Open() {
        // Only visible forms count, so a form that was closed but not yet freed is left out.
        std::vector<T*> forms;
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (auto* f = dynamic_cast<T*>(Screen->GetForm(i)); f && f->GetVisible()) forms.push_back(f);
        return forms;
    }
    // What xdg-open was given, once it was run.
    std::string Opened() {
        // The record is deleted after reading, so the next call waits for a new launch.
        EXPECT_TRUE(uitest::WaitUntil([this] { return FileExists(record_); }));
        std::string text = ReadFile(record_);
        DeleteFile(record_);
        return Trim(text);
    }
    static void ClickItem(const char* Name) {
        // The item is found by its component name on the main form and must be visible before it
        // is clicked.
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent(Name));
        ASSERT_NE(item, nullptr) << Name;
        EXPECT_TRUE(item->GetVisible()) << Name;
        item->Click();
    }

    std::string bin_, record_;
    std::vector<Integer> help_;
    std::function<bool(const std::string&, Integer)> savedHelp_;
};

TEST_F(SmallFormsProgramTest, AFreshStartShowsTheTipAndGettingStarted) {
    Start();
    Settle();
    ASSERT_EQ(Open<TdlgQuickTips>().size(), 1u);
    TdlgQuickTips* tips = Open<TdlgQuickTips>()[0];
    // The caption's number is the one kept in the memo's Tag.
    EXPECT_EQ(tips->GetCaption(), "Tip of the Day #" + IntToStr(tips->edttips->GetTag()));
    EXPECT_GE(tips->edttips->GetTag(), 1);
    ASSERT_EQ(Open<Tdlggettingstarted_LM>().size(), 1u);
    Tdlggettingstarted_LM* started = Open<Tdlggettingstarted_LM>()[0];
    EXPECT_EQ(started->GetCaption(), "Getting Started");
    EXPECT_TRUE(started->chkgetstart->GetChecked());

    // Both switches cleared: at the click for getting started, at closing for the tips.
    uitest::Click(started->chkgetstart, 5, 5);
    // The getting-started switch changes in the settings at the click itself.
    EXPECT_FALSE(frmMain->Settings.GetStarted);
    uitest::Click(tips->chkquicktips, 5, 5);
    // The tips switch still reads true after the click; it changes only when the form closes.
    EXPECT_TRUE(frmMain->Settings.TipsOnStart);
    tips->Close();
    uitest::ProcessEvents();
    EXPECT_FALSE(frmMain->Settings.TipsOnStart);
    Close();
    // Closing the program stores both switches as "False", so the restart below shows neither
    // form.
    EXPECT_EQ(Stored(MainSettingsKey, "TipsOnStart"), "False");
    EXPECT_EQ(Stored(MainSettingsKey, "GetStarted"), "False");
    Restart();
    Settle();
    EXPECT_TRUE(Open<TdlgQuickTips>().empty());
    EXPECT_TRUE(Open<Tdlggettingstarted_LM>().empty());
}

TEST_F(SmallFormsProgramTest, CtrlShiftWInGettingStartedClosesTheSecondaryWindows) {
    Start();
    Settle();
    ASSERT_EQ(Open<TdlgQuickTips>().size(), 1u);
    Tdlggettingstarted_LM* started = Open<Tdlggettingstarted_LM>().at(0);
    // The key is released over the check box, and the form's key preview still closes both
    // secondary forms while the main window stays visible.
    uitest::KeyUp(started->chkgetstart, 'W', {ssCtrl, ssShift});
    uitest::ProcessEvents();
    Settle();
    EXPECT_TRUE(Open<TdlgQuickTips>().empty());
    EXPECT_TRUE(Open<Tdlggettingstarted_LM>().empty());
    EXPECT_TRUE(frmMain->GetVisible());
}

TEST_F(SmallFormsProgramTest, TheHelpMenuRowsOpenWhatTheyName) {
    StartRecordingHelp();
    Settle();
    // The tip shown at start is closed, so that the menu row can be seen to open exactly one.
    for (TForm* f : Open<TdlgQuickTips>()) f->Close();
    uitest::ProcessEvents();

    ClickItem("mkquicktips");
    uitest::ProcessEvents();
    EXPECT_EQ(Open<TdlgQuickTips>().size(), 1u);

    // An open getting-started form comes forward; there is never a second.
    ASSERT_EQ(Open<Tdlggettingstarted_LM>().size(), 1u);
    // Running the action while a getting-started form is open still leaves a single form.
    frmMain->actGettingStarted->Execute();
    EXPECT_EQ(Open<Tdlggettingstarted_LM>().size(), 1u);
    Open<Tdlggettingstarted_LM>()[0]->Close();
    uitest::ProcessEvents();
    EXPECT_TRUE(Open<Tdlggettingstarted_LM>().empty());
    frmMain->actGettingStarted->Execute();
    EXPECT_EQ(Open<Tdlggettingstarted_LM>().size(), 1u);

    std::string version;
    // The about box is shown modally. The answer reads its version, clicks the mail label and then
    // closes it with mrOk.
    dialogs_.AnswerForm(mrOk, [&](TCustomForm* Form) {
        auto* about = dynamic_cast<TdlgAboutBox_LM*>(Form);
        ASSERT_NE(about, nullptr);
        version = about->lblversion->GetCaption();
        about->lblemailClick(about->lblemail);
    });
    ClickItem("About1");
    EXPECT_EQ(version, "Version 5.001");
    // Clicking the mail label hands a mailto address to xdg-open.
    EXPECT_EQ(Opened(), std::string("mailto:") + kMakerMailAddress);

    ClickItem("mkwebsite");
    EXPECT_EQ(Opened(), kMakerWebPage);
    ClickItem("mkkeyboard");
    // The keyboard row asks for help context 15 and nothing else.
    EXPECT_EQ(help_, (std::vector<Integer>{15}));
    // No answer is left over, so the about box was shown and answered.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

}  // namespace
