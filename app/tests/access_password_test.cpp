// The access password: the hash against a Python oracle, the prompt, the new-password dialog and
// the Security page's steps.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/access_password.h"
#include "dialogs/input.h"
#include "dialogs/new_password.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"

namespace {

// The hashes Python computes for the texts (one per line, given as hex so that any byte goes
// through the shell), in order; empty when python3 is missing.
std::vector<std::string> OracleHashes(const std::vector<std::string>& Texts) {
    // Each text goes to Python as one argument: "x" and then two hex digits per byte. The leading
    // "x" keeps an empty text as its own argument (Python drops it with a[1:]), so the output has
    // exactly one line per text.
    std::string args;
    for (const std::string& t : Texts) {
        std::string hex = "x";
        for (unsigned char c : t) {
            char b[3];
            // The byte is read as unsigned char, so 0xff prints as "ff" and not as a sign-extended
            // value. b holds the two digits and the terminating NUL.
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        args += " " + hex;
    }
    // Pascal's mod keeps the dividend's sign; a text that is not a 32-bit number hashes to 0.
    const std::string cmd =
        "python3 -c 'import sys\n"
        "def h(b):\n"
        " s=sum(c*(p+3) for p,c in enumerate(b)) & 0xFFFFFFFF\n"
        " s=s-(1<<32) if s>=1<<31 else s\n"
        " r=abs(s)%10000000*(1 if s>=0 else -1)\n"
        " try: v=int(str(len(b))+str(r)+\"9\")\n"
        " except ValueError: return 0\n"
        " return v if -2**31<=v<2**31 else 0\n"
        "for a in sys.argv[1:]: print(h(bytes.fromhex(a[1:])))' " +
        args + " 2>/dev/null";
    std::vector<std::string> out;
    // If the pipe cannot be opened, or python3 prints nothing, out comes back short. The caller
    // uses that to skip the test.
    if (FILE* pipe = popen(cmd.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) out.push_back(Trim(line));
        pclose(pipe);
    }
    return out;
}

// Every test starts the UI harness. Any dialog that the test has not scripted fails the test and
// throws EAbort, so a dialog nobody answers ends the test instead of waiting forever.
class PasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::Start();
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
    }
    TScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(PasswordDialogs, TheHashEqualsPythonsOverShortLongAndNonAsciiTexts) {
    // A 32-bit sum that wraps negative (a "-" in the middle does not read as a number: 0), a
    // length whose text makes more than ten digits (0), bytes above 127 as UTF-8 gives them.
    const std::vector<std::string> texts = {
        "",
        "a",
        "abc",
        "ABC",
        "acb",
        "abc ",
        " abc",
        "Open Sesame",
        "caf\xc3\xa9",
        "\xff\xff",
        std::string(15, 'z'),
        std::string(100, 'A'),
        std::string(1000, '\xff'),
        std::string(4102, '\xff'),
        std::string(5000, 'z'),
    };
    const std::vector<std::string> expected = OracleHashes(texts);
    // A missing interpreter gives zero lines rather than an error, so a count mismatch is the only
    // sign of it.
    if (expected.size() != texts.size()) GTEST_SKIP() << "python3 is not installed";
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        // The oracle prints decimal text, so the hash is compared as IntToStr's text. Each hash
        // must also check against its own text.
        EXPECT_EQ(IntToStr(calcaccesspw(texts[i])), expected[i]);
        EXPECT_TRUE(checkaccesspw(texts[i], calcaccesspw(texts[i])));
    }
    // Even the empty text hashes to something other than the "no password" marker, so an empty
    // password still counts as set (see below).
    EXPECT_NE(calcaccesspw(""), NoAccessPassword);
    // The hash depends on case: "abc" and "ABC" differ.
    EXPECT_FALSE(checkaccesspw("abc", calcaccesspw("ABC")));
}

TEST_F(PasswordDialogs, ThePromptMasksWhatIsTypedAndKeepsItsBlanks) {
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* prompt = dynamic_cast<TdlgInput*>(Form);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->GetCaption(), "Password Dialog");
        EXPECT_EQ(prompt->lblpassword->GetCaption(), "Please enter your password:");
        EXPECT_TRUE(prompt->lblpassword->GetVisible());
        EXPECT_TRUE(prompt->imgpassword->GetVisible());
        EXPECT_FALSE(prompt->lblmessage->GetVisible());
        EXPECT_EQ(prompt->edtvalue->GetPasswordChar(), '*');
        uitest::TypeText(prompt->edtvalue, " Open Sesame ");
    });
    // The prompt returns exactly what was typed, leading and trailing blanks included. It does not
    // trim.
    EXPECT_EQ(showpassworddialog(), " Open Sesame ");
    dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
        uitest::TypeText(dynamic_cast<TdlgInput*>(Form)->edtvalue, "typed, then cancelled");
    });
    // Cancel returns an empty text, whatever was typed before it.
    EXPECT_EQ(showpassworddialog(), "");
}

