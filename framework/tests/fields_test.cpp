/*
 * Tests the field objects of a dataset: which field class each field type gets, how text, variants
 * and the typed accessors convert into and out of the stored value, the errors for bad text or
 * values out of range, and the native forms the dataset stores. The Fields fixture opens a dataset
 * with one field of each kind and appends a record, so every setter is accepted. It also swaps the
 * global format settings for English, since the expected texts depend on them, and restores them
 * afterwards. Tests that need blob or long string fields build their own dataset and free it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/date_time.h"
#include "framework/dataset.h"
#include "framework/format_settings.h"
#include "framework/graphics.h"
#include "framework/stream.h"
#include "framework/string_list.h"
#include "framework/testing/vector_dataset.h"

namespace {

// A dataset with one field of each kind, in edit mode on its only record, under English settings.
class Fields : public ::testing::Test {
protected:
    // The settings are global, so the old ones are kept in saved_ and put back in TearDown, so
    // that English settings do not leak into other tests.
    void SetUp() override {
        saved_ = FormatSettings;
        FormatSettings = TFormatSettings::English();
        auto* defs = ds->GetFieldDefs();
        defs->Add("Int", ftInteger);
        defs->Add("Small", ftSmallint);
        defs->Add("Word", ftWord);
        defs->Add("Big", ftLargeint);
        defs->Add("Flag", ftBoolean);
        defs->Add("Real", ftFloat);
        defs->Add("Money", ftCurrency);
        defs->Add("Dec", ftBCD, 4);
        defs->Add("Day", ftDate);
        defs->Add("Clock", ftTime);
        defs->Add("Stamp", ftDateTime);
        // Size 5 limits the text to five characters; the conversions test shows a longer text
        // being cut.
        defs->Add("Text", ftString, 5);
        defs->Add("Wide", ftWideString, 5);
        defs->Add("Auto", ftAutoInc);
        ds->Open();
        // Append puts the dataset in insert mode on a new record; the blob test shows that writing
        // outside edit or insert mode raises.
        ds->Append();
    }
    void TearDown() override {
        ds->Free();
        FormatSettings = saved_;
    }
    TField* F(const char* name) { return ds->FieldByName(name); }
    // Runs the call and returns the message of the Exception it throws, or "no error", so the
    // tests can compare messages as strings.
    std::string Error(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message;
        }
        return "no error";
    }

    // Created by the member initializer before SetUp and freed in TearDown.
    TVectorDataSet* ds = new TVectorDataSet(nullptr);
    TFormatSettings saved_;
};

}  // namespace

TEST_F(Fields, DefaultClassesSizesAndLayout) {
    struct Case {
        const char* name;
        const char* cls;
        Integer dataSize;
        TAlignment alignment;
    };
    // Dec's 34 is the size of the TBcd record that GetData fills in the native-forms test.
    std::vector<Case> cases = {
        {"Int", "TIntegerField", 4, taRightJustify},    {"Small", "TSmallintField", 2, taRightJustify},
        {"Word", "TWordField", 2, taRightJustify},      {"Big", "TLargeintField", 8, taRightJustify},
        {"Flag", "TBooleanField", 2, taLeftJustify},    {"Real", "TFloatField", 8, taRightJustify},
        {"Money", "TCurrencyField", 8, taRightJustify}, {"Dec", "TBCDField", 34, taRightJustify},
        {"Day", "TDateField", 4, taLeftJustify},        {"Clock", "TTimeField", 4, taLeftJustify},
        {"Stamp", "TDateTimeField", 8, taLeftJustify},  {"Text", "TStringField", 21, taLeftJustify},
        {"Wide", "TWideStringField", 4, taLeftJustify}, {"Auto", "TAutoIncField", 4, taRightJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TField* f = F(c.name);
        EXPECT_EQ(f->ClassName(), c.cls);
        EXPECT_EQ(f->GetDataSize(), c.dataSize);
        EXPECT_EQ(f->GetAlignment(), c.alignment);
        EXPECT_EQ(f->GetDisplayLabel(), c.name);
        EXPECT_EQ(f->GetFieldKind(), fkData);
        // On the fresh appended record every field is null, with empty text and a null variant.
        EXPECT_TRUE(f->GetIsNull());
        EXPECT_EQ(f->GetText(), "");
        EXPECT_TRUE(VarIsNull(f->GetAsVariant()));
    }
    EXPECT_EQ(F("Text")->GetDisplayWidth(), 5);
    // 11 is the length of the widest integer text, "-2147483648", sign included.
    EXPECT_EQ(F("Int")->GetDisplayWidth(), 11);
    F("Int")->SetDisplayLabel("Number");
    EXPECT_EQ(F("Int")->GetDisplayName(), "Number");
}

// Text in, then the value, the edit text and the display text out.
TEST_F(Fields, TextConversions) {
    struct Case {
        const char* field;
        std::string in;
        std::string text;
        std::string display;
    };
    // Worked cases: spaces around a number are trimmed; 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it comes back only if kept as a 64-bit integer; the text field cuts
    // to five characters, not bytes, and "äöüßé" is ten UTF-8 bytes; times show in the English
    // long time format.
    std::vector<Case> cases = {
        {"Int", " 42 ", "42", "42"},
        {"Int", "-2147483648", "-2147483648", "-2147483648"},
        {"Small", "-32768", "-32768", "-32768"},
        {"Word", "65535", "65535", "65535"},
        {"Big", "9007199254740993", "9007199254740993", "9007199254740993"},
        {"Flag", "t", "True", "True"},
        {"Flag", "FALSE", "False", "False"},
        {"Real", "1.5", "1.5", "1.5"},
        {"Real", "1e20", "1E20", "1E20"},
        {"Money", "2.5", "2.50", "$2.50"},
        {"Dec", "12.3456", "12.3456", "12.3456"},
        {"Day", "3/4/2021", "3/4/2021", "3/4/2021"},
        {"Clock", "13:45:10", "1:45:10 PM", "1:45:10 PM"},
        {"Stamp", "3/4/2021 13:45:10", "3/4/2021 1:45:10 PM", "3/4/2021 1:45:10 PM"},
        {"Stamp", "3/4/2021", "3/4/2021", "3/4/2021"},
        {"Text", "abcdefg", "abcde", "abcde"},
        {"Text", "äöüßéx", "äöüßé", "äöüßé"},
        {"Wide", "wide text", "wide text", "wide text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.in);
        TField* f = F(c.field);
        f->SetText(c.in);
        EXPECT_FALSE(f->GetIsNull());
        EXPECT_EQ(f->GetText(), c.text);
        EXPECT_EQ(f->GetDisplayText(), c.display);
        // An empty text clears the non-text fields; for text fields it is a value.
        f->SetText("");
        // After SetText(""), the two text fields hold an empty string and are not null.
        bool text = f->GetDataType() == ftString || f->GetDataType() == ftWideString;
        EXPECT_EQ(f->GetIsNull(), !text);
        f->Clear();
        EXPECT_TRUE(f->GetIsNull());
    }
}

TEST_F(Fields, BadTextAndRangesRaiseTheFieldMessages) {
    struct Case {
        const char* field;
        std::string in;
        std::string message;
    };
    std::vector<Case> cases = {
        {"Int", "12x", "'12x' is not a valid integer value for field 'Int'"},
        {"Int", "2147483648",
         "2147483648 is not a valid value for field 'Int'. The allowed range is -2147483648 to 2147483647"},
        {"Small", "40000", "40000 is not a valid value for field 'Small'. The allowed range is -32768 to 32767"},
        {"Word", "-1", "-1 is not a valid value for field 'Word'. The allowed range is 0 to 65535"},
        {"Real", "1,5", "'1,5' is not a valid floating point value for field 'Real'"},
        {"Flag", "no", "'no' is not a valid boolean value for field 'Flag'"},
        {"Day", "13/45/2021", "'13/45/2021' is not a valid date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Error([&] { F(c.field)->SetText(c.in); }), c.message);
        // Each field was null before its failed SetText and stays null, so a refused text stores
        // nothing.
        EXPECT_TRUE(F(c.field)->GetIsNull());
    }
    auto* i = static_cast<TIntegerField*>(F("Int"));
    i->SetMinValue(1);
    i->SetMaxValue(10);
    EXPECT_EQ(Error([&] { i->SetAsInteger(11); }),
              "11 is not a valid value for field 'Int'. The allowed range is 1 to 10");
    auto* r = static_cast<TFloatField*>(F("Real"));
    r->SetMaxValue(2.5);
    EXPECT_EQ(Error([&] { r->SetAsFloat(3); }),
              "3 is not a valid value for field 'Real'. The allowed range is 0 to 2.5");
    EXPECT_EQ(Error([&] { F("Flag")->GetAsDateTime(); }), "Cannot access field 'Flag' as type DateTime");
    EXPECT_EQ(Error([&] { F("Day")->GetAsInteger(); }), "Cannot access field 'Day' as type Integer");
}

TEST_F(Fields, FormatsAndDisplayValues) {
    auto* i = static_cast<TIntegerField*>(F("Int"));
    i->SetDisplayFormat("#,##0");
    i->SetAsInteger(1234567);
    EXPECT_EQ(i->GetDisplayText(), "1,234,567");
    EXPECT_EQ(i->GetText(), "1,234,567");  // without an edit format the display format applies
    i->SetEditFormat("0000000000");
    // The edit format now takes precedence over the display format for GetText, padding the number
    // to ten digits.
    EXPECT_EQ(i->GetText(), "0001234567");

    auto* r = static_cast<TFloatField*>(F("Real"));
    r->SetAsFloat(2.0 / 3.0);
    // 2/3 is shown with 15 significant digits until a precision is set.
    EXPECT_EQ(r->GetText(), "0.666666666666667");
    r->SetPrecision(4);
    EXPECT_EQ(r->GetDisplayText(), "0.6667");
    r->SetDisplayFormat("0.00");
    EXPECT_EQ(r->GetDisplayText(), "0.67");

    auto* b = static_cast<TBooleanField*>(F("Flag"));
    // The text for true, then the text for false; SetText accepts "n" and "Y" as the first letters
    // of these words.
    b->SetDisplayValues("Yes;No");
    b->SetText("n");
    EXPECT_FALSE(b->GetAsBoolean());
    EXPECT_EQ(b->GetDisplayText(), "No");
    b->SetText("Y");
    EXPECT_EQ(b->GetText(), "Yes");

    auto* d = static_cast<TDateTimeField*>(F("Stamp"));
    d->SetAsDateTime(EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0));
    d->SetDisplayFormat("yyyy-mm-dd hh:nn");
    EXPECT_EQ(d->GetDisplayText(), "2021-03-04 05:06");
    // GetText ignores the display format and uses the short date and long time formats.
    EXPECT_EQ(d->GetText(), "3/4/2021 5:06:07 AM");
}

// The native forms stored by the dataset: a 32-bit day number (0001-01-01 is day 1), 32-bit
// milliseconds of the day, and a double of day number x 86,400,000 + milliseconds.
TEST_F(Fields, NativeDateFormsAndBcdRecord) {
    // Day 0 of TDateTime, which is native day 693594.
    TDateTime base = EncodeDate(1899, 12, 30);
    F("Day")->SetAsDateTime(base + 0.75);  // the time part is dropped
    F("Clock")->SetAsDateTime(EncodeTime(13, 45, 10, 500));
    F("Stamp")->SetAsDateTime(EncodeDate(2000, 1, 1) + 0.5);
    Integer day = 0, ms = 0;
    double stamp = 0;
    ASSERT_TRUE(F("Day")->GetData(&day));
    ASSERT_TRUE(F("Clock")->GetData(&ms));
    ASSERT_TRUE(F("Stamp")->GetData(&stamp));
    EXPECT_EQ(day, 693594);
    // Worked: 13 h x 3,600,000 + 45 min x 60,000 + 10 s x 1,000 + 500 = 49,510,500 ms.
    EXPECT_EQ(ms, 49510500);
    // 2000-01-01 is native day 730120, and 0.5 of a day is 43,200,000 ms.
    EXPECT_EQ(stamp, 730120.0 * 86400000 + 43200000);
    EXPECT_EQ(F("Day")->GetAsDateTime(), base);
    EXPECT_EQ(F("Stamp")->GetAsDateTime(), EncodeDate(2000, 1, 1) + 0.5);

    // Writing the native form directly reads back through the conversion.
    Integer day2 = 738218;  // 2022-03-04
    F("Day")->SetData(&day2);
    EXPECT_EQ(F("Day")->GetAsDateTime(), EncodeDate(2022, 3, 4));

    // Currency is scaled by 10,000, so -1234567 stands for -123.4567.
    F("Dec")->SetAsCurrency(-1234567);  // -123.4567
    TBcd bcd;
    ASSERT_TRUE(F("Dec")->GetData(&bcd));
    Currency back = 0;
    EXPECT_TRUE(BCDToCurr(bcd, back));
    EXPECT_EQ(back, -1234567);
    // The low six bits hold the number of decimals, and bit 0x80 is set for a negative value.
    EXPECT_EQ(bcd.SignSpecialPlaces & 0x3F, 4);
    EXPECT_NE(bcd.SignSpecialPlaces & 0x80, 0);
    EXPECT_EQ(F("Dec")->GetAsString(), "-123.4567");
    EXPECT_EQ(F("Dec")->GetAsVariant().VarType(), varCurrency);
}

TEST(Bcd, CurrencyRoundTripsAndScaling) {
    struct Case {
        Currency value;
        Integer precision, decimals;
        Currency back;  // after rounding to the decimals
        bool ok;
    };
    // Worked: 1.2345 at two decimals is 1.23, stored as 12300; 1.2355 gives 1.24 and -1.2355 gives
    // -1.24; INT64_MAX has only four decimals, so six lose nothing; 100.0000 at two decimals is
    // 10000, five digits, more than a precision of 4 allows, so that conversion fails.
    std::vector<Case> cases = {
        {0, 32, 4, 0, true},
        {10000, 32, 4, 10000, true},
        {-15, 32, 4, -15, true},
        {12345, 32, 2, 12300, true},       // 1.2345 -> 1.23
        {12355, 32, 2, 12400, true},       // 1.2355 -> 1.24
        {-12355, 32, 2, -12400, true},     // halves away from zero
        {INT64_MAX, 32, 6, INT64_MAX, true},
        {1000000, 4, 2, 0, false},         // 100.00 needs five digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TBcd bcd;
        ASSERT_EQ(CurrToBCD(c.value, bcd, c.precision, c.decimals), c.ok);
        if (!c.ok) continue;
        // Starts at -1, so the check also shows that BCDToCurr wrote the value.
        Currency back = -1;
        EXPECT_TRUE(BCDToCurr(bcd, back));
        EXPECT_EQ(back, c.back);
    }
}

TEST_F(Fields, EventsSeeAndShapeTheValue) {
    TField* t = F("Text");
    std::vector<std::string> seen;
    // Runs on each new value before it is kept; throwing rejects the value and leaves the old
    // "good" in place.
    t->OnValidate = [&](TField* f) {
        seen.push_back(f->GetAsString());
        if (f->GetAsString() == "bad") throw EDatabaseError("rejected");
    };
    t->SetAsString("good");
    EXPECT_THROW(t->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(seen, (std::vector<std::string>{"good", "bad"}));
    EXPECT_EQ(t->GetAsString(), "good");

    // The flag is true for GetDisplayText and false for GetText, so each gets its own brackets.
    t->OnGetText = [](TField* f, std::string& text, bool display) {
        text = (display ? "<" : "[") + f->GetAsString() + (display ? ">" : "]");
    };
    // Replaces the conversion of SetText: "hi" is stored as "hi!".
    t->OnSetText = [](TField* f, const std::string& text) { f->SetAsString(text + "!"); };
    t->SetText("hi");
    EXPECT_EQ(t->GetAsString(), "hi!");
    EXPECT_EQ(t->GetText(), "[hi!]");
    EXPECT_EQ(t->GetDisplayText(), "<hi!>");

    int changes = 0;
    F("Int")->OnChange = [&](TField*) { ++changes; };
    F("Int")->SetAsInteger(1);
    F("Int")->Clear();
    // Both the set and the Clear fire OnChange.
    EXPECT_EQ(changes, 2);
}

TEST(StringFields, ValuesKeepToTheirFieldAndEndInZeros) {
    auto* ds = new TVectorDataSet(nullptr);
    ds->GetFieldDefs()->Add("Name", ftString, 300);
    ds->GetFieldDefs()->Add("Short", ftString, 8);
    ds->Open();
    ds->Append();
    TField* name = ds->FieldByName("Name");
    TField* other = ds->FieldByName("Short");
    // A text set while another is on its way in (from that one's validation) stays in its field.
    name->OnValidate = [&](TField* f) { other->SetAsString(f->GetAsString().substr(0, 3)); };
    name->SetAsString("a long first value");
    EXPECT_EQ(name->GetAsString(), "a long first value");
    EXPECT_EQ(other->GetAsString(), "a l");
    // A shorter text is followed by zeros, not by the end of the longer one.
    name->SetAsString("short");
    // Filled with 'x', so any byte GetData does not write would show up after the value.
    std::vector<char> raw(size_t(name->GetDataSize()), 'x');
    ASSERT_TRUE(name->GetData(raw.data()));
    EXPECT_EQ(std::string(raw.data()), "short");
    // Every byte after the five of "short" must be zero, none left over from "a long first value".
    EXPECT_EQ(std::count(raw.begin() + 5, raw.end(), '\0'), std::ptrdiff_t(raw.size() - 5));
    EXPECT_EQ(other->GetAsString(), "sho");
    ds->Free();
}

TEST_F(Fields, CrossTypeAccessors) {
    F("Text")->SetAsInteger(123);
    EXPECT_EQ(F("Text")->GetAsInteger(), 123);
    EXPECT_EQ(F("Text")->GetAsFloat(), 123.0);
    F("Text")->SetAsBoolean(true);
    // True stored in a string field becomes "T", and reads back as a boolean.
    EXPECT_EQ(F("Text")->GetAsString(), "T");
    EXPECT_TRUE(F("Text")->GetAsBoolean());
    // 2.5 rounds to the even 2.
    F("Int")->SetAsFloat(2.5);  // halves to even
    EXPECT_EQ(F("Int")->GetAsInteger(), 2);
    // The string variant "17" is converted and stored as an integer variant.
    F("Int")->SetAsVariant(Variant("17"));
    EXPECT_EQ(F("Int")->GetAsVariant().VarType(), varInteger);
    EXPECT_EQ(F("Int")->GetAsString(), "17");
    F("Int")->SetAsVariant(Variant::Null());
    EXPECT_TRUE(F("Int")->GetIsNull());
    F("Money")->SetAsCurrency(25000);
    // 25,000 scaled by 10,000 is 2.5.
    EXPECT_DOUBLE_EQ(F("Money")->GetAsFloat(), 2.5);
    F("Stamp")->SetAsVariant(Variant::FromDateTime(44000.5));
    EXPECT_EQ(F("Stamp")->GetAsFloat(), 44000.5);
    EXPECT_EQ(F("Stamp")->GetAsVariant().VarType(), varDate);
    F("Big")->SetAsLargeInt(INT64_MIN);
    EXPECT_EQ(F("Big")->GetAsVariant().AsInt64(), INT64_MIN);
    // 'e' is allowed in a float for the exponent, '.' is refused in an integer, and a string field
    // takes any letter, even a non-ASCII one.
    EXPECT_TRUE(F("Real")->IsValidChar('e'));
    EXPECT_FALSE(F("Int")->IsValidChar('.'));
    EXPECT_TRUE(F("Text")->IsValidChar(U'ß'));
}

TEST(BlobFields, DisplayTextsValuesAndStreams) {
    auto* ds = new TVectorDataSet(nullptr);
    ds->GetFieldDefs()->Add("Blob", ftBlob);
    ds->GetFieldDefs()->Add("Memo", ftMemo);
    ds->GetFieldDefs()->Add("Pic", ftGraphic);
    ds->GetFieldDefs()->Add("Fmt", ftFmtMemo);
    ds->Open();
    ds->Append();
    struct Case {
        const char* field;
        const char* cls;
        std::string empty, full;
    };
    // Empty, the display text is the type's name in lower case in parentheses; with a value, the
    // same in upper case. Fmt gets the plain blob class but keeps its own data type, as the check
    // after the loop shows.
    std::vector<Case> cases = {
        {"Blob", "TBlobField", "(blob)", "(BLOB)"},
        {"Memo", "TMemoField", "(memo)", "(MEMO)"},
        {"Pic", "TGraphicField", "(graphic)", "(GRAPHIC)"},
        {"Fmt", "TBlobField", "(fmtmemo)", "(FMTMEMO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TField* f = ds->FieldByName(c.field);
        EXPECT_EQ(f->ClassName(), c.cls);
        EXPECT_TRUE(f->IsBlob());
        EXPECT_EQ(f->GetDisplayText(), c.empty);
        // The embedded zero is kept, so the value is three bytes.
        f->SetAsString(std::string("a\0b", 3));
        EXPECT_EQ(f->GetDisplayText(), c.full);
        EXPECT_EQ(f->GetText(), c.full);
        EXPECT_EQ(f->GetAsString(), std::string("a\0b", 3));
        EXPECT_EQ(static_cast<TBlobField*>(f)->GetBlobSize(), 3);
    }
    EXPECT_EQ(ds->FieldByName("Fmt")->GetDataType(), ftFmtMemo);
    EXPECT_EQ(ds->FieldByName("Memo")->GetOffset(), 1);

    auto* memo = static_cast<TBlobField*>(ds->FieldByName("Memo"));
    auto* source = new TMemoryStream;
    source->WriteBuffer("streamed", 8);
    // Loads from the stream's current position, so the stream's own read position matters here.
    memo->LoadFromStream(source);
    EXPECT_EQ(memo->GetAsString(), "streamed");
    auto* target = new TMemoryStream;
    memo->SaveToStream(target);
    EXPECT_EQ(target->GetSize(), 8);
    source->Free();
    target->Free();
    TStringList lines;
    lines.Add("one");
    lines.Add("two");
    // Assigning a string list joins its lines, each ended with CR LF.
    memo->Assign(&lines);
    EXPECT_EQ(memo->GetAsString(), "one\r\ntwo\r\n");
    ds->FieldByName("Blob")->Assign(memo);
    EXPECT_EQ(ds->FieldByName("Blob")->GetAsString(), "one\r\ntwo\r\n");
    memo->Clear();
    EXPECT_TRUE(memo->GetIsNull());
    // Posts the record with Memo null and Blob holding the two lines; the Cancel below brings
    // these back.
    ds->Post();

    // Cancelling an edit brings the stored value back; writing outside an edit is refused.
    ds->Edit();
    memo->SetAsString("temporary");
    EXPECT_TRUE(memo->GetModified());
    ds->Cancel();
    EXPECT_FALSE(memo->GetModified());
    EXPECT_TRUE(memo->GetIsNull());
    EXPECT_EQ(ds->FieldByName("Blob")->GetAsString(), "one\r\ntwo\r\n");
    // After the Cancel the dataset is no longer editing, so the setter must raise EDatabaseError;
    // reaching FAIL means it did not.
    try {
        memo->SetAsString("x");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Dataset not in edit or insert mode");
    }
    ds->Free();
}

TEST(BlobFields, BitmapsGoInAndOutInTheirStreamForm) {
    auto* ds = new TVectorDataSet(nullptr);
    ds->GetFieldDefs()->Add("Pic", ftGraphic);
    ds->Open();
    ds->Append();
    TField* pic = ds->FieldByName("Pic");
    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    pic->Assign(&bitmap);
    // The bitmap is stored in its file form, which begins with the "BM" signature.
    EXPECT_EQ(pic->GetAsString().substr(0, 2), "BM");
    EXPECT_EQ(pic->GetDisplayText(), "(GRAPHIC)");

    TPicture picture;
    picture.Assign(pic);
    ASSERT_NE(picture.GetGraphic(), nullptr);
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);

    TPicture empty;
    // An empty picture clears the field to null, and a null field gives a picture with no graphic.
    pic->Assign(&empty);
    EXPECT_TRUE(pic->GetIsNull());
    picture.Assign(pic);
    EXPECT_EQ(picture.GetGraphic(), nullptr);
    ds->Free();
}
