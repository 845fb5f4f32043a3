/*
 * Builds the error sentences for failed saves, missing or hidden files, failed loads and files
 * that could not be written or removed. Each starts from a fixed opening and adds a cause: the
 * caller's own first, else the system's text for an errno, else advice when nothing is known.
 * CaughtFailureCause turns the exception being handled into such a cause. FileFailuresText groups
 * failures by cause, so each cause is said once.
 */
#include "app/file_error_rules.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "imaging/formats/codec_support.h"

std::string SaveFileErrorText(const std::string& FileName, int Error, const std::string& Cause) {
    const std::string failed = "An error was encountered saving the file, " + FileName;
    // A caller's Cause wins over Error, even when Error is set.
    if (!Cause.empty()) return failed + "!  " + Cause;
    // Checked before the plain errno text, so this case gets WriteFailureCause's wording rather
    // than SysErrorMessage's.
    if (IsReadOnlyFileError(FileName, Error)) return failed + "!  " + WriteFailureCause(FileName, Error);
    if (Error != 0) return failed + "!  " + SysErrorMessage(Error) + ".";
    return failed + ", please ensure you have sufficient disk space and write access to this folder!";
}

std::string SavePromptErrorText(const std::string& FileName, int Error, const std::string& Cause) {
    return "An error was encountered saving the file, " + FileName + "!  " +
           (Cause.empty() ? FailureCause(Error, "Please ensure you have sufficient disk space.") : Cause);
}

std::string MissingFileText(const std::string& FileName, int Error) {
    const std::string missing = "Unable to locate file " + FileName + ".";
    // ENOENT adds nothing to "Unable to locate", so, like 0, it gives the bare sentence.
    if (Error == 0 || Error == ENOENT) return missing;
    return missing + "  " + SysErrorMessage(Error) + ".";
}

std::string MissingArgumentText(const std::string& Argument) {
    if (Argument.empty() || UpperCase(Argument) == "/RESET" || FileExists(Argument) || DirectoryExists(Argument))
        return {};
    // A one-character name such as "/" keeps its delimiter, so the root is not trimmed to an empty
    // name.
    const std::string name = Argument.size() > 1 ? ExcludeTrailingPathDelimiter(Argument) : Argument;
    return MissingFileText(name, FileReadError(name));
}

std::string NotShownText(const std::string& Name, bool Folder) {
    if (Folder) return "The folder, " + Name + ", cannot be shown in the folder tree.";
    return "The file, " + Name +
           ", is not listed in its folder and cannot be shown.  Hidden, system, shortcut (*.lnk) and thumbnail "
           "(*_thb.*) files are listed only where Options, page File Display, says so.";
}

std::string LoadErrorText(int Error, Int64 Width, Int64 Height) {
    const std::string failed = "Error encountered whilst loading this file.";
    if (Error != 0) return failed + "  " + SysErrorMessage(Error) + ".";
    // The size note appears only with no errno and both sizes known.
    if (Width > 0 && Height > 0 && !ImgCodecSizeOK(Width, Height))
        return failed + "  Its picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
               " pixels is too large to be shown.";
    return failed;
}

std::string MediaLoadErrorText(int Error, const std::string& PlayerSaid) {
    if (Error != 0 || PlayerSaid.empty()) return LoadErrorText(Error);
    // A full stop is added only where the player's text lacks one.
    return LoadErrorText(0) + "  " + PlayerSaid + (PlayerSaid.back() == '.' ? "" : ".");
}

std::string CaughtFailureCause() {
    std::string text;
    try {
        // Rethrowing the current exception lets the catch clauses read its message; with none
        // active nothing is thrown and the OS error is used.
        if (std::current_exception()) throw;
    } catch (const std::exception& E) {
        text = Trim(E.what());
    } catch (...) {
    }
    if (text.empty()) return FailureCause(GetLastOSError(), "");
    if (text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

std::string FileFailuresText(const std::vector<TFileFailure>& Failed, bool Saving) {
    std::string text;
    // The files that share a cause are named together, so that each cause is said once.
    std::vector<std::pair<std::string, std::vector<std::string>>> causes;
    for (const TFileFailure& f : Failed) {
        // A file's own mode matters to its saving only.
        const std::string cause = Saving ? WriteFailureCause(f.File, f.Error) : FailureCause(f.Error, "");
        auto same = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == cause; });
        // Causes keep the order in which each first appeared.
        if (same == causes.end()) same = causes.insert(causes.end(), {cause, {}});
        same->second.push_back(f.File);
    }
    for (const auto& [cause, files] : causes) {
        std::string names = files[0];
        // Names join with commas and " and " before the last: F, G, H gives "F, G and H".
        for (size_t i = 1; i < files.size(); ++i) names += (i + 1 < files.size() ? ", " : " and ") + files[i];
        text += (files.size() == 1 ? "  The file, " : "  The files, ") + names + ", could not be " +
                (Saving ? "saved." : "removed.");
        // An empty (unknown) cause leaves the sentence without a reason.
        if (!cause.empty()) text += "  " + cause;
    }
    return text;
}

std::string StartupWriteErrorText(const std::vector<TFileFailure>& Failed) {
    return "Lumora could not write its files at start-up." + FileFailuresText(Failed, true) +
           "\n\nDescriptions, bookmark lists and folder lists may not be saved until this is mended.";
}
