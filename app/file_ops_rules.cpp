#include "app/file_ops_rules.h"

#include "framework/sysutils.h"

std::string DeleteQuestion(Integer Count) {
    return "Are you sure you want to delete these " + IntToStr(Count) + " files?";
}

bool LaunchNeedsConfirmation(Integer Count) {
    return Count > 8;
}
