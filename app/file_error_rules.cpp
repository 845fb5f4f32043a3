#include "app/file_error_rules.h"

#include <cerrno>

#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "imaging/formats/codec_support.h"

std::string SaveFileErrorText(const std::string& FileName, int Error) {
    const std::string failed = "An error was encountered saving the file, " + FileName;
    if (IsReadOnlyFileError(FileName, Error)) return failed + "!  " + WriteFailureCause(FileName, Error);
    if (Error != 0) return failed + "!  " + SysErrorMessage(Error) + ".";
    return failed + ", please ensure you have sufficient disk space and write access to this folder!";
}

std::string SavePromptErrorText(const std::string& FileName, int Error) {
    return "An error was encountered saving the file, " + FileName + "!  " +
           FailureCause(Error, "Please ensure you have sufficient disk space.");
}

std::string MissingFileText(const std::string& FileName, int Error) {
    const std::string missing = "Unable to locate file " + FileName + ".";
    if (Error == 0 || Error == ENOENT) return missing;
    return missing + "  " + SysErrorMessage(Error) + ".";
}

std::string MissingArgumentText(const std::string& Argument) {
    if (Argument.empty() || UpperCase(Argument) == "/RESET" || FileExists(Argument) || DirectoryExists(Argument))
        return {};
    const std::string name = Argument.size() > 1 ? ExcludeTrailingPathDelimiter(Argument) : Argument;
    return MissingFileText(name, FileReadError(name));
}

std::string LoadErrorText(int Error, Int64 Width, Int64 Height) {
    const std::string failed = "Error encountered whilst loading this file.";
    if (Error != 0) return failed + "  " + SysErrorMessage(Error) + ".";
    if (Width > 0 && Height > 0 && !ImgCodecSizeOK(Width, Height))
        return failed + "  Its picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
               " pixels is too large to be shown.";
    return failed;
}
