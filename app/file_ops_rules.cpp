/*
 * Supplies the delete question, worded by whether the files go to the trash, and the count above
 * which opening files in the editor asks first.
 */
#include "app/file_ops_rules.h"

#include "framework/sysutils.h"

std::string DeleteQuestion(Integer Count, bool ToTrash) {
    return std::string(ToTrash ? "Are you sure you want to delete these "
                               : "Are you sure you want to permanently delete these ") +
           IntToStr(Count) + " files?";
}

bool LaunchNeedsConfirmation(Integer Count) {
    return Count > 8;
}
