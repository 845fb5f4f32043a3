#pragma once
// The short display name of an attachment, for mail systems that show names of the old short
// kind: a name of at most 12 characters stays; a longer one whose first "." comes after its 9th
// character keeps 8 characters before that dot; of what is left, more than 12 characters keep
// their last 12; leading dots then go. Characters are Unicode code points of the UTF-8 text.

#include <string>

std::string ShortenDisplayName(const std::string& Name);
