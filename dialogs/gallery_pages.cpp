/*
 * Builds the HTML of one thumbnail index page as a list of lines. The constructor copies the style
 * and writes the document head, the heading and the open table. Callers then add rows with
 * BeginRow, AddFile or AddEmptyCell and EndRow, in that order. Finish closes the table and adds
 * the previous and next links and the footer, and Text joins the lines. GalleryPageName derives
 * the names of the page chain, and LocalFolderHeading builds the folder-link heading. Most text
 * passes through HtmlText, and attribute values are wrapped by Quoted.
 */
#include "dialogs/gallery_pages.h"

#include "dialogs/export_markup.h"
#include "framework/file_url.h"
#include "framework/file_utils.h"

namespace {

// Does no escaping of its own; every caller escapes the value first.
std::string Quoted(const std::string& Text) {
    return "\"" + Text + "\"";
}

}  // namespace

std::string GalleryPageName(const std::string& MainName, Integer Page) {
    // Page 1 and anything below it give the main name unchanged. For example, "Index.html" with
    // Page 3 gives ext ".html" and stem "Index", so the result is "Index_3.html". A name with no
    // extension gets the suffix at its end.
    if (Page <= 1) return MainName;
    const std::string ext = ExtractFileExt(MainName);
    return MainName.substr(0, MainName.size() - ext.size()) + "_" + std::to_string(Page) + ext;
}

std::string LocalFolderHeading(const std::string& Folder) {
    return "Lumora Thumbnails: All images in <A HREF=" + Quoted(HtmlText(PathToFileURL(Folder))) + ">" +
           HtmlText(Folder) + "</A>";
}

TGalleryPage::TGalleryPage(const TGalleryStyle& Style) : FStyle(Style) {
    const TGalleryStyle& s = FStyle;
    // Without a background picture this is empty, which leaves a trailing space before the body
    // tag's closing ">".
    const std::string background =
        s.BackgroundImage.empty() ? std::string() : "BACKGROUND=" + Quoted(HtmlText(s.BackgroundImage));
    // The whole head, from the doctype to the body tag, becomes a single entry of FLines joined
    // with CR LF inside. "<center>" follows the body tag with no line break.
    FLines.push_back(
        JoinCrLf({"<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">", "<html>", "<head>",
                  "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
                  "   <meta name=\"Author\" content=\"LM\">",
                  "   <meta name=\"GENERATOR\" content=\"Lumora HTML Utility\">",
                  "   <title>" + HtmlText(s.Title) + "</title>", "</head>",
                  "<body text=" + Quoted(HtmlText(s.BodyColour)) + " bgcolor=" + Quoted(HtmlText(s.BackgroundColour)) +
                      " link=" + Quoted(HtmlText(s.LinkColour)) + " vlink=" + Quoted(HtmlText(s.VisitedLinkColour)) +
                      " alink=" + Quoted(HtmlText(s.LinkColour)) + " " + background + ">"}) +
        "<center>");
    // HeadingMarkup is used as given and is not escaped, so it can carry a link; only the plain
    // Heading is escaped.
    const std::string heading = s.HeadingMarkup.empty() ? HtmlText(s.Heading) : s.HeadingMarkup;
    FLines.push_back("<" + s.HeadingTag + ">" + heading + "</" + s.HeadingTag + "></center>");
    // The table is left open here and only Finish closes it, so every row must be added between
    // the constructor and Finish.
    FLines.push_back(s.Border ? "<center><table CELLPADDING=12 BORDER>" : "<center><table CELLPADDING=12>");
}

void TGalleryPage::BeginRow() {
    FLines.push_back("<tr ALIGN=CENTER VALIGN=BOTTOM>");
}

void TGalleryPage::EndRow() {
    FLines.push_back("</tr>");
}

void TGalleryPage::AddFile(const std::string& Link, const std::string& Thumb, const std::string& Name,
                           const std::string& Description) {
    const std::string link = Quoted(HtmlText(Link));
    FLines.push_back("<td><center>");
    FLines.push_back("<a href=" + link + "><img SRC=" + Quoted(HtmlText(Thumb)) +
                     " BORDER=" + std::to_string(FStyle.ImageBorder) +
                     " ALT=" + Quoted("Click to display the file, " + HtmlText(Name)) + "></a>");
    if (FStyle.ShowNames) FLines.push_back("<br><a href=" + link + ">" + HtmlText(Name) + "</a>");
    FLines.push_back("</center></td>");
    // An empty description still gets a cell, holding a space, so every file takes two cells in
    // the description layout.
    if (FStyle.Descriptions)
        FLines.push_back("<td valign=center>" + (Description.empty() ? " " : HtmlText(Description)) + "</td>");
}

// Keeps an empty slot as wide as a filled one: one cell, or two in the description layout,
// matching AddFile.
void TGalleryPage::AddEmptyCell() {
    FLines.push_back("<td>&nbsp;</td>");
    if (FStyle.Descriptions) FLines.push_back("<td valign=center> </td>");
}

void TGalleryPage::Finish(const std::string& PreviousPage, const std::string& NextPage) {
    const TGalleryStyle& s = FStyle;
    FLines.push_back("</table></center>");
    FLines.push_back("<br>&nbsp;");
    FLines.push_back("<center><table COLS=2 ><tr>");
    // Each side keeps its cell even without a link, so the next link always stays in the second
    // column.
    if (PreviousPage.empty()) {
        FLines.push_back("<td>&nbsp;</td>");
    } else {
        const std::string label = s.PreviousImage.empty() ? "<b>Previous Set</b>"
                                                          : "<img SRC=" + Quoted(HtmlText(s.PreviousImage)) +
                                                                " BORDER=0 ALT=\"Previous Set\">";
        // The page name is made into a relative URL, then escaped and quoted.
        FLines.push_back("<td><a href=" + Quoted(HtmlText(HtmlRelativeURL(PreviousPage))) + ">" + label + "</a></td>");
    }
    if (NextPage.empty()) {
        FLines.push_back("<td><div align=right>&nbsp;</div>");
    } else {
        const std::string label = s.NextImage.empty()
                                      ? "<b>Next Set</b>"
                                      : "<img SRC=" + Quoted(HtmlText(s.NextImage)) + " BORDER=0 ALT=\"Next Set\">";
        FLines.push_back("<td><div align=right><a href=" + Quoted(HtmlText(HtmlRelativeURL(NextPage))) + ">" + label +
                         "</a></div>");
    }
    // The first footer item "</td>" closes whichever next-page cell was opened above; both
    // branches leave that cell open.
    std::vector<std::string> footer{"</td>", "</tr>", "</table></center>", "<center>"};
    if (!s.HomeLink.empty())
        footer.push_back("<p><a href=" + Quoted(HtmlText(s.HomeLink)) + ">" +
                         HtmlText(s.HomeName.empty() ? "Home Page" : s.HomeName) + "</a>");
    footer.push_back("<p><font size=-1>Created with <a href=" + Quoted(HtmlText(s.MakerPage)) +
                     ">Lumora</a></font></center>");
    footer.push_back("</body>");
    footer.push_back("</html>");
    std::string item = JoinCrLf(footer);
    item.resize(item.size() - 2);  // the page's own line end follows
    FLines.push_back(item);
}

std::string TGalleryPage::Text() const {
    return JoinCrLf(FLines);
}