TEST_F(PasswordDialogs, TheNewPasswordDialogClosesOnlyOnTwoEqualTexts) {
    // Each box opens the next control; OK trims, refuses a mismatch (clearing both) and blanks.
    Integer hash = NoAccessPassword;
    dialogs_.AnswerForm(mrCancel, [this](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgNewPassword*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetCaption(), "Password Dialog");
        EXPECT_EQ(d->pwedit1->GetMaxLength(), 15);
        EXPECT_EQ(d->pwEdit2->GetPasswordChar(), '*');
        EXPECT_FALSE(d->pwEdit2->GetEnabled());
        EXPECT_FALSE(d->OKbtn->GetEnabled());
        uitest::TypeText(d->pwedit1, "secret");
        EXPECT_TRUE(d->pwEdit2->GetEnabled());
        EXPECT_FALSE(d->OKbtn->GetEnabled());
        uitest::TypeText(d->pwEdit2, "Secret");
        EXPECT_TRUE(d->OKbtn->GetEnabled());

        // This queues the answer for the message box that the OK click raises. Requests()[0] is
        // the dialog itself, so the mismatch box is [1] and the blanks box is [2].
        dialogs_.Answer(mrOk);  // "do not match"
        d->OKbtn->Click();
        EXPECT_EQ(d->GetModalResult(), mrNone);
        EXPECT_EQ(d->pwedit1->GetText(), "");
        EXPECT_EQ(d->pwEdit2->GetText(), "");
        EXPECT_FALSE(d->pwEdit2->GetEnabled());
        EXPECT_FALSE(d->OKbtn->GetEnabled());

        // Both boxes trim to empty. They match, but OK still refuses them as blank.
        uitest::TypeText(d->pwedit1, "   ");
        uitest::TypeText(d->pwEdit2, " ");
        dialogs_.Answer(mrOk);  // "into both input boxes"
        d->OKbtn->Click();
        EXPECT_EQ(d->GetModalResult(), mrNone);
        EXPECT_FALSE(d->OKbtn->GetEnabled());
    });
    EXPECT_FALSE(ChangeAccessPassword(hash));
    EXPECT_EQ(hash, NoAccessPassword);
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    EXPECT_EQ(dialogs_.Requests()[1].Text, "Passwords do not match, please re-enter");
    EXPECT_EQ(dialogs_.Requests()[2].Text, "Please enter your password into both input boxes");

    dialogs_.Clear();
    // The callback clicks OK itself, so the dialog closes through its own modal result and not
    // through a scripted one. " Open Sesame  " trims to the second box's text, so the two match.
    dialogs_.AnswerForm(mrNone, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgNewPassword*>(Form);
        uitest::TypeText(d->pwedit1, " Open Sesame  ");
        uitest::TypeText(d->pwEdit2, "Open Sesame");
        d->OKbtn->Click();
        EXPECT_EQ(d->pwedit1->GetText(), "Open Sesame");
    });
    EXPECT_TRUE(ChangeAccessPassword(hash));
    // The stored hash is taken from the trimmed text.
    EXPECT_EQ(hash, calcaccesspw("Open Sesame"));
    EXPECT_TRUE(AccessPasswordIsSet(hash));
}

TEST_F(PasswordDialogs, TheSecurityPageTurnsThePasswordOffAndKeepsTheProgramOnlyWhenChecked) {
    EXPECT_FALSE(AccessPasswordIsSet(NoAccessPassword));
    // Both the marker and 0 read as "no password".
    EXPECT_FALSE(AccessPasswordIsSet(0));
    EXPECT_TRUE(AccessPasswordIsSet(calcaccesspw("")));

    // The expected results follow two rules. Use alone decides whether the hash 311789 is kept or
    // becomes NoAccessPassword. RunAfter alone decides whether the program becomes the one passed
    // in or "".
    struct Case {
        bool Use, RunAfter;
        Integer Hash;
        const char* Program;
    } cases[] = {
        {true, true, 311789, "/usr/bin/xeyes"},
        {true, false, 311789, ""},
        {false, true, NoAccessPassword, "/usr/bin/xeyes"},
        {false, false, NoAccessPassword, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from a set hash and an old program, so every expected value shows a
        // change that StoreAccessPasswordOptions made.
        Integer hash = 311789;
        std::string program = "/old/program";
        StoreAccessPasswordOptions(c.Use, c.RunAfter, "/usr/bin/xeyes", hash, program);
        EXPECT_EQ(hash, c.Hash);
        EXPECT_EQ(program, c.Program);
    }
}
