#include <gtest/gtest.h>

#include "app/description_rules.h"
#include "framework/date_time.h"
#include "framework/formatting.h"
#include "framework/forms.h"

TEST(DescriptionRules, TheScopeFollowsTheSelectionAndTheChoosersAnswer) {
    struct Case {
        bool Clear;
        bool DisplayedOnly;
        bool FullScreen;
        Integer Selected;
        Integer Answer;  // the chooser's, mrNone when it must not be asked
        TDescriptionScope Scope;
    };
    const Case cases[] = {
        {false, false, false, 0, mrNone, dsNone},        {false, false, false, 1, mrNone, dsCurrent},
        {false, false, false, 3, mrNone, dsSelection},   {false, true, false, 3, mrNone, dsCurrent},
        {false, false, true, 3, mrNone, dsCurrent},      {true, false, false, 1, mrNone, dsCurrent},
        {true, false, true, 3, mrNone, dsCurrent},       {true, false, false, 3, mrAll, dsSelection},
        {true, false, false, 3, mrCancel, dsNone},       {true, false, false, 3, mrOk, dsCurrent},
        {true, false, false, 0, mrNone, dsNone},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const TDescriptionScope scope = DescriptionChangeScope(c.Clear, c.DisplayedOnly, c.FullScreen, c.Selected, [&] {
            asked = true;
            return c.Answer;
        });
        EXPECT_EQ(scope, c.Scope) << c.Clear << c.DisplayedOnly << c.FullScreen << c.Selected;
        EXPECT_EQ(asked, c.Answer != mrNone) << c.Clear << c.DisplayedOnly << c.FullScreen << c.Selected;
    }
}

TEST(DescriptionRules, TheInformationTextHasALinePerKnownFact) {
    TFileInfoFacts image;
    image.Size = 2'500'000;
    image.Date = EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 0, 0);
    image.Folder = "/home/me/Pictures/";
    image.WindowsType = "JPEG image";
    image.Kind = lmImage;
    image.ImageType = "JPEG Image";
    image.Width = 640;
    image.Height = 480;
    image.Colours = "16 Million";
    image.BitsPerPixel = 24;
    const std::vector<std::string> lines = FileInfoLines(image);
    const std::vector<std::string> expected = {
        "File Size:  " + FileSizeToStr(2'500'000, 3),
        "File Date:  " + DateTimeToStr(image.Date),
        "Folder:  /home/me/Pictures/",
        "Windows File Type:  JPEG image",
        "Lumora File Type:  " + LMFileTypeToStr(lmImage),
        "Image Type:  JPEG Image",
        "Dimensions:  640 (w) x 480 (h)",
        "# of Colors:  16 Million (24 bits/pixel)",
    };
    EXPECT_EQ(lines, expected);

    // Unknown facts leave their lines out; text counts its lines and characters; sound without a
    // picture has no dimensions.
    TFileInfoFacts text;
    text.Kind = lmText;
    text.Lines = 2;
    text.Characters = 0;
    EXPECT_EQ(FileInfoLines(text), (std::vector<std::string>{"Lumora File Type:  " + LMFileTypeToStr(lmText),
                                                              "Lines:  2", "Characters:  0"}));
    TFileInfoFacts sound;
    sound.Kind = lmSound;
    sound.Length = "0:03:15";
    EXPECT_EQ(FileInfoLines(sound), (std::vector<std::string>{"Lumora File Type:  " + LMFileTypeToStr(lmSound),
                                                               "Length:  0:03:15"}));
    sound.Kind = lmVideo;
    sound.MediaWidth = 320;
    sound.MediaHeight = 240;
    EXPECT_EQ(FileInfoLines(sound)[1], "Dimensions:  320 (w) x 240 (h)");
    EXPECT_TRUE(FileInfoLines(TFileInfoFacts{}).empty());
}
