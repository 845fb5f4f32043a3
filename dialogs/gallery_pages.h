#pragma once
// The pages of an HTML thumbnail index: a chain of pages named after the main page ("Index.html",
// "Index_2.html" ...), each a table of thumbnails linking to the files, with links to the
// previous and next page. Lines end in CR LF in the file. Every text taken from names,
// descriptions or the user is escaped (dialogs/export_markup.h); links and picture sources are
// handed over already made into URLs.

#include <string>
#include <vector>

#include "framework/types.h"

struct TGalleryStyle {
    // The page title and the heading, as plain text.
    std::string Title;
    std::string Heading;
    // Markup that stands instead of the escaped Heading when set (the local index's folder link).
    std::string HeadingMarkup;
    std::string HeadingTag = "H3";
    std::string BodyColour = "#FFFFFF";
    std::string BackgroundColour = "#000000";
    std::string LinkColour = "#FF0000";
    std::string VisitedLinkColour = "#FF8080";
    // The background picture's URL ("" for none).
    std::string BackgroundImage;
    // Columns per row, rows per page; in the description layout one file and its description a row.
    Integer Columns = 5;
    Integer Rows = 5;
    bool Descriptions = false;
    bool Border = false;
    Integer ImageBorder = 2;
    bool ShowNames = true;
    // URLs of the pictures of the previous and next links ("" for the words).
    std::string PreviousImage;
    std::string NextImage;
    // The home page link ("" for none) and its text ("Home Page" when empty).
    std::string HomeLink;
    std::string HomeName;
    // The credit's address.
    std::string MakerPage;
};

// Page Page (from 1) of the index whose main page is MainName: MainName itself, then the name
// with "_" + Page before its extension.
std::string GalleryPageName(const std::string& MainName, Integer Page);
// The heading of a local index in folders mode: a link to the folder.
std::string LocalFolderHeading(const std::string& Folder);

class TGalleryPage {
public:
    // The header, the heading and the table's start.
    explicit TGalleryPage(const TGalleryStyle& Style);

    void BeginRow();
    void EndRow();
    // A file's cell: its thumbnail (Thumb) and its name (Name, shown unless the style hides
    // names), both linking to Link; in the description layout its description cell follows.
    void AddFile(const std::string& Link, const std::string& Thumb, const std::string& Name,
                 const std::string& Description);
    // An empty cell (with its empty description cell in the description layout).
    void AddEmptyCell();
    // The table's end, the links to the previous and next pages ("" where there is none) and the
    // footer.
    void Finish(const std::string& PreviousPage, const std::string& NextPage);

    const std::vector<std::string>& Lines() const { return FLines; }
    // The page file's content: every line followed by CR LF.
    std::string Text() const;

private:
    TGalleryStyle FStyle;
    std::vector<std::string> FLines;
};
